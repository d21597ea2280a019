/*
 * Tests comparing and copying bytes in chunks on files held in memory, then opening, renaming,
 * copying and locking on real files in a temporary folder. The in-memory tests build their input
 * from a filler byte with a few bytes changed, so files of several chunks stay cheap to describe.
 * The tests on disk share a fixture that owns the folder, and googletest makes a new fixture for
 * each test, so no files carry over. The refusal tests extend that fixture and let each row create
 * its odd entry in the folder.
 */
#include "os/FileSystem.h"

#include <gtest/gtest.h>

#include "tests/support/MemoryFile.h"
#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;  // rows print as their names

// Files of several chunks, most of them described filler.
test::MemoryFile Filled(std::uint64_t size, std::vector<std::pair<std::uint64_t, std::uint8_t>> bytes = {}) {
  // The content is only a size and a filler byte, 0x5A, with single bytes written over it. A
  // changed byte must therefore have another value than 0x5A to count as a difference.
  auto content = std::make_shared<test::FileContent>(test::FileContent{size, 0x5A, {}});
  test::MemoryFile file("file", content);
  for (const auto& [at, value] : bytes) {
    const std::uint8_t one[] = {value};
    EXPECT_TRUE(file.writeAt(at, one).ok());
  }
  return file;
}

constexpr std::uint64_t kThreeChunks = 3 * kChunkSize;

struct DifferenceRow {
  const char* what;
  std::uint64_t sizeB;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> changedInB;
  // Half-open: {90, 110} covers 90 to 109, and a change at 110 counts.
  std::vector<ByteRange> ignored;
  std::optional<std::uint64_t> first;
};

class FirstDifferenceTable : public ::testing::TestWithParam<DifferenceRow> {};

TEST_P(FirstDifferenceTable, FindsTheFirstCountedDifference) {
  const DifferenceRow& row = GetParam();
  test::MemoryFile a = Filled(kThreeChunks);
  test::MemoryFile b = Filled(row.sizeB, row.changedInB);
  auto found = FirstDifference(a, b, kThreeChunks, row.ignored);
  ASSERT_TRUE(found.ok()) << found.error().describe();
  EXPECT_EQ(*found, row.first);
}

// Chunk edges are where a search in pieces can go wrong, so several rows sit on them. In
// EarliestOfTwoInLaterChunks the later offset is written first; in AdjoiningIgnoredRanges the
// ranges are given out of order and together cover 10 to 12; in SecondFileEndsEarly no byte
// differs, and the place where the shorter file ends is the difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstDifferenceTable,
    ::testing::Values(
        DifferenceRow{"Same", kThreeChunks, {}, {}, std::nullopt},
        DifferenceRow{"FirstByte", kThreeChunks, {{0, 1}}, {}, 0},
        DifferenceRow{"LastByte", kThreeChunks, {{kThreeChunks - 1, 1}}, {}, kThreeChunks - 1},
        DifferenceRow{"EarliestOfTwoInLaterChunks",
                      kThreeChunks,
                      {{2 * kChunkSize + 3, 1}, {kChunkSize + 7, 1}},
                      {},
                      kChunkSize + 7},
        DifferenceRow{"InsideAnIgnoredRange", kThreeChunks, {{100, 1}}, {{90, 110}}, std::nullopt},
        DifferenceRow{"RightAfterAnIgnoredRange", kThreeChunks, {{100, 1}, {110, 1}}, {{90, 110}}, 110},
        DifferenceRow{"IgnoredRangeAcrossAChunkBoundary",
                      kThreeChunks,
                      {{kChunkSize - 1, 1}, {kChunkSize, 1}, {kChunkSize + 1, 1}},
                      {{kChunkSize - 1, kChunkSize + 1}},
                      kChunkSize + 1},
        DifferenceRow{
            "AdjoiningIgnoredRanges", kThreeChunks, {{10, 1}, {11, 1}, {12, 1}}, {{11, 13}, {10, 11}}, std::nullopt},
        DifferenceRow{"SecondFileEndsEarly", kChunkSize + 5, {}, {}, kChunkSize + 5}),
    test::CaseName{});

TEST(CopyBytes, CopiesSeveralChunksExactlyAndStopsWhereTheSourceEnds) {
  // The source is 9 bytes short of the length asked for below. The marked bytes are its first, the
  // first of its second chunk and its last, at size - 1.
  test::MemoryFile from = Filled(kThreeChunks - 9, {{0, 1}, {kChunkSize, 2}, {kThreeChunks - 10, 3}});
  auto target = std::make_shared<test::FileContent>();
  test::MemoryFile to("copy", target);
  auto copied = CopyBytes(from, to, kThreeChunks);
  ASSERT_TRUE(copied.ok());
  EXPECT_EQ(*copied, kThreeChunks - 9);
  EXPECT_EQ(target->size(), kThreeChunks - 9);
  auto differs = FirstDifference(from, to, kThreeChunks - 9);
  ASSERT_TRUE(differs.ok());
  EXPECT_EQ(*differs, std::nullopt);
}

class OsFiles : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path file(const char* name, ByteView bytes = Bytes{1, 2, 3}) const {
    test::WriteFileBytes(dir_ / name, bytes);
    return dir_ / name;
  }
  test::TempDir dir_;
};

TEST_F(OsFiles, OneFileUnderTwoNamesHasOneIdentity) {
  const fs::path one = file("one");
  const fs::path other = file("other");
  // A hard link is a second name for the same file, so the comparison must go by the file's
  // identity and not its path or bytes; `other` holds equal bytes and is still another file. A
  // missing path is an answer of false, not an error.
  fs::create_hard_link(one, dir_ / "second-name");
  auto opened = OsFileSystem().open(one, OpenMode::Read);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*IsStillAt(OsFileSystem(), **opened, dir_ / "second-name"), true);
  EXPECT_EQ(*IsStillAt(OsFileSystem(), **opened, other), false);
  EXPECT_EQ(*IsStillAt(OsFileSystem(), **opened, dir_ / "nothing-here"), false);
}

