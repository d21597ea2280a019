/*
 * Shows all craft in an editable grid and gathers typed values without writing any itself. The
 * window loads a list and the edits held so far, runs the dialog, then reads one answer made from
 * the result code, the chosen row and the held edits. Two models lie behind the grid: a source
 * model in list order and a proxy that sorts and filters it, so a row number from the view must be
 * mapped back before it indexes the list. Held edits are keyed by list row and field, and each
 * cell is drawn from the list plus that map. Because drawing a cell raises the same signal as
 * typing into it, a loading flag tells the two apart.
 */
#include "ui/CraftTableDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "os/AnsiText.h"
#include "ui/TableKeys.h"
#include "ui/ValueRows.h"

namespace vellmora::ui {

namespace {

// Numbers sort as numbers: each item keeps its value under this role.
constexpr int kSortRole = Qt::UserRole + 1;
// A changed value's sign; a held one's. Said in words to screen readers.
const QString kChangedSign = QStringLiteral(" *");
const QString kHeldSign = QStringLiteral(" \u270E");

QString Text(const std::string& utf8) { return QString::fromStdString(MarkInvisible(utf8)); }

// The sort key is stored apart from the text, so position 10 comes after 9, where comparing the
// texts would put "10" first.
QStandardItem* FixedItem(const QString& text, const QVariant& sortKey) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  item->setData(sortKey, kSortRole);
  return item;
}

// Column 3 gives the first entry of kFields, column 5 the third. Callers must rule out columns
// below 3, as the difference would turn negative and the cast make a huge index. showCell goes the
// other way by the field's numeric value, so kFields has to stay in the order of the Field values.
Field FieldOfColumn(int column) {
  return kFields[static_cast<std::size_t>(column - CraftTableDialog::kFirstFieldColumn)].field;
}

}  // namespace

// While a cell is being edited Enter goes on to the base class; otherwise it is used up here when
// there is a current cell. The row sent is the view's, as sorted and filtered.
void CraftTableView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && state() != EditingState && currentIndex().isValid()) {
    emit rowChosen(currentIndex().row());
    return;
  }
  QTableView::keyPressEvent(event);
}

