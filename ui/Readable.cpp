#include "ui/Readable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QStringList>
#include <QToolTip>
#include <algorithm>

namespace vellmora::ui {

namespace {

constexpr QChar kBreak(0x200B);   // zero-width space: a line may break here
constexpr QChar kJoiner(0x2060);  // word joiner: a line may not break here
constexpr char kWrittenProperty[] = "vellmoraWrittenText";

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// "C:\": the separator right after a drive letter and its colon.
bool AfterDrive(const QString& text, qsizetype at) {
  if (at < 2 || text[at - 1] != QLatin1Char(':') || !text[at - 2].isLetter()) return false;
  return at < 3 || !text[at - 3].isLetterOrNumber();
}

// Copies the box's text as written, without the break opportunities.
class CopyAsWritten : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
    QApplication::clipboard()->setText(watched->property(kWrittenProperty).toString());
    return true;
  }
};

// The box's text split where it grows long: the first paragraph stays the
// box's text, the lines after it go into a scrolling list.
void ListTheLongPart(QMessageBox& box, const QString& text) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.size() <= kBoxTextLines) return;
  const qsizetype end = text.indexOf(QStringLiteral("\n\n"));
  if (end < 0) return;
  box.setText(WithPathBreaks(text.left(end)));
  auto* list = new QListWidget(&box);
  list->setObjectName(QStringLiteral("BoxList"));
  list->setAccessibleName(box.windowTitle());
  list->setWordWrap(true);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setFocusPolicy(Qt::StrongFocus);
  for (const QString& line : text.mid(end + 2).split(QLatin1Char('\n')))
    if (!line.isEmpty()) list->addItem(WithPathBreaks(line));
  // As many rows as the box may show; the rest scroll.
  const int row = list->fontMetrics().lineSpacing() + 2;
  list->setMinimumHeight(row * std::min(kBoxTextLines, list->count()) + 2 * list->frameWidth());
  list->setMaximumHeight(list->minimumHeight());
  // Under the text, above the buttons.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  auto* buttons = box.findChild<QWidget*>(QStringLiteral("qt_msgbox_buttonbox"));
  if (grid == nullptr || label == nullptr || buttons == nullptr) return;
  int labelRow = 0, labelColumn = 0, buttonsRow = 0, buttonsColumn = 0, rows = 0, columns = 0, span = 0;
  grid->getItemPosition(grid->indexOf(label), &labelRow, &labelColumn, &rows, &columns);
  grid->getItemPosition(grid->indexOf(buttons), &buttonsRow, &buttonsColumn, &rows, &span);
  grid->removeWidget(buttons);
  grid->addWidget(list, buttonsRow, labelColumn, 1, columns);
  grid->addWidget(buttons, buttonsRow + 1, buttonsColumn, 1, span);
}

}  // namespace

QString WithPathBreaks(const QString& text) {
  QString broken;
  broken.reserve(text.size() + text.size() / 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Lines may break between a colon and a backslash: not in "C:\".
    if (IsSeparator(text[i]) && AfterDrive(text, i)) broken += kJoiner;
    broken += text[i];
    const bool inPath = i + 1 < text.size() && !text[i + 1].isSpace() && !IsSeparator(text[i + 1]);
    if (IsSeparator(text[i]) && inPath && !AfterDrive(text, i)) broken += kBreak;
  }
  return broken;
}

QString WithoutPathBreaks(const QString& text) {
  QString written = text;
  return written.remove(kBreak).remove(kJoiner);
}

void PrepareReadableBox(QMessageBox& box, const QWidget& window) {
  box.setTextFormat(Qt::PlainText);
  box.setPalette(window.palette());
  const QString written = box.text();
  box.setProperty(kWrittenProperty, written);
  box.setText(WithPathBreaks(written));
  ListTheLongPart(box, written);
  box.installEventFilter(new CopyAsWritten(&box));
}

QString TitleSeparator() {
#ifdef _WIN32
  return QStringLiteral(" - ");
#else
  return QStringLiteral(" \u2014 ");
#endif
}

QString WrappedTip(const QString& tip) {
  if (tip.isEmpty() || Qt::mightBeRichText(tip)) return tip;
  // Rich text wraps; the tip's own line breaks stay.
  return QStringLiteral("<p style=\"white-space:pre-wrap\">") + tip.toHtmlEscaped() + QStringLiteral("</p>");
}

bool TipWrapper::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  const auto* help = static_cast<QHelpEvent*>(event);
  QString tip = widget->toolTip();
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    const QAction* action = menu->actionAt(help->pos());
    if (action == nullptr || !menu->toolTipsVisible() || action->toolTip() == action->iconText()) return false;
    tip = action->toolTip();
  }
  if (tip.isEmpty() || Qt::mightBeRichText(tip)) return false;
  QToolTip::showText(help->globalPos(), WrappedTip(tip), widget, {}, widget->toolTipDuration());
  return true;
}

}  // namespace vellmora::ui
