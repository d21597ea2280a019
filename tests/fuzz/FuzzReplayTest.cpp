// Replays every input kept in tests/fuzz/corpus/<target>/ through its check:
// the seeds, and any input a fuzzer run found breaking an invariant.
#include <algorithm>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/FuzzChecks.h"
#include "tests/support/TestFiles.h"

namespace vellmora::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> KeptInputs(const fs::path& folder) {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

}  // namespace

// Names the target in test output instead of dumping its bytes.
void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

namespace {

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, EveryKeptInputKeepsTheInvariants) {
  const fs::path folder = fs::path(VELLMORA_FUZZ_CORPUS) / std::string(GetParam().name);
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  const auto inputs = KeptInputs(folder);
  ASSERT_FALSE(inputs.empty()) << "nothing to replay in " << folder;
  for (const auto& input : inputs) {
    const Finding finding = GetParam().check(test::ReadFileBytes(input));
    EXPECT_FALSE(finding.has_value()) << input.filename().string() << ": " << finding.value_or("");
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay, ::testing::ValuesIn(kFuzzTargets),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vellmora::fuzz
