/*
 * Runs the craft record search over generated files and checks which offset it reports. Each row
 * of the table becomes one test: a file is built in memory, written to a temporary folder, opened
 * through the real file system and searched, so the rows cover the reading as well as the
 * matching. A second test swaps in a file object whose reads fail, to keep a read error apart from
 * a key that is absent.
 */
#include "craft/Locator.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

constexpr std::size_t kStart = SearchWindowStart;
// The window is half-open and limits where a key may start, not where it ends: a three-byte key at
// kEnd - 1 is found although its last two bytes lie past the window, while one at kEnd is not.
constexpr std::size_t kEnd = SearchWindowEnd;

struct Placement {
  std::size_t offset;
  std::string bytes;
};

struct LocatorCase {
  const char* what;
  std::size_t fileSize;
  std::vector<Placement> placed;
  std::string key;
  std::optional<RecordOffset> expected;
};

// A game file of '.' bytes with the given bytes placed at absolute offsets.
Bytes GameBytes(const LocatorCase& c) {
  // No key in the table contains '.', so the filler can't add a match of its own.
  Bytes file(c.fileSize, '.');
  // The copy has no bounds check, so each placement must fit within fileSize.
  for (const auto& p : c.placed)
    std::copy(p.bytes.begin(), p.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(p.offset));
  return file;
}

class Locator : public ::testing::TestWithParam<LocatorCase> {};

TEST_P(Locator, FindsTheKeyAsTheScanDefines) {
  const auto& c = GetParam();
  test::TempDir dir;
  test::WriteFileBytes(dir / "game.exe", GameBytes(c));
  auto file = OsFileSystem().open(dir / "game.exe", OpenMode::Read);
  ASSERT_TRUE(file.ok());
  auto found = SearchCraftRecord(**file, c.key);
  ASSERT_TRUE(found.ok()) << found.error().describe();
  EXPECT_EQ(*found, c.expected);
}

// The 64 bytes past the window let a key that starts on its last byte be complete, and put the key
// at kEnd really in the file.
constexpr std::size_t kFull = kEnd + 64;
const auto kAt = [](std::size_t offset) { return std::optional<RecordOffset>(static_cast<RecordOffset>(offset)); };

// A failed attempt uses up the bytes it compared, the mismatching one included. With "AAAB" and
// key "AAB", the third A breaks the match and the scan goes on at B, so nothing is found. With
// "AABXAB" and key "AB", the second A ends the first attempt, which hides the match at 1, and the
// one at 4 is reported.
INSTANTIATE_TEST_SUITE_P(
    Scan, Locator,
    ::testing::Values(
        LocatorCase{"AtWindowStart", kFull, {{kStart, "KEY"}}, "KEY", kAt(kStart)},
        LocatorCase{"StartingOnLastWindowByte", kFull, {{kEnd - 1, "KEY"}}, "KEY", kAt(kEnd - 1)},
        LocatorCase{"OnlyAtWindowEnd", kFull, {{kEnd, "KEY"}}, "KEY", std::nullopt},
        LocatorCase{"OnlyBeforeWindow", kFull, {{kStart - 1, "KEY"}, {100, "KEY"}}, "KEY", std::nullopt},
        LocatorCase{"FailedAttemptSkipsItsBytes", kFull, {{kStart, "AAAB"}}, "AAB", std::nullopt},
        LocatorCase{"FoundAfterOtherByte", kFull, {{kStart, "XAAB"}}, "AAB", kAt(kStart + 1)},
        LocatorCase{"OneByteKeyFirstOccurrence", kFull, {{kStart + 7, "Q"}, {kStart + 90, "Q"}}, "Q", kAt(kStart + 7)},
        LocatorCase{"EarlierOccurrenceHiddenInFailedAttempt", kFull, {{kStart, "AABXAB"}}, "AB", kAt(kStart + 4)},
        LocatorCase{"EarlierOfTwo", kFull, {{kStart + 10, "KEY"}, {kStart + 500, "KEY"}}, "KEY", kAt(kStart + 10)},
        LocatorCase{"TenByteKey", kFull, {{kStart + 3000, "0123456789"}}, "0123456789", kAt(kStart + 3000)},
        LocatorCase{"CaseSensitive", kFull, {{kStart + 5, "key"}}, "KEY", std::nullopt},
        LocatorCase{"EmptyKeyNeverFound", kFull, {}, "", std::nullopt},
        LocatorCase{"FileEndsBeforeWindow", kStart - 10, {}, "KEY", std::nullopt},
        LocatorCase{"FileEndsInsideWindow", kStart + 200, {{kStart + 100, "KEY"}}, "KEY", kAt(kStart + 100)},
        LocatorCase{"FileEndsInsideKey", kEnd + 1, {{kEnd - 1, "KE"}}, "KEY", std::nullopt}),
    test::CaseName{});

class FailingReads final : public RandomAccessFile {
 public:
  Result<std::size_t> readAt(std::uint64_t, std::span<std::uint8_t>) override {
    return Error{ErrorKind::ReadFailed, name_, "Input/output error", {5, false}};
  }
  Status writeAt(std::uint64_t, ByteView) override { return Success(); }
  Status setSize(std::uint64_t) override { return Success(); }
  Status sync() override { return Success(); }
  // A length that covers the whole window, so the file can't pass for one that ends before it.
  Result<std::uint64_t> size() override { return std::uint64_t{kFull}; }
  Status close() override { return Success(); }
  const std::string& name() const override { return name_; }
  Result<FileIdentity> identity() override { return FileIdentity{}; }
  Result<std::uint32_t> access() override { return 0644U; }
  Status shareReadAccess(std::uint32_t) override { return Success(); }
  Result<bool> tryLock() override { return true; }
  void unlock() override {}
  bool holdsLock() const override { return false; }

 private:
  std::string name_ = "z_vlm__.exe";
};

TEST(LocatorErrors, ReadFailureIsAnErrorNotNotFound) {
  FailingReads file;
  auto found = SearchCraftRecord(file, "KEY");
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().kind, ErrorKind::ReadFailed);
  EXPECT_EQ(found.error().describe(), "z_vlm__.exe: Input/output error");
}

}  // namespace
}  // namespace vellmora
