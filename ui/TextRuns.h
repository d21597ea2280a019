#pragma once
// The pieces of a text a screen reader asks for (the character, word,
// sentence, line or paragraph at, before or after an offset), found by a
// walk that always ends, at every offset, the text's ends included; and a
// text interface that answers with them and gives its attributes over the
// whole text, so a reader reads a value whole.

#include <QAccessible>
#include <QString>

namespace vellmora::ui {

struct TextRun {
  int start = 0;
  int end = 0;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

enum class RunPlace { Before, At, After };

// The run of `boundary` kind at, before or after `offset` in `text`; an empty
// run at the nearest end where there is none. Offsets past the ends are
// taken as the ends.
[[nodiscard]] TextRun RunOf(const QString& text, int offset, QAccessible::TextBoundaryType boundary, RunPlace place);

// The boundary part of a text interface, for controls whose texts are read
// by screen readers: the rest (the text, cursor, selection) is the control's.
class TextRunsInterface : public QAccessibleTextInterface {
 public:
  [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                         int* end) const override;
  [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                     int* end) const override;
  [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                        int* end) const override;
  // No attributes, over the whole text: a reader that is given a shorter
  // run cuts what it reads there.
  [[nodiscard]] QString attributes(int offset, int* start, int* end) const override;

 private:
  [[nodiscard]] QString runText(int offset, QAccessible::TextBoundaryType boundary, RunPlace place, int* start,
                                int* end) const;
};

}  // namespace vellmora::ui
