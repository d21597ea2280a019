#include "ui/ModPreviewDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>

#include "os/AnsiText.h"
#include "ui/Controls.h"
#include "ui/Readable.h"
#include "ui/TableKeys.h"

namespace vellmora::ui {

namespace {

// The file column comes last, and shows only where several files are applied.
enum Column { kCraftColumn, kFieldColumn, kHereColumn, kModColumn, kVerdictColumn, kCoversColumn, kFileColumn };
constexpr std::array<const char*, 7> kColumns = {"Craft",   "Field",  "In this game", "In the mod",
                                                 "Verdict", "Covers", "File"};
// A description scrolls past this many lines.
constexpr int kDescriptionLines = 6;

// How a row that needs the player's eye stands out: a tint behind dark text
// (readable on any palette) and an icon, beside the verdict's words.
struct Mark {
  QColor tint;
  QStyle::StandardPixmap icon;
};

std::optional<Mark> MarkOf(PreviewVerdict kind) {
  if (kind == PreviewVerdict::Refused) return Mark{kRefusedTint, QStyle::SP_MessageBoxCritical};
  if (kind == PreviewVerdict::StartDiffers) return Mark{kDiffersTint, QStyle::SP_MessageBoxWarning};
  return std::nullopt;
}

// Screens smaller than the dialog would be keep it this far from their edges.
constexpr int kScreenMargin = 24;
constexpr int kMinimumRows = 3;

// A text of the preview as a cell shows it.
QString CellText(const std::string& text) { return QString::fromStdString(MarkInvisible(text)); }

QTableWidgetItem* FieldItem(const ModPreviewRow& row) {
  auto* item = new QTableWidgetItem(CellText(row.field));
  if (!row.stored.empty()) item->setToolTip(QStringLiteral("Stored in mod files as ") + CellText(row.stored));
  return item;
}

void Fill(QTableWidget& table, const std::vector<ModPreviewRow>& rows, const QStyle& style) {
  table.setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < table.rowCount(); ++row) {
    const ModPreviewRow& field = rows[static_cast<std::size_t>(row)];
    const std::array<QTableWidgetItem*, kColumns.size()> cells = {
        new QTableWidgetItem(CellText(field.craft)),   FieldItem(field),
        new QTableWidgetItem(CellText(field.here)),    new QTableWidgetItem(CellText(field.mod)),
        new QTableWidgetItem(CellText(field.verdict)), new QTableWidgetItem(CellText(field.covers)),
        new QTableWidgetItem(CellText(field.file))};
    const std::optional<Mark> mark = MarkOf(field.kind);
    for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
      QTableWidgetItem* item = cells[static_cast<std::size_t>(column)];
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (mark) {
        item->setBackground(mark->tint);
        item->setForeground(kMarkedText);
      }
      table.setItem(row, column, item);
    }
    if (mark) cells[kVerdictColumn]->setIcon(style.standardIcon(mark->icon));
  }
}

// "Title, by Author", else the file's name; then where the file is.
QString FileHead(const PreviewFile& file) {
  QString head = CellText(file.title.empty() ? file.name : file.title);
  if (!file.author.empty()) head += QStringLiteral(", by ") + CellText(file.author);
  return head + QLatin1Char('\n') + WithPathBreaks(CellText(file.path));
}

// The room the dialog may take: its screen's, less a margin.
QSize Room(const QWidget* parent) {
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  return available.size().shrunkBy({kScreenMargin, kScreenMargin, kScreenMargin, kScreenMargin});
}

}  // namespace

