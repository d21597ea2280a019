#include "ui/ModPreviewDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "ui/Controls.h"
#include "craft/AnsiText.h"

namespace vellmora::ui {

namespace {

constexpr std::array<const char*, 6> kColumns = {"Craft", "Field", "In this game", "In the mod", "Verdict", "Covers"};

void Fill(QTableWidget& table, const std::vector<ModPreviewRow>& rows) {
  table.setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < table.rowCount(); ++row) {
    const ModPreviewRow& field = rows[static_cast<std::size_t>(row)];
    const std::array<const std::string*, kColumns.size()> cells = {&field.craft, &field.field, &field.here,
                                                                   &field.mod,   &field.verdict, &field.covers};
    for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
      const std::string& text = *cells[static_cast<std::size_t>(column)];
      auto* item = new QTableWidgetItem(QString::fromStdString(MarkInvisible(text)));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      table.setItem(row, column, item);
    }
  }
}

}  // namespace

ModPreviewDialog::ModPreviewDialog(const ModPreview& preview, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ModPreview"));
  setWindowTitle(QString::fromStdString(MarkInvisible(preview.title)));
  if (parent != nullptr) setPalette(parent->palette());
  auto* layout = new QVBoxLayout(this);

  Summary = new QLabel(QString::fromStdString(MarkInvisible(preview.summary)), this);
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
  Fields->setSelectionBehavior(QAbstractItemView::SelectRows);
  Fill(*Fields, preview.rows);
  Fields->resizeColumnsToContents();
  Fields->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(Fields);
  // Wide enough for every column without scrolling sideways.
  int columns = Fields->frameWidth() * 2 + Fields->verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < Fields->columnCount(); ++column) columns += Fields->columnWidth(column);

  auto* buttons = new QDialogButtonBox(this);
  BtnApply = AddDialogButton(*buttons, "BtnApply", "&Apply", QDialogButtonBox::AcceptRole);
  BtnApplyAnyway = AddDialogButton(*buttons, "BtnApplyAnyway", "Apply &anyway", QDialogButtonBox::ActionRole);
  BtnCancel = AddDialogButton(*buttons, "BtnCancel", "Cancel", QDialogButtonBox::RejectRole);
  BtnApply->setEnabled(preview.canApply);
  BtnApplyAnyway->setVisible(preview.canForce);
  // The safe answer is the one Enter gives when the values do not match.
  (preview.canApply ? BtnApply : BtnCancel)->setDefault(true);
  connect(BtnApply, &QPushButton::clicked, this, [this] { done(kApply); });
  connect(BtnApplyAnyway, &QPushButton::clicked, this, [this] { done(kApplyAnyway); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
  const QMargins margins = layout->contentsMargins();
  resize(std::max(520, columns + margins.left() + margins.right()), 360);
}

}  // namespace vellmora::ui
