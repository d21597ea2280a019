/*
 * Checks how an operating system error number becomes the text a user reads and the answers a
 * caller acts on. An OsError pairs a number with a flag that tells Windows codes from errno
 * values; the same number means different things in the two sets, so both halves travel together.
 * Tables of plain numbers test the wording and the in-use and missing answers on every platform.
 * Other tests provoke real failures through OsFileSystem() and expect the same wording inside the
 * returned Error, and the one with a held file needs Windows sharing rules.
 */
#include "os/OsErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "os/FileSystem.h"
#include "tests/support/TestFiles.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmora {
namespace {

namespace fs = std::filesystem;

// Phrases are matched as case-sensitive substrings, so the rest of a sentence can be reworded
// without touching the table.
struct WindowsReasonCase {
  const char* what;
  unsigned long code;
  std::vector<std::string> mustSay;  // what the user needs to read to act
};

class WindowsReasons : public ::testing::TestWithParam<WindowsReasonCase> {};

TEST_P(WindowsReasons, TellTheUserWhatToDo) {
  const std::string reason = WindowsErrorReason(GetParam().code);
  // EXPECT rather than ASSERT, so one absent phrase does not hide the others; the whole reason is
  // printed with each failure.
  for (const std::string& phrase : GetParam().mustSay) EXPECT_NE(reason.find(phrase), std::string::npos) << reason;
  // Known codes read the same whichever way they arrive.
  EXPECT_EQ(ReasonFor(OsError{static_cast<int>(GetParam().code), true}), reason);
}

// Codes are written as numbers because windows.h, with its named constants, is included on Windows
// alone while these rows run everywhere. AccessDenied asks for four phrases because code 5 has
// several causes, and the user has to be told about each.
INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsReasons,
    ::testing::Values(WindowsReasonCase{"SharingViolation", 32, {"in use by another program", "close the game"}},
                      WindowsReasonCase{"LockViolation", 33, {"locked by another program", "close the game"}},
                      WindowsReasonCase{"AccessDenied", 5, {"read-only", "Program Files", "copy", "rights"}},
                      WindowsReasonCase{"DiskFull", 112, {"disk is full"}},
                      WindowsReasonCase{"HandleDiskFull", 39, {"disk is full"}},
                      WindowsReasonCase{"FileNotFound", 2, {"file does not exist"}},
                      WindowsReasonCase{"PathNotFound", 3, {"folder does not exist"}},
                      WindowsReasonCase{"WriteProtected", 19, {"write-protected"}},
                      WindowsReasonCase{"MappedByRunningProgram", 1224, {"running program", "close the game"}},
                      WindowsReasonCase{"AlreadyExists", 183, {"already exists"}},
                      WindowsReasonCase{"BlockedByAntivirus", 225, {"Antivirus"}}),
    test::CaseName{});

TEST(WindowsReasons, TheCasesErrnoFoldsIntoPermissionDeniedStayApart) {
  // A set drops equal strings, so a size of 4 proves that no two of these texts are the same. If
  // 32 and 33 shared a sentence, the size would be 3.
  const std::set<std::string> reasons{WindowsErrorReason(5), WindowsErrorReason(32), WindowsErrorReason(33),
                                      WindowsErrorReason(112)};
  EXPECT_EQ(reasons.size(), 4u);
  // Two codes report a full disk, and the user has the same thing to do for both, so the texts
  // must match.
  EXPECT_EQ(WindowsErrorReason(39), WindowsErrorReason(112));
}

TEST(OsReasons, ErrnoCodesUseTheRuntimeWording) {
  // Compared with strerror at run time, not with a literal, because the wording differs between C
  // libraries.
  EXPECT_EQ(ReasonFor(OsError{ENOENT, false}), std::strerror(ENOENT));
  EXPECT_EQ(ReasonFor(OsError{ENOSPC, false}), std::strerror(ENOSPC));
}

