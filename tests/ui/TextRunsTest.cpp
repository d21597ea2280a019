// The runs a screen reader reads by: every boundary at every offset ends,
// within the text, and the runs at each offset are the expected pieces.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QString>
#include <vector>

#include "ui/TextRuns.h"

namespace vellmora::ui {
namespace {

constexpr QAccessible::TextBoundaryType kBoundaries[] = {QAccessible::CharBoundary,     QAccessible::WordBoundary,
                                                         QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                                         QAccessible::LineBoundary,     QAccessible::NoBoundary};
constexpr RunPlace kPlaces[] = {RunPlace::Before, RunPlace::At, RunPlace::After};

// Texts that end in a word, a sign, a space or a line end, or are empty:
// each run at each offset lies within the text, and the run at an offset
// inside the text holds it.
TEST(TextRuns, EveryBoundaryAtEveryOffsetIsARunWithinTheText) {
  const std::vector<QString> texts = {QString(),
                                      QStringLiteral("5"),
                                      QStringLiteral("45"),
                                      QStringLiteral("12.5"),
                                      QStringLiteral("Speed rating "),
                                      QStringLiteral("Done. Next!\n"),
                                      QStringLiteral("a\n\nb"),
                                      QStringLiteral("\u00e9t\u00e9 \U0001F680x")};
  for (const QString& text : texts) {
    const int length = static_cast<int>(text.size());
    for (const QAccessible::TextBoundaryType boundary : kBoundaries)
      for (const RunPlace place : kPlaces)
        for (int offset = -3; offset <= length + 3; ++offset) {
          const TextRun run = RunOf(text, offset, boundary, place);
          SCOPED_TRACE(testing::Message() << text.toStdString() << " boundary " << boundary << " offset " << offset);
          EXPECT_LE(0, run.start);
          EXPECT_LE(run.start, run.end);
          EXPECT_LE(run.end, length);
          if (place == RunPlace::At && offset >= 0 && offset < length) {
            EXPECT_LE(run.start, offset);
            EXPECT_LT(offset, run.end);
          }
        }
  }
}

struct RunCase {
  const char* text;
  int offset;
  QAccessible::TextBoundaryType boundary;
  RunPlace place;
  TextRun run;
};

// The pieces a reader says: a number's every digit, at its end too; words
// with what follows them; sentences and lines.
TEST(TextRuns, ThePiecesAreWholeWordsSentencesAndLines) {
  const RunCase cases[] = {
      {"45", 2, QAccessible::WordBoundary, RunPlace::At, {0, 2}},
      {"45", 0, QAccessible::WordBoundary, RunPlace::At, {0, 2}},
      {"45", 2, QAccessible::CharBoundary, RunPlace::At, {2, 2}},
      {"45", 2, QAccessible::CharBoundary, RunPlace::Before, {1, 2}},
      {"45", 0, QAccessible::CharBoundary, RunPlace::Before, {0, 0}},
      {"45", 1, QAccessible::CharBoundary, RunPlace::After, {2, 2}},
      {"Speed rating", 3, QAccessible::WordBoundary, RunPlace::At, {0, 6}},
      {"Speed rating", 3, QAccessible::WordBoundary, RunPlace::After, {6, 12}},
      {"Speed rating", 12, QAccessible::WordBoundary, RunPlace::Before, {0, 6}},
      {"Speed rating", 8, QAccessible::WordBoundary, RunPlace::After, {12, 12}},
      {"  lead", 1, QAccessible::WordBoundary, RunPlace::At, {0, 2}},
      {"12.5", 3, QAccessible::SentenceBoundary, RunPlace::At, {0, 4}},
      {"Done. Next", 7, QAccessible::SentenceBoundary, RunPlace::At, {6, 10}},
      {"Done. Next", 7, QAccessible::SentenceBoundary, RunPlace::Before, {0, 6}},
      {"one\ntwo", 5, QAccessible::LineBoundary, RunPlace::At, {4, 7}},
      {"one\ntwo", 3, QAccessible::ParagraphBoundary, RunPlace::At, {0, 4}},
      {"one\ntwo", 7, QAccessible::LineBoundary, RunPlace::At, {4, 7}},
      {"one\ntwo", 2, QAccessible::NoBoundary, RunPlace::At, {0, 7}},
      {"one\ntwo", 99, QAccessible::CharBoundary, RunPlace::Before, {6, 7}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " boundary " << c.boundary << " offset " << c.offset);
    const TextRun run = RunOf(QString::fromUtf8(c.text), c.offset, c.boundary, c.place);
    EXPECT_EQ(run.start, c.run.start);
    EXPECT_EQ(run.end, c.run.end);
  }
}

}  // namespace
}  // namespace vellmora::ui
