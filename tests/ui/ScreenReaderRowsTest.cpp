// The rows the screen-reader test walks (tests/a11y/atspi_test.py), checked
// against the window's rows and their spoken names: a spin control added to the table and to the
// window but not to that list would otherwise go unheard there.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/Captions.h"
#include "tests/support/TestFiles.h"
#include "ui/ValueRows.h"

namespace vellmora::ui {
namespace {

// The text between `start` and the `end` that follows it.
std::string Between(const std::string& text, const std::string& start, char end) {
  const std::size_t from = text.find(start);
  if (from == std::string::npos) return {};
  const std::size_t to = text.find(end, from + start.size());
  return to == std::string::npos ? std::string() : text.substr(from + start.size(), to - from - start.size());
}

// The double-quoted strings of a Python literal, each with what follows it
// up to the next comma (a dictionary's value).
std::vector<std::pair<std::string, std::string>> Quoted(const std::string& literal) {
  std::vector<std::pair<std::string, std::string>> found;
  for (std::size_t open = literal.find('"'); open != std::string::npos; open = literal.find('"', open)) {
    const std::size_t close = literal.find('"', open + 1);
    if (close == std::string::npos) break;
    const std::size_t comma = literal.find(',', close);
    std::string after = literal.substr(close + 1, comma == std::string::npos ? std::string::npos : comma - close - 1);
    found.emplace_back(literal.substr(open + 1, close - open - 1), std::move(after));
    open = close + 1;
  }
  return found;
}

TEST(ScreenReaderRows, AtspiTestWalksEverySpinControlWithItsRange) {
  const std::string script = test::ReadText(VELLMORA_ATSPI_TEST);
  std::vector<std::string> listed;
  for (const auto& [name, after] : Quoted(Between(script, "row_names = [", ']'))) listed.push_back(name);
  std::map<std::string, std::string> maxima;
  for (const auto& [name, after] : Quoted(Between(script, "maxima = {", '}'))) {
    const std::size_t digits = after.find_first_of("0123456789");
    maxima[name] = digits == std::string::npos ? after : after.substr(digits);
  }

  std::vector<std::string> rows;
  std::map<std::string, std::string> ranged;
  for (const ValueRow& row : ValueRows()) {
    rows.emplace_back(SpokenNameOf(row.field));
    const ValueRange range = FieldInfoOf(row.field).editable;
    ASSERT_EQ(range.min, 0) << SpokenNameOf(row.field) << ": the script checks every range from 0";
    if (range.max != 255) ranged[SpokenNameOf(row.field)] = std::to_string(range.max);
  }
  EXPECT_EQ(listed, rows) << "tests/a11y/atspi_test.py's row_names differ from the window's rows";
  EXPECT_EQ(maxima, ranged) << "tests/a11y/atspi_test.py's maxima differ from the fields' ranges (255 unless named)";
}

}  // namespace
}  // namespace vellmora::ui
