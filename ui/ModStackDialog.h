#pragma once
// The list of applied mods: each layer bottom to top with its author and the
// fields a higher layer or an own edit covers (marked, and said), then the
// own edits; Apply mod file..., for the layer chosen Move up, Move down
// (Ctrl+Up, Ctrl+Down), Enabled and Take off, Re-apply while the recorded mods
// are off, Open the mods folder (the player's own, outside the game folder),
// and Close. It
// draws what the ship editor read and returns the button chosen.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstddef>
#include <optional>
#include <vector>

#include "editor/ShipEditorView.h"

namespace vellmora::ui {

class ModStackDialog : public QDialog {
  Q_OBJECT

 public:
  // The dialog's result codes besides QDialog::Rejected (Close).
  static constexpr int kApplyModFile = 2;
  static constexpr int kTakeOff = 3;
  static constexpr int kOpenModsFolder = 4;
  static constexpr int kMoveUp = 5;
  static constexpr int kMoveDown = 6;
  static constexpr int kToggleEnabled = 7;
  static constexpr int kReapply = 8;

  ModStackDialog(const ModStackList& list, QWidget* parent);

  // The layer chosen (from 0, bottom to top), none while no row is.
  [[nodiscard]] std::optional<std::size_t> chosenLayer() const;

  QLabel* Summary = nullptr;
  QTreeWidget* Layers = nullptr;
  QListWidget* OwnEdits = nullptr;
  QPushButton* BtnApplyModFile = nullptr;
  QPushButton* BtnTakeOff = nullptr;
  QPushButton* BtnMoveUp = nullptr;
  QPushButton* BtnMoveDown = nullptr;
  QCheckBox* ChkEnabled = nullptr;
  QPushButton* BtnReapply = nullptr;
  QPushButton* BtnOpenModsFolder = nullptr;
  QPushButton* BtnClose = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;  // Ctrl+Up, Ctrl+Down on the list

 private:
  bool changeable_ = false;
  std::vector<bool> enabled_;  // per layer, bottom to top
  void addLayerSteps(QVBoxLayout& layout);
  void showChoice();
};

}  // namespace vellmora::ui
