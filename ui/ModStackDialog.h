#pragma once
// The list of applied mods: each layer bottom to top with its author and the
// fields a higher layer or an own edit covers (marked, and said), then the
// own edits; Apply mod file..., Take off for the layer chosen, Open the mods
// folder (the player's own, outside the game folder), and Close. It
// draws what the ship editor read and returns the button chosen.

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <cstddef>
#include <optional>

#include "editor/ShipEditorView.h"

namespace vellmora::ui {

class ModStackDialog : public QDialog {
  Q_OBJECT

 public:
  // The dialog's result codes besides QDialog::Rejected (Close).
  static constexpr int kApplyModFile = 2;
  static constexpr int kTakeOff = 3;
  static constexpr int kOpenModsFolder = 4;

  ModStackDialog(const ModStackList& list, QWidget* parent);

  // The layer chosen (from 0, bottom to top), none while no row is.
  [[nodiscard]] std::optional<std::size_t> chosenLayer() const;

  QLabel* Summary = nullptr;
  QTreeWidget* Layers = nullptr;
  QListWidget* OwnEdits = nullptr;
  QPushButton* BtnApplyModFile = nullptr;
  QPushButton* BtnTakeOff = nullptr;
  QPushButton* BtnOpenModsFolder = nullptr;
  QPushButton* BtnClose = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool changeable_ = false;
  void showChoice();
};

}  // namespace vellmora::ui
