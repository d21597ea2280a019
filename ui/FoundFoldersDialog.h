#pragma once
// In the folder picker's place when the search found the game in several
// folders: the folders, each with where it was found, then Open, "Choose
// another folder..." (the picker) and Cancel. What could not be searched is
// said under the list.

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "editor/ShipEditorView.h"

namespace vellmora::ui {

class FoundFoldersDialog : public QDialog {
  Q_OBJECT

 public:
  // The dialog's result codes besides QDialog::Rejected (Cancel).
  static constexpr int kOpen = QDialog::Accepted;
  static constexpr int kChooseAnother = 2;

  FoundFoldersDialog(const std::string& title, const std::vector<FoundFolderChoice>& found,
                     const std::vector<std::string>& notes, QWidget* parent);

  // The answer the result code and the folder picked in the list give.
  [[nodiscard]] FoundFolderAnswer answer(int result) const;

  QLabel* Prompt = nullptr;
  QListWidget* Folders = nullptr;
  QLabel* Notes = nullptr;
  QPushButton* BtnOpen = nullptr;
  QPushButton* BtnChooseAnother = nullptr;
  QPushButton* BtnCancel = nullptr;
};

}  // namespace vellmora::ui
