#include "ui/TextRuns.h"

#include <algorithm>
#include <vector>

namespace vellmora::ui {

namespace {

// The offsets where runs begin, 0 first; the text's length ends the last.
using Starts = std::vector<int>;

bool IsWordCharacter(QChar character) {
  return character.isLetterOrNumber() || character.isMark() || character == QLatin1Char('_');
}

bool IsSentenceEnd(QChar character) {
  return character == QLatin1Char('.') || character == QLatin1Char('!') || character == QLatin1Char('?');
}

// One run per character, a surrogate pair being one.
Starts CharacterStarts(const QString& text) {
  Starts starts;
  for (int at = 0; at < text.size(); ++at)
    if (at == 0 || !text.at(at).isLowSurrogate()) starts.push_back(at);
  return starts;
}

// A word runs from its first character to the next word's: what follows it
// up to there (spaces, signs) is read with it. What comes before the first
// word is a run of its own.
Starts WordStarts(const QString& text) {
  Starts starts{0};
  for (int at = 1; at < text.size(); ++at)
    if (IsWordCharacter(text.at(at)) && !IsWordCharacter(text.at(at - 1))) starts.push_back(at);
  return starts;
}

// A sentence ends after a line's end, or after its closing sign and the
// spaces that follow it ("12.5" is one).
Starts SentenceStarts(const QString& text) {
  Starts starts{0};
  for (int at = 1; at < text.size(); ++at) {
    if (text.at(at - 1) == QLatin1Char('\n')) {
      starts.push_back(at);
      continue;
    }
    if (text.at(at).isSpace() || !text.at(at - 1).isSpace()) continue;
    int sign = at - 1;
    while (sign > 0 && text.at(sign).isSpace() && text.at(sign) != QLatin1Char('\n')) --sign;
    if (IsSentenceEnd(text.at(sign))) starts.push_back(at);
  }
  return starts;
}

// A line (and a paragraph: a line edit and a label break only at line ends)
// runs to its line end, which it includes.
Starts LineStarts(const QString& text) {
  Starts starts{0};
  for (int at = 1; at < text.size(); ++at)
    if (text.at(at - 1) == QLatin1Char('\n')) starts.push_back(at);
  return starts;
}

Starts StartsOf(const QString& text, QAccessible::TextBoundaryType boundary) {
  switch (boundary) {
    case QAccessible::CharBoundary: return CharacterStarts(text);
    case QAccessible::WordBoundary: return WordStarts(text);
    case QAccessible::SentenceBoundary: return SentenceStarts(text);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: return LineStarts(text);
    case QAccessible::NoBoundary: break;
  }
  return Starts{0};
}

}  // namespace

TextRun RunOf(const QString& text, int offset, QAccessible::TextBoundaryType boundary, RunPlace place) {
  const int length = static_cast<int>(text.size());
  if (length == 0) return {};
  offset = std::clamp(offset, 0, length);
  const Starts starts = StartsOf(text, boundary);
  const auto count = static_cast<int>(starts.size());
  const auto endOf = [&](int index) {
    return index + 1 < count ? starts[static_cast<std::size_t>(index) + 1] : length;
  };
  // The run holding the offset; at the text's end, the last run, but for
  // characters none: no character stands there.
  int index = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
  if (offset == length && boundary == QAccessible::CharBoundary) index = count;
  if (place == RunPlace::Before) --index;
  if (place == RunPlace::After) ++index;
  if (index < 0) return {0, 0};
  if (index >= count) return {length, length};
  return {starts[static_cast<std::size_t>(index)], endOf(index)};
}

QString TextRunsInterface::runText(int offset, QAccessible::TextBoundaryType boundary, RunPlace place, int* start,
                                   int* end) const {
  const QString whole = text(0, characterCount());
  // -1 is the text's end and -2 the cursor, as the bridges ask for them.
  if (offset == -1) offset = static_cast<int>(whole.size());
  if (offset == -2) offset = cursorPosition();
  const TextRun run = RunOf(whole, offset, boundary, place);
  *start = run.start;
  *end = run.end;
  return whole.mid(run.start, run.end - run.start);
}

QString TextRunsInterface::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                            int* end) const {
  return runText(offset, boundary, RunPlace::Before, start, end);
}

QString TextRunsInterface::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                        int* end) const {
  return runText(offset, boundary, RunPlace::At, start, end);
}

QString TextRunsInterface::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                           int* end) const {
  return runText(offset, boundary, RunPlace::After, start, end);
}

QString TextRunsInterface::attributes(int, int* start, int* end) const {
  *start = 0;
  *end = characterCount();
  return {};
}

}  // namespace vellmora::ui