CraftTableDialog::CraftTableDialog(std::string separator, QWidget* parent)
    : QDialog(parent), separator_(std::move(separator)) {
  setObjectName(QStringLiteral("CraftTable"));
  if (parent != nullptr) setPalette(parent->palette());
  auto* layout = new QVBoxLayout(this);

  Summary = new QLabel(this);
  Summary->setObjectName(QStringLiteral("Summary"));
  Summary->setTextFormat(Qt::PlainText);
  Summary->setWordWrap(true);
  layout->addWidget(Summary);

  auto* tools = new QHBoxLayout;
  auto* filterCaption = new QLabel(QStringLiteral("&Filter by name:"), this);
  Filter = new QLineEdit(this);
  Filter->setObjectName(QStringLiteral("Filter"));
  Filter->setClearButtonEnabled(true);
  filterCaption->setBuddy(Filter);
  ShowOrigins = new QCheckBox(QStringLiteral("Show where values &come from"), this);
  ShowOrigins->setObjectName(QStringLiteral("ShowOrigins"));
  tools->addWidget(filterCaption);
  tools->addWidget(Filter, 1);
  tools->addWidget(ShowOrigins);
  layout->addLayout(tools);

  model_ = new QStandardItemModel(this);
  QStringList heads = {QStringLiteral("Position"), QStringLiteral("Name"), QStringLiteral("Key")};
  for (const FieldInfo& info : kFields) {
    const std::string_view caption = FieldInText(info.field);
    heads << QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
  }
  model_->setHorizontalHeaderLabels(heads);
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(kSortRole);
  sorted_->setFilterKeyColumn(kNameColumn);
  sorted_->setFilterCaseSensitivity(Qt::CaseInsensitive);

  Table = new CraftTableView(this);
  Table->setObjectName(QStringLiteral("Table"));
  Table->setAccessibleName(QStringLiteral("All craft"));
  Table->setModel(sorted_);
  Table->setSortingEnabled(true);
  // Set explicitly, since enabling sorting alone takes over whatever column and direction the
  // header happens to hold.
  Table->sortByColumn(kPositionColumn, Qt::AscendingOrder);
  Table->setSelectionBehavior(QAbstractItemView::SelectItems);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked |
                         QAbstractItemView::AnyKeyPressed);
  LeaveTableByTab(*Table);
  Table->verticalHeader()->setVisible(false);
  Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(Table, 1);

  Held = new QLabel(this);
  Held->setObjectName(QStringLiteral("Held"));
  Problem = new QLabel(this);
  Problem->setObjectName(QStringLiteral("Problem"));
  Problem->setTextFormat(Qt::PlainText);
  Problem->setWordWrap(true);
  layout->addWidget(Held);
  layout->addWidget(Problem);

  auto* buttons = new QDialogButtonBox(this);
  BtnWrite = buttons->addButton(QStringLiteral("&Write"), QDialogButtonBox::AcceptRole);
  BtnWrite->setObjectName(QStringLiteral("BtnWrite"));
  BtnClose = buttons->addButton(QDialogButtonBox::Close);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  // Enter belongs to the table's rows, never to a button.
  for (QPushButton* button : {BtnWrite, BtnClose}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  layout->addWidget(buttons);
  setAccessibleDescription(
      TableDialogKeys({QStringLiteral("Enter shows the row's craft in the window"),
                       QStringLiteral("Alt+W writes the values typed"), QStringLiteral("Esc closes")}));

  // The filter is taken as literal text, so a dot or a star typed here matches only itself.
  connect(Filter, &QLineEdit::textChanged, sorted_, &QSortFilterProxyModel::setFilterFixedString);
  connect(ShowOrigins, &QCheckBox::toggled, this, [this] {
    for (std::size_t row = 0; row < list_.rows.size(); ++row)
      for (const FieldInfo& info : kFields) showCell(row, info.field);
  });
  connect(model_, &QStandardItemModel::itemChanged, this, &CraftTableDialog::cellTyped);
  connect(Table, &CraftTableView::rowChosen, this, [this](int row) {
    // The view's row depends on sort and filter: its row 0 may be row 7 of the list. It is mapped
    // now, because answer() needs the list's row.
    chosenRow_ = sorted_->mapToSource(sorted_->index(row, 0)).row();
    done(kShowCraft);
  });
  connect(BtnWrite, &QPushButton::clicked, this, [this] { done(kWrite); });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void CraftTableDialog::load(const CraftTableList& list, const std::vector<CraftTableEdit>& held) {
  // Filling the model raises itemChanged for the cells; with the flag set, cellTyped ignores them.
  loading_ = true;
  list_ = list;
  held_.clear();
  // Both the list and the held values must be in place before any showCell below, which reads
  // them. If an edit for the same cell comes twice, the later one wins.
  for (const CraftTableEdit& edit : held) held_[{edit.row, edit.field}] = edit.display;
  chosenRow_ = -1;
  setWindowTitle(Text(list.title));
  Summary->setText(Text(list.summary));
  // Removes the rows but keeps the column headings, which clear() would drop too.
  model_->setRowCount(0);
  for (std::size_t i = 0; i < list.rows.size(); ++i) {
    const CraftTableRow& row = list.rows[i];
    QList<QStandardItem*> items = {FixedItem(QString::number(row.position), row.position),
                                   FixedItem(Text(row.name), Text(row.name)), FixedItem(Text(row.key), Text(row.key))};
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      auto* item = new QStandardItem;
      item->setEditable(!list.unchangeable);
      items << item;
    }
    // The row joins the model before its field cells are filled, because showCell finds its items
    // through the model.
    model_->appendRow(items);
    for (const FieldInfo& info : kFields) showCell(i, info.field);
  }
  Problem->clear();
  showHeld();
  loading_ = false;
}

