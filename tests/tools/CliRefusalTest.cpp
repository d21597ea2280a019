// Runs the built vellmora-craft over demo game folders: what it refuses, and where its output never goes.
#include "tests/tools/CliFixture.h"

namespace vellmora {
namespace {

// One row of the refusal table. The test applies `prepare` to the demo folder, snapshots it, runs
// the tool with `args` and `run`, and then expects `exitCode`, nothing on standard output, one
// line on stderr and an unchanged folder. The members with defaults come last, so a row about a
// plain usage mistake stops after `message`.
struct Refusal {
  std::string name;
  std::vector<std::string> args;
  int exitCode;
  std::string message;  // part of the one line on stderr
  // Runs before the snapshot is taken, so the damage it does counts as the starting state and not
  // as something the tool wrote. An empty function is skipped.
  std::function<void(const fs::path& folder)> prepare = {};
  // Searched for from the place where `message` was found, so the order of the two parts is
  // checked too. Left empty, it matches at once and checks nothing.
  std::string reason = {};  // a later part of that line: the reason, after the file it names
  RunOptions run = {};
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name for a
// parameter instead of a dump of its bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

#ifndef _WIN32
// The game folder as another user meets it: its folders can be entered but
// not changed, the catalogue can be read, and the game file is writable or not.
void ShareWithAnotherUser(const fs::path& folder, bool gameFileWritable) {
  using fs::perms;
  // On a folder, the execute bit allows entering and the read bit allows listing. Without a write
  // bit no file can be created, renamed or removed inside it, so no backup can be made there.
  const perms enter = perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                      perms::others_read | perms::others_exec;
  const perms read = perms::owner_read | perms::group_read | perms::others_read;
  const perms write = perms::owner_write | perms::group_write | perms::others_write;
  fs::permissions(CataloguePath(folder), read);
  // With the default options fs::permissions replaces the whole mode, so the read-only variant
  // takes the write bit from the owner too, and the writable one grants it to all three classes.
  fs::permissions(GameFilePath(folder), gameFileWritable ? read | write : read);
  // Covers the folder that holds the catalogue as well as the game folder itself. The execute bits
  // stay set, so the files below can still be reached by path.
  for (const fs::path& path : {CataloguePath(folder).parent_path(), folder}) fs::permissions(path, enter);
}

// A backup of the untouched game file, as the first write would leave it.
void BackUp(const fs::path& folder) { fs::copy_file(GameFilePath(folder), BackupPath(GameFilePath(folder))); }

constexpr const char* kNoAccess = "Permission denied";
// Well below the game file's size and the offset of every craft block.
constexpr int kSmallDisk = 128;
#endif

// Builds the table for the refusal test. Status 2 goes with rows whose arguments are at fault, and
// status 1 with rows where the files or the system stand in the way. Keep that split when adding a
// row. The `prepare` functions capture nothing, so they look the demo craft up again instead of
// using the locals here.
std::vector<Refusal> Refusals() {
  const std::string craft = PositionOf(DemoAt(0));
  const DemoCraft& last = BuildDemoGame().crafts.back();
  return {
      {"UnknownCommand", {"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {"UnknownOption", {"list", "--xml"}, 2, "unknown option '--xml'"},
      {"UnknownField", {"set", craft, "Roll=1", "Warp=3"}, 2, "unknown field 'Warp'"},
      {"NoAssignment", {"set", craft}, 2, "set expects POSITION FIELD=VALUE"},
      {"FieldNamedTwice", {"set", craft, "Pitch=5", "Pitch=6"}, 2, "field Pitch is named twice"},
      {"NotAnAssignment", {"set", craft, "Roll"}, 2, "'Roll' is not FIELD=VALUE"},
      {"ValueNotANumber", {"set", craft, "Roll=fast"}, 2, "Roll value 'fast' is not a number"},
      {"ByteTooLarge", {"set", craft, "Pitch=256"}, 2, "Pitch value 256 is out of range: 0 to 255"},
      {"ByteNegative", {"set", craft, "Laser1=-1"}, 2, "Laser1 value -1 is out of range"},
      {"ScaledTooLarge", {"set", craft, "HullRating=256"}, 2, "HullRating value 256 is out of range"},
      {"FlagNotZeroOrOne", {"set", craft, "Hyperdrive=2"}, 2, "Hyperdrive value 2 is out of range: 0 or 1"},
      {"PowerTooLarge", {"set", craft, "Power=32768"}, 2, "Power value 32768 is out of range: 0 to 32767"},
      {"HugeValue", {"set", craft, "Power=99999999999999999999"}, 2, "is out of range"},
      {"PositionPastEnd", {"set", "71", "Roll=1"}, 2, "position 71 is out of range: 0 to 70"},
      {"PositionNegative", {"show", "-1"}, 2, "position -1 is out of range: 0 to 70"},
      {"PositionNotANumber", {"show", "first"}, 2, "position 'first' is not a number"},
      {"NonCraftPosition", {"set", "10", "Roll=1"}, 2, "position 10 is a heading"},
      {"CraftNotFound",
       {"set", craft, "Roll=1"},
       1,
       "not found",
       [](const fs::path& folder) {
         // The position remains a craft position, so the argument passes and the refusal comes
         // from the lookup of the key. That is why the expected status is 1, not 2.
         ReplaceCatalogueEntry(folder, DemoAt(0).position, {"Ghost", "NOKEY"});
       }},
      {"EmptyKey",
       {"set", craft, "Roll=1"},
       1,
       "has an empty key",
       [](const fs::path& folder) {
         // An empty key has its own message, apart from the one for a key that is not in the game
         // file.
         ReplaceCatalogueEntry(folder, DemoAt(0).position, {"Ghost", ""});
       }},
      {"BlockPastEndOfFile",
       {"set", PositionOf(last), "Roll=1"},
       1,
       "past the end of the file",
       [](const fs::path& folder) {
         // Cuts the file 100 bytes after the start of the last craft's block: the block still
         // begins inside the file but no longer ends there, so a check of the start offset alone
         // would let the write through.
         fs::resize_file(GameFilePath(folder), static_cast<std::uintmax_t>(BuildDemoGame().crafts.back().offset) + 100);
       }},
      {"MissingCatalogue",
       {"show", craft},
       1,
       "Ship.dat",
       [](const fs::path& folder) { fs::remove(CataloguePath(folder)); }},
      {"RestoreWithoutBackup", {"restore"}, 1, "cannot open the backup"},
      {"RestoreFromBackupOfOtherSize",
       {"restore"},
       1,
       "z_vlm__.exe.bak, which holds 100 bytes and ends before the key of craft",
       [](const fs::path& folder) { test::WriteFileBytes(BackupPath(GameFilePath(folder)), Bytes(100, 0)); }},
      {"SetWithAFolderAtTheBackupName",
       {"set", craft, "Roll=1"},
       1,
       "z_vlm__.exe.bak: is not a usable backup of the game file: Is a directory",
       [](const fs::path& folder) { fs::create_directory(BackupPath(GameFilePath(folder))); },
       "Move it out of the game folder"},
      {"RestoreFromAnotherGamesBackup",
       {"restore"},
       1,
       "z_vlm__.exe.bak, which differs from the game file at offset 100, outside the craft fields",
       [](const fs::path& folder) {
         // The backup keeps the game file's size and differs in one bit, so comparing sizes cannot
         // tell the two apart; only comparing contents can.
         Bytes other = test::ReadFileBytes(GameFilePath(folder));
         // Flipping a bit with XOR changes the byte whatever it held, where storing a fixed value
         // might match what was already there. The expected message names this same offset, so the
         // two must change together.
         other.at(100) ^= 1;
         test::WriteFileBytes(BackupPath(GameFilePath(folder)), other);
       },
       "Nothing written"},
#ifndef _WIN32
      // FIFOs are POSIX's; a tool that waited on one is ended and fails.
      {"FifoAsTheCatalogue",
       {"list"},
       1,
       "Ship.dat: is a FIFO (named pipe), not a regular file",
       [](const fs::path& folder) {
         // The regular file has to go first, because a FIFO cannot be made under a name that is
         // already taken.
         fs::remove(CataloguePath(folder));
         test::MakeFifo(CataloguePath(folder));
       },
       "",
       {.timeoutSeconds = 20}},
      {"FifoAsTheBackupForDiff",
       {"diff"},
       1,
       "z_vlm__.exe.bak: is not a usable backup of the game file: is a FIFO",
       [](const fs::path& folder) { test::MakeFifo(BackupPath(GameFilePath(folder))); },
       "",
       {.timeoutSeconds = 20}},
      {"FifoAsTheBackupForRestore",
       {"restore"},
       1,
       "z_vlm__.exe.bak: is not a usable backup of the game file: is a FIFO",
       [](const fs::path& folder) { test::MakeFifo(BackupPath(GameFilePath(folder))); },
       "",
       {.timeoutSeconds = 20}},
      // The limit stops the restore in its first chunk; what it rewrote
      // there were the same bytes, so the folder is as before.
      {"RestoreStopsPartway",
       {"restore"},
       1,
       "z_vlm__.exe: File too large. The game file is now partly restored; the backup",
       [](const fs::path& folder) {
         // The backup is copied before the game file is changed. The two then differ only in a
         // craft field, a difference that restore accepts, so the run gets as far as writing.
         fs::copy_file(GameFilePath(folder), BackupPath(GameFilePath(folder)));
         Bytes changed = test::ReadFileBytes(GameFilePath(folder));
         // The changed byte lies in the craft block, beyond the size limit. The restore therefore
         // stops before reaching it, and the snapshot comparison still holds although some writing
         // took place.
         changed.at(static_cast<std::size_t>(DemoAt(0).offset + 40)) ^= 1;  // Pitch
         test::WriteFileBytes(GameFilePath(folder), changed);
       },
       "is intact: once the cause is fixed (free some disk space, for instance), restore again",
       {.fileSizeBlocks = kSmallDisk}},
      // File modes and the uid change are POSIX's; wine, run as root, lets
      // root write through the read-only attribute.
      {"ReadOnlyGameFile",
       {"set", craft, "Roll=1"},
       1,
       "z_vlm__.exe: open for reading only",
       [](const fs::path& folder) { ShareWithAnotherUser(folder, false); },
       kNoAccess,
       {.asAnotherUser = true}},
      {"BackupFolderNotWritable",
       {"set", craft, "Roll=1"},
       1,
       "z_vlm__.exe.bak: could not make the backup",
       [](const fs::path& folder) { ShareWithAnotherUser(folder, true); },
       kNoAccess,
       {.asAnotherUser = true}},
      {"DiskFillsDuringBackupCopy",
       {"set", craft, "Roll=1"},
       1,
       "z_vlm__.exe.bak: could not make the backup",
       {},
       "File too large",
       {.fileSizeBlocks = kSmallDisk}},
      {"DiskFillsDuringWrite",
       {"set", craft, "Roll=1"},
       1,
       "z_vlm__.exe: File too large",
       BackUp,
       "",
       {.fileSizeBlocks = kSmallDisk}},
#endif
  };
}

// Joins the fixture's demo folder and Run() with a table row as the parameter. GoogleTest
// constructs a new fixture object for each row.
class CliRefusal : public CliTest, public ::testing::WithParamInterface<Refusal> {};

// Checks one row from end to end. Only the setup differs between rows; the promises of silence on
// standard output, a single error line and an untouched folder are the same for the whole table.
TEST_P(CliRefusal, WritesNothingAndNamesTheProblemInOneLine) {
  const Refusal& refusal = GetParam();
  if (refusal.prepare) refusal.prepare(folder());
  // Must come after `prepare`: a snapshot taken earlier would blame the tool for the removed, cut
  // or added files.
  const auto before = test::SnapshotFolder(folder());

  const Outcome result = Run(refusal.args, refusal.run);
  EXPECT_EQ(result.exitCode, refusal.exitCode);
  EXPECT_EQ(result.out, "");
  // Exactly one newline means that the message neither spreads over several lines nor lacks its
  // line end.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  const std::size_t named = result.err.find(refusal.message);
  EXPECT_NE(named, std::string::npos) << result.err;
  // If `message` was not found, `named` is npos and this search fails as well, even for an empty
  // `reason`.
  EXPECT_NE(result.err.find(refusal.reason, named), std::string::npos) << result.err;
  // Also covers the rows that fail partway through: when the backup copy hits the size limit, no
  // piece of it may stay in the folder.
  EXPECT_EQ(test::SnapshotFolder(folder()), before);
}

// The row's name becomes part of the test's name, so it must be unique in the table and use only
// characters that GoogleTest accepts, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Cli, CliRefusal, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& test) { return test.param.name; });

// What the tool prints never reaches a file, and control bytes never reach
// the terminal raw; a change that was made is reported with exit status 0
// even when the report itself is lost.
struct OutputCase {
  // Becomes part of the test's name, so it has to be unique among the output cases.
  std::string name;
  std::vector<std::string> args;
  RunOptions run;
  int exitCode;
  std::string err;        // part of stderr; empty: stderr stays empty
  // Left empty it matches any output, so it does not demand that standard output be empty.
  std::string out = {};   // part of stdout
  // When true, the test also expects a backup that equals the game file as it was before the run.
  bool setsRoll = false;  // the game file gets craft 0's Roll=1; otherwise nothing changes
  std::function<void(const fs::path& folder)> prepare = {};
  bool inGameFolder = false;  // run there, so `args` name their own --dir
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

// Holds two terminal sequences: ESC ] 0 ; up to the BEL byte sets the window title, and ESC [31m
// turns text red. A hex escape in C++ takes in as many hex digits as follow it, so the character
// after each one here must not be a digit or a letter from a to f.
constexpr char kHostileName[] = "Evil\x1b]0;owned\x07Ship\x1b[31m";
// The doubled backslashes make this printable text: each control byte appears as a backslash, an x
// and two lower-case hex digits, and the other characters stay as they are.
constexpr char kHostileNameShown[] = "Evil\\x1b]0;owned\\x07Ship\\x1b[31m";

// The key decides where the name ends up: with the craft's real key it appears in the list on
// standard output, with an unknown key in the error message.
void NameFirstCraftHostile(const fs::path& folder, const std::string& key) {
  ReplaceCatalogueEntry(folder, DemoAt(0).position, {kHostileName, key});
}

// Builds the table of output cases. A closed standard output is no error: status 0 and a silent
// stderr. A full device or a broken pipe gives status 1 when nothing was changed, but 0 with a
// notice when a set had already been written, so that a script does not take the change for a
// failure.
std::vector<OutputCase> OutputCases() {
  const std::string craft = PositionOf(DemoAt(0));
  return {
      {"ControlBytesInAListedName",
       {"list"},
       {},
       0,
       "",
       kHostileNameShown,
       false,
       [](const fs::path& folder) {
         // Keeping the real key leaves the craft found, so the only thing out of the ordinary in
         // this list is the name.
         NameFirstCraftHostile(folder, BuildDemoGame().catalogue.key(DemoAt(0).position));
       }},
      {"ControlBytesInAnErrorMessage",
       {"show", craft},
       {},
       1,
       kHostileNameShown,
       "",
       false,
       [](const fs::path& folder) { NameFirstCraftHostile(folder, "NOKEY"); }},
      {"NewlineInAPath", {"--dir", "no\nsuch", "show", craft}, {}, 1, "no\\x0asuch", "", false, {}, true},
#ifndef _WIN32
      // Windows hands a child no closed or full standard output.
      {"ListWithStdoutClosed", {"list"}, {.stdoutRedirect = ">&-"}, 0, ""},
      {"DiffWithStdoutClosed", {"diff"}, {.stdoutRedirect = ">&-"}, 0, "", "", false, BackUp},
      {"SetWithStdoutClosed", {"set", craft, "Roll=1"}, {.stdoutRedirect = ">&-"}, 0, "", "", true},
      {"ListWithStdoutFull",
       {"list"},
       {.stdoutRedirect = ">/dev/full"},
       1,
       "vellmora-craft: standard output: No space left on device"},
      {"SetWithStdoutFull",
       {"set", craft, "Roll=1"},
       {.stdoutRedirect = ">/dev/full"},
       0,
       "the change was made, but its report could not be printed: standard output: No space left on device",
       "",
       true},
      // `vellmora-craft set ... | true`, with the reader surely gone first.
      {"SetIntoAClosedPipe",
       {"set", craft, "Roll=1"},
       {.closedPipe = true},
       0,
       "the change was made, but its report could not be printed: standard output: Broken pipe",
       "",
       true},
      {"ListIntoAClosedPipe", {"list"}, {.closedPipe = true}, 1, "vellmora-craft: standard output: Broken pipe"},
      {"HelpWithStdoutFull",
       {"--help"},
       {.stdoutRedirect = ">/dev/full"},
       1,
       "vellmora-craft: standard output: No space left on device"},
      {"RevertOfAnUnchangedCraftWithStdoutFull",
       {"revert", craft},
       {.stdoutRedirect = ">/dev/full"},
       1,
       "vellmora-craft: standard output: No space left on device",
       "",
       false,
       BackUp},
#endif
  };
}

class CliOutput : public CliTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(CliOutput, NeverWritesTextIntoFilesAndTellsWhatWasDone) {
  const OutputCase& c = GetParam();
  if (c.prepare) c.prepare(folder());
  const auto before = test::SnapshotFolder(folder());
  const Bytes original = test::ReadFileBytes(gameFile());

  // A copy, because the parameter is const and the working folder is known only once the fixture
  // has made it.
  RunOptions run = c.run;
  if (c.inGameFolder) run.workingDir = folder();
#ifndef _WIN32
  // An ignored signal stays ignored across exec: the tool must do it itself.
  if (run.closedPipe) std::signal(SIGPIPE, SIG_DFL);
#endif
  const Outcome result = Run(c.args, run);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  // Searching for an empty string would succeed in any text, so silence needs an exact comparison
  // of its own.
  if (c.err.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  // Looks for a raw escape byte in both streams for every row, not only those with the hostile
  // name.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
  if (c.setsRoll) {
    Bytes expected = original;
    // Roll is a single byte, at the craft's offset plus the field's offset within the block. The
    // rest of the expected file is the original, so a stray write anywhere else fails the
    // comparison.
    expected.at(static_cast<std::size_t>(DemoAt(0).offset + FieldInfoOf(Field::Roll).offset)) = 1;
    // If the demo craft already had Roll 1, the set would change nothing and the comparison below
    // would prove nothing.
    ASSERT_NE(DemoAt(0).raw.get(Field::Roll), 1);
    EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
    EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), original);
  } else {
    EXPECT_EQ(test::SnapshotFolder(folder()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliOutput, ::testing::ValuesIn(OutputCases()),
                         [](const ::testing::TestParamInfo<OutputCase>& test) { return test.param.name; });

}  // namespace
}  // namespace vellmora