TEST(OsReasons, UnmappedWindowsCodeKeepsItsNumber) {
  EXPECT_EQ(WindowsErrorReason(1450), "Windows error 1450");
  const std::string reason = ReasonFor(OsError{1450, true});
  // rfind with position 0 can match only at the very start, so this is a "starts with" test.
  // Equality would fail on Windows, where more text follows the number.
  EXPECT_EQ(reason.rfind("Windows error 1450", 0), 0u) << reason;
#ifdef _WIN32
  // Windows adds its own wording after the number.
  EXPECT_GT(reason.size(), std::string("Windows error 1450").size()) << reason;
#endif
}

TEST(OsReasons, FilesystemErrorsKeepTheirKindOfCode) {
  // std::errc values belong to the generic category, which holds errno numbers on every platform,
  // so the flag must be false on Windows too.
  const OsError generic = OsErrorFrom(std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(generic.code, ENOENT);
  EXPECT_FALSE(generic.isWindowsCode);
  // The system category holds Windows codes on Windows and errno numbers elsewhere. The same 32 is
  // therefore a sharing violation on one and an ordinary errno value on the other, and the flag
  // has to follow the platform.
  const OsError system = OsErrorFrom(std::error_code(32, std::system_category()));
  EXPECT_EQ(system.code, 32);
#ifdef _WIN32
  EXPECT_TRUE(system.isWindowsCode);
#else
  EXPECT_FALSE(system.isWindowsCode);
#endif
}

// The real file system reports the OS's own code for a failed open.
TEST(OsFailures, MissingFolderIsReportedWithTheOsCode) {
  test::TempDir dir;
  // The parent folder is absent as well as the file. Windows tells the two apart, giving 3 here
  // where an absent file in an existing folder gives 2; POSIX gives ENOENT for both.
  const fs::path missing = dir / "no-such-folder" / "z_vlm__.exe";
  auto opened = OsFileSystem().open(missing, OpenMode::Read);
  ASSERT_FALSE(opened.ok());
  const Error& error = opened.error();
  EXPECT_EQ(error.kind, ErrorKind::OpenFailed);
  EXPECT_EQ(error.file, DisplayPath(missing));
#ifdef _WIN32
  EXPECT_TRUE(error.os.isWindowsCode);
  EXPECT_EQ(error.os.code, 3);
  EXPECT_EQ(error.reason, WindowsErrorReason(3));
#else
  EXPECT_FALSE(error.os.isWindowsCode);
  EXPECT_EQ(error.os.code, ENOENT);
  EXPECT_EQ(error.reason, std::strerror(ENOENT));
#endif
  EXPECT_TRUE(IsMissing(error.os));
  EXPECT_FALSE(IsInUse(error.os));
}

// The two answers are separate: a row may have both false, as for a refused permission, but none
// has both true.
struct KindOfCodeCase {
  const char* what;
  OsError os;
  bool inUse;
  bool missing;
};

class KindsOfCode : public ::testing::TestWithParam<KindOfCodeCase> {};

// Only a held file is worth a retry; only a missing one means the wrong folder.
TEST_P(KindsOfCode, TellAHeldFileFromAMissingOne) {
  EXPECT_EQ(IsInUse(GetParam().os), GetParam().inUse);
  EXPECT_EQ(IsMissing(GetParam().os), GetParam().missing);
}

// The errno rows use the macros because their values vary between platforms. ENOTDIR counts as
// missing: some part of the path is a file, so nothing can exist below it.
INSTANTIATE_TEST_SUITE_P(Codes, KindsOfCode,
                         ::testing::Values(KindOfCodeCase{"SharingViolation", {32, true}, true, false},
                                           KindOfCodeCase{"LockViolation", {33, true}, true, false},
                                           KindOfCodeCase{"MappedByARunningProgram", {1224, true}, true, false},
                                           KindOfCodeCase{"AccessDenied", {5, true}, false, false},
                                           KindOfCodeCase{"FileNotFound", {2, true}, false, true},
                                           KindOfCodeCase{"PathNotFound", {3, true}, false, true},
                                           KindOfCodeCase{"TextFileBusy", {ETXTBSY, false}, true, false},
                                           KindOfCodeCase{"DeviceOrResourceBusy", {EBUSY, false}, true, false},
                                           KindOfCodeCase{"PermissionDenied", {EACCES, false}, false, false},
                                           KindOfCodeCase{"NoSuchFile", {ENOENT, false}, false, true},
                                           KindOfCodeCase{"NotAFolder", {ENOTDIR, false}, false, true}),
                         test::CaseName{});

// Every in-use refusal, whatever the platform's code, says what to do.
TEST(OsErrorReasons, EveryInUseCodeSaysCloseTheGame) {
  for (const OsError os :
       {OsError{ETXTBSY, false}, OsError{EBUSY, false}, OsError{32, true}, OsError{33, true}, OsError{1224, true}}) {
    // All five codes fail on the same lines, so the trace is what tells which one it was.
    SCOPED_TRACE(os.code);
    EXPECT_NE(ReasonFor(os).find("(close the game and try again)"), std::string::npos) << ReasonFor(os);
    const Error failure = InUseFailure("z_vlm__.exe", os);
    EXPECT_EQ(failure.kind, ErrorKind::InUse);
    EXPECT_NE(failure.reason.find("close the game and try again"), std::string::npos);
  }
  // The runtime's wording stays in front and the advice is appended, as in "Text file busy (close
  // the game and try again)".
  EXPECT_EQ(ReasonFor({ETXTBSY, false}), std::string(std::strerror(ETXTBSY)) + " (close the game and try again)");
  // Closing the game does not grant rights, so a plain permission refusal must not carry the
  // advice.
  EXPECT_EQ(ReasonFor({EACCES, false}).find("close the game"), std::string::npos);
}

#ifdef _WIN32
// A running game holds its executable open without letting others write to
// it; the C runtime calls that "Permission denied", the user must read
// "close the game".
class FileHeldByAnotherProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFileBytes(game_, Bytes{1, 2, 3, 4});
    // Share mode 0 refuses later opens for reading, writing or deleting for as long as the handle
    // lives. The file has to be written first, since OPEN_EXISTING creates nothing and the handle
    // would block the write.
    holder_ = CreateFileW(game_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder_, INVALID_HANDLE_VALUE);
  }
  // Runs before the members are destroyed, so the file is no longer held when dir_ goes.
  void TearDown() override { CloseHandle(holder_); }

  void expectSharingViolation(const Error& error) const {
    EXPECT_EQ(error.file, DisplayPath(game_));
    EXPECT_TRUE(error.os.isWindowsCode);
    EXPECT_EQ(error.os.code, 32);
    EXPECT_EQ(error.reason, WindowsErrorReason(32));
    EXPECT_TRUE(IsInUse(error.os));
  }

  test::TempDir dir_;
  // Must stay below dir_: members are initialised in the order of their declaration, and this one
  // is built from it.
  fs::path game_ = dir_ / "z_vlm__.exe";
  HANDLE holder_ = INVALID_HANDLE_VALUE;
};

TEST_F(FileHeldByAnotherProgram, OpeningForUpdateSaysCloseTheGame) {
  auto opened = OsFileSystem().open(game_, OpenMode::Update);
  ASSERT_FALSE(opened.ok());
  expectSharingViolation(opened.error());
}

TEST_F(FileHeldByAnotherProgram, RemovingSaysCloseTheGame) {
  const Status removed = OsFileSystem().remove(game_);
  ASSERT_FALSE(removed.ok());
  expectSharingViolation(removed.error());
  // A refused removal must leave the file where it was.
  EXPECT_TRUE(fs::exists(game_));
}
#endif

}  // namespace
}  // namespace vellmora