ModPreviewDialog::ModPreviewDialog(const ModPreview& preview, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ModPreview"));
  setWindowTitle(QString::fromStdString(MarkInvisible(preview.title)));
  if (parent != nullptr) setPalette(parent->palette());
  auto* layout = new QVBoxLayout(this);

  for (const PreviewFile& file : preview.files) {
    auto* head = new QLabel(FileHead(file), this);
    head->setObjectName(QStringLiteral("FileHead"));
    head->setTextFormat(Qt::PlainText);  // the mod file's own words are data, not markup
    head->setWordWrap(true);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    layout->addWidget(head);
    FileHeads.push_back(head);
    auto* description = new QPlainTextEdit(CellText(file.description), this);
    description->setObjectName(QStringLiteral("Description"));
    description->setAccessibleName(QStringLiteral("Description of ") + CellText(file.name));
    description->setReadOnly(true);
    description->setVisible(!file.description.empty());
    const QMargins frame = description->contentsMargins();
    const int lines = std::min(kDescriptionLines, std::max(1, static_cast<int>(description->document()->lineCount())));
    description->setMaximumHeight(lines * description->fontMetrics().lineSpacing() + frame.top() + frame.bottom() +
                                  2 * static_cast<int>(description->document()->documentMargin()) +
                                  2 * description->frameWidth());
    layout->addWidget(description);
    Descriptions.push_back(description);
  }

  Summary = new QLabel(WithPathBreaks(QString::fromStdString(MarkInvisible(preview.summary))), this);
  Summary->setObjectName(QStringLiteral("Summary"));
  // Craft names are data, not markup.
  Summary->setTextFormat(Qt::PlainText);
  Summary->setWordWrap(true);
  layout->addWidget(Summary);

  Fields = new QTableWidget(0, static_cast<int>(kColumns.size()), this);
  Fields->setObjectName(QStringLiteral("Fields"));
  Fields->setAccessibleName(QStringLiteral("Fields of the mod file"));
  QStringList headers;
  for (const char* column : kColumns) headers << QString::fromLatin1(column);
  Fields->setHorizontalHeaderLabels(headers);
  Fields->verticalHeader()->hide();
  Fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LeaveTableByTab(*Fields);
  Fields->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The verdicts wrap in their column; the rows scroll.
  Fields->setWordWrap(true);
  Fields->setTextElideMode(Qt::ElideNone);
  Fields->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Fields->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  Fill(*Fields, preview.rows, *style());
  Fields->setColumnHidden(kFileColumn, preview.files.size() < 2);
  Fields->resizeColumnsToContents();
  const QSize room = Room(parent);
  // Each column but the verdict's as wide as its widest text, up to a sixth
  // of the room; the verdict takes the rest, and it and what a field covers wrap.
  int fixed = Fields->frameWidth() * 2 + Fields->verticalScrollBar()->sizeHint().width();
  for (int column = kCraftColumn; column < static_cast<int>(kColumns.size()); ++column) {
    if (column == kVerdictColumn || Fields->isColumnHidden(column)) continue;
    Fields->setColumnWidth(column, std::min(Fields->columnWidth(column), room.width() / 6));
    fixed += Fields->columnWidth(column);
  }
  const int verdictWidth = Fields->columnWidth(kVerdictColumn);
  Fields->horizontalHeader()->setSectionResizeMode(kVerdictColumn, QHeaderView::Stretch);
  Fields->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Fields->setMinimumHeight(Fields->horizontalHeader()->sizeHint().height() +
                           kMinimumRows * Fields->fontMetrics().lineSpacing() * 2);
  layout->addWidget(Fields, 1);

  NoApply = new QLabel(QString::fromStdString(preview.noApply), this);
  NoApply->setObjectName(QStringLiteral("NoApply"));
  NoApply->setWordWrap(true);
  NoApply->setVisible(!preview.noApply.empty());
  layout->addWidget(NoApply);

  auto* buttons = new QDialogButtonBox(this);
  BtnApply = AddDialogButton(*buttons, "BtnApply", "&Apply", QDialogButtonBox::AcceptRole);
  BtnApplyAnyway = AddDialogButton(*buttons, "BtnApplyAnyway", "Apply &anyway", QDialogButtonBox::ActionRole);
  BtnCancel = AddDialogButton(*buttons, "BtnCancel", "Cancel", QDialogButtonBox::RejectRole);
  BtnApply->setEnabled(preview.canApply);
  // A disabled button still shows its tip: it says why.
  BtnApply->setToolTip(QString::fromStdString(preview.noApply));
  BtnApplyAnyway->setVisible(preview.canForce);
  // The safe answer is the one Enter gives when the values do not match.
  (preview.canApply ? BtnApply : BtnCancel)->setDefault(true);
  QStringList commands;
  if (preview.canApply) commands << QStringLiteral("Alt+A applies");
  if (!preview.canApply && preview.canForce) commands << QStringLiteral("Alt+A applies anyway");
  commands << QStringLiteral("Esc cancels");
  setAccessibleDescription(TableDialogKeys(commands));
  connect(BtnApply, &QPushButton::clicked, this, [this] { done(kApply); });
  connect(BtnApplyAnyway, &QPushButton::clicked, this, [this] { done(kApplyAnyway); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Wide enough for every column where the screen allows, never wider than
  // it, nor taller: the rows scroll instead.
  const QMargins margins = layout->contentsMargins();
  const int wanted = std::max(520, fixed + verdictWidth + margins.left() + margins.right());
  setMaximumSize(room);
  resize(std::min(wanted, room.width()), std::min(std::max(360, sizeHint().height()), room.height()));
}

}  // namespace vellmora::ui
