#pragma once
// The table of every craft: a row per craft, a column per field under the
// window's captions, sortable (numbers as numbers) and filtered by name.
// A value that differs from the original is marked by a sign as well as a
// colour, and says so to screen readers; its tooltip, and the origin view,
// say where it comes from. Values typed into cells are checked as the
// "Set value..." input checks them and held, marked and counted, until
// Write; Esc closes the table (the ship editor asks about held values),
// Enter shows the craft of the row in the window. Made when first opened.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <map>
#include <utility>

#include "editor/ShipEditorView.h"

namespace vellmora::ui {

// Enter on a row chooses it, also while the dialog has a default button.
class CraftTableView : public QTableView {
  Q_OBJECT

 public:
  using QTableView::QTableView;

 signals:
  void rowChosen(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class CraftTableDialog : public QDialog {
  Q_OBJECT

 public:
  // The dialog's result codes besides QDialog::Rejected (closed).
  static constexpr int kWrite = 2;
  static constexpr int kShowCraft = 3;
  // The columns before the fields'.
  static constexpr int kPositionColumn = 0;
  static constexpr int kNameColumn = 1;
  static constexpr int kKeyColumn = 2;
  static constexpr int kFirstFieldColumn = 3;

  // `separator` groups thousands as the window's boxes do.
  CraftTableDialog(std::string separator, QWidget* parent);

  // Shows `list` with `held` typed in again; the sort and the filter stay.
  void load(const CraftTableList& list, const std::vector<CraftTableEdit>& held);
  [[nodiscard]] CraftTableAnswer answer() const;

  QLabel* Summary = nullptr;
  QLineEdit* Filter = nullptr;
  QCheckBox* ShowOrigins = nullptr;
  CraftTableView* Table = nullptr;
  QLabel* Held = nullptr;
  QLabel* Problem = nullptr;
  QPushButton* BtnWrite = nullptr;
  QPushButton* BtnClose = nullptr;

  QStandardItemModel* model() const { return model_; }
  QSortFilterProxyModel* sorted() const { return sorted_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string separator_;
  QStandardItemModel* model_ = nullptr;
  QSortFilterProxyModel* sorted_ = nullptr;
  CraftTableList list_;
  std::map<std::pair<std::size_t, Field>, int> held_;
  int chosenRow_ = -1;
  bool loading_ = false;

  void showCell(std::size_t row, Field field);
  void cellTyped(QStandardItem* item);
  void showHeld();
};

}  // namespace vellmora::ui