// The value shown, its sign and what it says to a screen reader and in its tip.
void CraftTableDialog::showCell(std::size_t row, Field field) {
  const CraftTableCell& cell = list_.rows[row].cells[static_cast<std::size_t>(field)];
  QStandardItem* item = model_->item(static_cast<int>(row), kFirstFieldColumn + static_cast<int>(field));
  const auto held = held_.find({row, field});
  const bool typed = held != held_.end();
  const int value = typed ? held->second : cell.display;
  QString text = typed ? QString::number(value) : Text(cell.text);
  QString spoken = text;
  if (typed) {
    text += kHeldSign;
    spoken += QStringLiteral(", typed, not written; now ") + Text(cell.text);
  } else if (cell.changed) {
    text += kChangedSign;
    spoken += QStringLiteral(", ") + Text(cell.mark);
  }
  if (ShowOrigins->isChecked()) text += QStringLiteral(" (") + Text(cell.origin) + QStringLiteral(")");
  // Each setter below can raise itemChanged, which would bring the decorated text back as if
  // typed. The former flag is restored rather than cleared, so that during load() the guard lasts
  // past the first cell.
  const bool wasLoading = std::exchange(loading_, true);
  item->setText(text);
  item->setData(value, kSortRole);
  item->setData(spoken, Qt::AccessibleTextRole);
  item->setData(Text(cell.tip), Qt::AccessibleDescriptionRole);
  item->setToolTip(Text(cell.tip));
  QFont font = Table->font();
  font.setBold(typed);
  font.setItalic(cell.changed && !typed);
  item->setFont(font);
  // An empty brush takes away the highlight left from before when a cell is neither changed nor
  // typed any more.
  item->setBackground(cell.changed || typed ? palette().brush(QPalette::AlternateBase) : QBrush());
  loading_ = wasLoading;
}

// A cell typed into: held when it takes the value, as "Set value..." would.
void CraftTableDialog::cellTyped(QStandardItem* item) {
  if (loading_ || item->column() < kFirstFieldColumn) return;
  const auto row = static_cast<std::size_t>(item->row());
  const Field field = FieldOfColumn(item->column());
  const CraftTableCell& cell = list_.rows[row].cells[static_cast<std::size_t>(field)];
  const ValueEntry entry{FieldInfoOf(field).tag, field, FieldInfoOf(field).editable, cell.display};
  const TypedValue typed = CheckTypedValue(item->text().toStdString(), entry, separator_);
  if (!typed.value) {
    Problem->setText(
        QString::fromStdString(list_.rows[row].name + ", " + std::string(FieldInText(field)) + ": " + typed.problem));
  } else {
    Problem->clear();
    // Compared with the list's value, not the one held before: with 40 in the list, typing 55
    // holds 55, and typing 40 again drops the edit and lowers the count.
    if (*typed.value == cell.display) {
      held_.erase({row, field});
    } else {
      held_[{row, field}] = *typed.value;
    }
  }
  // Redraws in either case. A refused entry has left held_ untouched, so the cell returns to its
  // earlier held value, or else to the list's.
  showCell(row, field);
  showHeld();
}

void CraftTableDialog::showHeld() {
  Held->setText(held_.empty() ? QString()
                              : QStringLiteral("%1 typed, not written: Write writes them all, Esc asks.")
                                    .arg(held_.size() == 1 ? QStringLiteral("1 value")
                                                           : QStringLiteral("%1 values").arg(held_.size())));
  BtnWrite->setEnabled(!held_.empty() && !list_.unchangeable);
  BtnWrite->setToolTip(list_.unchangeable ? Text(*list_.unchangeable) : QString());
}

CraftTableAnswer CraftTableDialog::answer() const {
  CraftTableAnswer answer;
  // The held edits go along whatever the result, so the caller still has them when the table was
  // closed or a craft chosen. They come ordered by row, then by field.
  for (const auto& [at, display] : held_) answer.edits.push_back({at.first, at.second, display});
  if (result() == kWrite) answer.kind = CraftTableAnswer::Kind::Write;
  // Without a chosen row the kind keeps its default, and the -1 never becomes an index.
  if (result() == kShowCraft && chosenRow_ >= 0) {
    answer.kind = CraftTableAnswer::Kind::ShowCraft;
    answer.row = static_cast<std::size_t>(chosenRow_);
  }
  return answer;
}

// As large as the table wants, within the screen it opens on, at any scale.
void CraftTableDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect room = screen->availableGeometry();
  const int width = Table->horizontalHeader()->length() + 2 * Table->frameWidth() + 40;
  // The screen's share wins over the wish for 480: in a room 500 high the dialog gets 400, in one
  // 1000 high at least 480 and at most 800.
  resize(std::min(width, room.width() * 9 / 10), std::min(room.height() * 8 / 10, std::max(height(), 480)));
  // Comes after the resize, as the centre is reckoned from the new size.
  move(room.center() - rect().center());
  Table->setFocus();
}

}  // namespace vellmora::ui
