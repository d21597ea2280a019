#pragma once
// The preview of mod files: each file's title, author and description, then
// one row per field, named by the window's caption, with the value in this
// game, the value in the mod, what applying would do and (for several files)
// the file, refused and changed rows marked by colour and icon, why
// Apply is unavailable where it is, then Apply, Apply anyway (only when
// starting values differ) or Cancel. It keeps within its screen: the verdicts
// wrap and the rows scroll. It draws what the ship editor worked out and
// returns the button chosen.

#include <QDialog>
#include <QColor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <vector>

#include "editor/ShipEditorView.h"

namespace vellmora::ui {

// The tints of the rows that need the player's eye, behind dark text.
inline constexpr QColor kRefusedTint(255, 222, 222);
inline constexpr QColor kDiffersTint(255, 240, 196);
inline constexpr QColor kMarkedText(0, 0, 0);

class ModPreviewDialog : public QDialog {
  Q_OBJECT

 public:
  // The dialog's result codes besides QDialog::Rejected (Cancel).
  static constexpr int kApply = QDialog::Accepted;
  static constexpr int kApplyAnyway = 2;

  ModPreviewDialog(const ModPreview& preview, QWidget* parent);

  // Per mod file, in the order applied: its title, author and place, and its description (hidden when it has none).
  std::vector<QLabel*> FileHeads;
  std::vector<QPlainTextEdit*> Descriptions;
  QLabel* Summary = nullptr;
  QTableWidget* Fields = nullptr;
  QLabel* NoApply = nullptr;  // why Apply is unavailable; hidden when it is not
  QPushButton* BtnApply = nullptr;
  QPushButton* BtnApplyAnyway = nullptr;
  QPushButton* BtnCancel = nullptr;
};

}  // namespace vellmora::ui
