// The counts the help texts write: words up to twenty, digits beyond.

#include <gtest/gtest.h>

#include <string>

#include "tools/cli/CommandLine.h"

namespace vellmora::cli {
namespace {

TEST(CountInWords, WordsUpToTwentyThenDigits) {
  const struct {
    std::size_t count;
    std::string words;
  } cases[] = {{0, "no"}, {1, "one"}, {12, "twelve"}, {14, "fourteen"}, {15, "fifteen"}, {20, "twenty"}, {21, "21"}};
  for (const auto& c : cases) EXPECT_EQ(CountInWords(c.count), c.words) << c.count;
}

}  // namespace
}  // namespace vellmora::cli
