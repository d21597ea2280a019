#pragma once
// Texts a player reads in the window's boxes and tips, kept readable at every
// scale: paths that wrap at their separators, long lists that scroll inside
// a box no taller than the screen, tips that wrap at a reading width, and the
// platform's one dash between a title and the program's name.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QWidget>

namespace vellmora::ui {

// `text` with a break opportunity (a zero-width space) after each path
// separator, so that a long path wraps at its separators; none in or right
// after a drive ("C:\"), where a word joiner holds the colon to its separator.
[[nodiscard]] QString WithPathBreaks(const QString& text);
// The text as written, without the break opportunities.
[[nodiscard]] QString WithoutPathBreaks(const QString& text);

// Readies a message or question box over `window`: its texts shown as
// written (names and paths are data, not markup), in the window's colours,
// its paths wrapping; a text of many lines puts all but its first paragraph
// into a scrolling list, so the box stays within the screen; Copy copies the
// text as written.
void PrepareReadableBox(QMessageBox& box, const QWidget& window);

// How many lines a box shows before its text goes into a scrolling list.
inline constexpr int kBoxTextLines = 12;

// The platform's separator between a window's own title and the program's
// name, the one it adds to dialogs' titles itself: " - " on Windows, an em
// dash elsewhere.
[[nodiscard]] QString TitleSeparator();

// `tip` as a tip that wraps at a reading width; rich text is left alone.
[[nodiscard]] QString WrappedTip(const QString& tip);

// Shows every tip of the program's widgets and menu entries wrapped
// (plain-text tips are shown on one line, however long, by Qt).
class TipWrapper : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vellmora::ui