// A taken name is told apart from a rename that failed, and leaves both files.
TEST_F(OsFiles, RenameNoReplaceTellsATakenNameFromAFailure) {
  const fs::path from = file("from", Bytes{1});
  const fs::path taken = file("taken", Bytes{2});
  const Status refused = OsFileSystem().renameNoReplace(from, taken);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::NameTaken);
  EXPECT_EQ(refused.error().file, DisplayPath(taken));
  EXPECT_EQ(test::ReadFileBytes(from), Bytes{1});
  EXPECT_EQ(test::ReadFileBytes(taken), Bytes{2});

  const Status failed = OsFileSystem().renameNoReplace(dir_ / "missing", dir_ / "free");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, ErrorKind::WriteFailed);
  EXPECT_FALSE(fs::exists(dir_ / "free"));

  ASSERT_TRUE(OsFileSystem().renameNoReplace(from, dir_ / "free").ok());
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(test::ReadFileBytes(dir_ / "free"), Bytes{1});
}

// The kernel's copy between two of the OS's files, as the backup is made.
TEST_F(OsFiles, CopyFromAnotherFileCopiesEveryByteAndStopsWhereTheSourceEnds) {
  Bytes bytes(kChunkSize * 2 + 7);
  // i * 7 alone repeats every 256 bytes; adding i / 251 breaks that up (byte 0 is 0, byte 256 is
  // 1), so stretches copied to the wrong place are noticed.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  auto from = OsFileSystem().open(file("from", bytes), OpenMode::Read);
  auto to = OsFileSystem().open(dir_ / "to", OpenMode::CreateNew);
  ASSERT_TRUE(from.ok() && to.ok());
  auto copied = (*to)->copyFrom(**from, bytes.size() + 100);
  ASSERT_TRUE(copied.ok()) << copied.error().describe();
  EXPECT_EQ(*copied, bytes.size());
  ASSERT_TRUE((*to)->close().ok());
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(dir_ / "to"), bytes));
}

TEST_F(OsFiles, WriteLockIsExclusiveBetweenOpenFilesAndEndsWithUnlockOrClose) {
  const fs::path path = file("game");
  auto first = OsFileSystem().open(path, OpenMode::Update);
  auto second = OsFileSystem().open(path, OpenMode::Update);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(*(*first)->tryLock(), true);
  EXPECT_TRUE((*first)->holdsLock());
  // A lock held elsewhere is a result of false, not an error. Both files are open in this one
  // process, so the lock must belong to the open file and not to the process.
  EXPECT_EQ(*(*second)->tryLock(), false);
  EXPECT_FALSE((*second)->holdsLock());
  // The lock lies past the bytes: the other file reads them all the same.
  Bytes read(3);
  EXPECT_EQ(*(*second)->readAt(0, read), 3u);
  (*first)->unlock();
  EXPECT_EQ(*(*second)->tryLock(), true);
  ASSERT_TRUE((*second)->close().ok());
  EXPECT_EQ(*(*first)->tryLock(), true);
}

struct OddEntry {
  const char* what;
  // Run inside the test, since the folder does not exist yet when the table of rows is built.
  std::function<fs::path(const fs::path& folder)> make;
  std::string reason;
};

// OsFiles is already a Test, so the parameter comes in through WithParamInterface rather than
// TestWithParam, which would bring in a second Test base.
class OsFilesRefuse : public OsFiles, public ::testing::WithParamInterface<OddEntry> {};

TEST_P(OsFilesRefuse, AnythingButARegularFileAtOnceNamingWhatItIs) {
  const fs::path path = GetParam().make(dir_.path());
  for (const OpenMode mode : {OpenMode::Read, OpenMode::Update}) {
#ifdef _WIN32
    auto opened = OsFileSystem().open(path, mode);
#else
    // On POSIX, opening a FIFO to read normally waits for a writer, so an open that waited would
    // hang the test here.
    auto opened = test::WithoutWaitingOn(path, [&] { return OsFileSystem().open(path, mode); });
#endif
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, ErrorKind::OpenFailed);
    EXPECT_EQ(opened.error().describe(), DisplayPath(path) + ": " + GetParam().reason);
  }
}

std::vector<OddEntry> OddEntries() {
  std::vector<OddEntry> rows = {{"Folder",
                                 [](const fs::path& f) {
                                   fs::create_directory(f / "z_vlm__.exe");
                                   return f / "z_vlm__.exe";
                                 },
                                 "Is a directory, not a file"}};
#ifdef _WIN32
  rows.push_back(
      {"NullDevice", [](const fs::path&) { return fs::path("NUL"); }, "not a disk file (a device or a pipe)"});
#else
  rows.push_back({"Fifo",
                  [](const fs::path& f) {
                    test::MakeFifo(f / "Ship.dat");
                    return f / "Ship.dat";
                  },
                  "is a FIFO (named pipe), not a regular file"});
  // The link is followed: what counts is the device it leads to.
  rows.push_back({"LinkToADevice",
                  [](const fs::path& f) {
                    fs::create_symlink("/dev/null", f / "z_vlm__.exe");
                    return f / "z_vlm__.exe";
                  },
                  "is a device, not a regular file"});
#endif
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Entries, OsFilesRefuse, ::testing::ValuesIn(OddEntries()), test::CaseName{});

}  // namespace
}  // namespace vellmora
