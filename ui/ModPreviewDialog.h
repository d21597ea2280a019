#pragma once
// The preview of a mod file: one row per field with the value in this game,
// the value in the mod and what applying would do, then Apply, Apply anyway
// (only when starting values differ) or Cancel. It draws what the ship editor
// worked out and returns the button chosen.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "editor/ShipEditorView.h"

namespace vellmora::ui {

class ModPreviewDialog : public QDialog {
  Q_OBJECT

 public:
  // The dialog's result codes besides QDialog::Rejected (Cancel).
  static constexpr int kApply = QDialog::Accepted;
  static constexpr int kApplyAnyway = 2;

  ModPreviewDialog(const ModPreview& preview, QWidget* parent);

  QLabel* Summary = nullptr;
  QTableWidget* Fields = nullptr;
  QPushButton* BtnApply = nullptr;
  QPushButton* BtnApplyAnyway = nullptr;
  QPushButton* BtnCancel = nullptr;
};

}  // namespace vellmora::ui
