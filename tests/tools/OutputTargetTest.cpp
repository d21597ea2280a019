// Runs the built vellmora-craft with its output aimed at the game folder's own
// files, as a shell's redirections and a mistyped -o aim it: the game file,
// its backup and the catalogue keep their bytes, and the tool says so where it
// can be read.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using Mode = test::Redirect::Mode;
using Outcome = test::ProcessOutcome;

[[nodiscard]] std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

[[nodiscard]] std::string FirstCraft() { return std::to_string(BuildDemoGame().crafts.front().position); }

// `copy_file` without options throws when the target exists, so this can run once per folder, and
// only while no backup is there.
void BackUp(const fs::path& folder) { fs::copy_file(GameFilePath(folder), BackupPath(GameFilePath(folder))); }

// Where the tool's refusal is to be read.
enum class SaidOn { Error, Output, Nowhere };

// Standard output and/or error aimed at one of the game folder's files.
struct StreamCase {
  std::string name;
  std::vector<std::string> args;
  // A function, not a path: the cases are built when the tests are registered, before a fixture
  // has made the folder the path lies in.
  std::function<fs::path(const fs::path& folder)> target;
  // `Truncate` also changes what the test expects, since opening the file already empties or
  // creates it.
  Mode mode;
  bool out;  // standard output goes there
  bool err;  // standard error goes there
  SaidOn said;
  // Left empty with `SaidOn::Nowhere`, where no text is searched.
  std::string says;  // part of the refusal
  // Runs before the folder's snapshot is taken, so the files it makes count as the state to be
  // kept. Left empty when the demo game alone is enough.
  std::function<void(const fs::path& folder)> prepare = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

fs::path TheGameFile(const fs::path& folder) { return GameFilePath(folder); }
fs::path TheBackup(const fs::path& folder) { return BackupPath(GameFilePath(folder)); }
fs::path TheCatalogue(const fs::path& folder) { return CataloguePath(folder); }
// `+=` joins the suffix to the file name itself, where `/=` would make a path inside it: a backup
// `X.bak` gives `X.bak.0123456789abcdef.tmp` beside it.
fs::path ATemporary(const fs::path& folder) {
  fs::path name = TheBackup(folder);
  name += ".0123456789abcdef.tmp";
  return name;
}
fs::path TheRecord(const fs::path& folder) { return StackRecordPath(GameFilePath(folder)); }
fs::path TheRecordsTemporary(const fs::path& folder) { return StackRecordTemporary(GameFilePath(folder)); }
// The stamp is fixed, so `prepare` and `target` arrive at the same name in separate calls.
fs::path ADatedBackup(const fs::path& folder) { return DatedBackupPath(GameFilePath(folder), "20261226T003431Z"); }
fs::path AReplacedGame(const fs::path& folder) { return ReplacedGamePath(GameFilePath(folder), "20261226T003431Z"); }
// Some bytes at `target`'s name, so the shell opens a file that is there.
std::function<void(const fs::path&)> Holding(fs::path (*target)(const fs::path&)) {
  // The function pointer is captured and asked for its path when the case runs. As the bytes are
  // in place before the snapshot, even one byte appended to or written over them shows as a
  // difference.
  return [target](const fs::path& folder) { test::WriteFileBytes(target(folder), Bytes{'{', '}', '\n'}); };
}

// Between them the cases pair the folder's own names with the three ways of opening a file.
// `ReadWrite` and `Append` leave the old content for the tool to spoil; with `Truncate` the
// content is gone before the tool starts, so those cases check what it says about that and that
// the file stays empty.
std::vector<StreamCase> StreamCases() {
  const std::string craft = FirstCraft();
  return {
      {"ListOverTheGameFilesHeader",
       {"list"},
       TheGameFile,
       Mode::ReadWrite,
       true,
       false,
       SaidOn::Error,
       "standard output leads to the game file"},
      {"SetAppendedToTheGameFile",
       {"set", craft, "Pitch=9"},
       TheGameFile,
       Mode::Append,
       true,
       false,
       SaidOn::Error,
       "nothing was done"},
      {"ExportWithoutOutputIntoTheGameFile",
       {"export"},
       TheGameFile,
       Mode::Append,
       true,
       false,
       SaidOn::Error,
       "standard output leads to the game file"},
      {"ExportToStandardOutputIntoTheGameFile",
       {"export", "-o", "-"},
       TheGameFile,
       Mode::ReadWrite,
       true,
       false,
       SaidOn::Error,
       "standard output leads to the game file"},
      {"HelpIntoTheGameFile",
       {"--help"},
       TheGameFile,
       Mode::ReadWrite,
       true,
       false,
       SaidOn::Error,
       "standard output leads to the game file"},
      {"ErrorsIntoTheGameFile",
       {"show", "99"},
       TheGameFile,
       Mode::Append,
       false,
       true,
       SaidOn::Output,
       "standard error leads to the game file"},
      {"BothIntoTheGameFile", {"set", craft, "Pitch=9"}, TheGameFile, Mode::ReadWrite, true, true, SaidOn::Nowhere, ""},
      {"ListAppendedToTheBackup",
       {"list"},
       TheBackup,
       Mode::Append,
       true,
       false,
       SaidOn::Error,
       "standard output leads to the game file's backup",
       BackUp},
      {"DiffOverTheBackup",
       {"diff"},
       TheBackup,
       Mode::ReadWrite,
       true,
       false,
       SaidOn::Error,
       "standard output leads to the game file's backup",
       BackUp},
      {"ShowIntoANewFileAtTheBackupsName",
       {"show", craft},
       TheBackup,
       Mode::Truncate,
       true,
       false,
       SaidOn::Error,
       "is empty now"},
      {"ListIntoATemporary",
       {"list"},
       ATemporary,
       Mode::Truncate,
       true,
       false,
       SaidOn::Error,
       "a temporary copy of the game file"},
      {"ListOverTheCatalogue",
       {"list"},
       TheCatalogue,
       Mode::ReadWrite,
       true,
       false,
       SaidOn::Error,
       "standard output leads to the catalogue"},
      {"ListIntoTheGameFileEmptiedByTheShell",
       {"list"},
       TheGameFile,
       Mode::Truncate,
       true,
       false,
       SaidOn::Error,
       "The shell emptied the game file when it opened it for the output; vellmora-craft restore puts the "
       "original back from",
       BackUp},
      {"ListIntoTheGameFileEmptiedWithNoBackup",
       {"list"},
       TheGameFile,
       Mode::Truncate,
       true,
       false,
       SaidOn::Error,
       "and there is no backup"},
      {"ModsAppendedToTheRecord",
       {"mods"},
       TheRecord,
       Mode::Append,
       true,
       false,
       SaidOn::Error,
       "standard output leads to the mod stack record",
       Holding(TheRecord)},
      {"ApplyErrorsAppendedToTheRecord",
       {"apply", "missing.json"},
       TheRecord,
       Mode::Append,
       false,
       true,
       SaidOn::Output,
       "standard error leads to the mod stack record",
       Holding(TheRecord)},
      {"ListIntoTheRecordsTemporary",
       {"list"},
       TheRecordsTemporary,
       Mode::Truncate,
       true,
       false,
       SaidOn::Error,
       "the mod stack record's temporary"},
      {"ListOverADatedBackup",
       {"list"},
       ADatedBackup,
       Mode::ReadWrite,
       true,
       false,
       SaidOn::Error,
       "an older version's original",
       Holding(ADatedBackup)},
      {"ListAppendedToAReplacedGameFile",
       {"list"},
       AReplacedGame,
       Mode::Append,
       true,
       false,
       SaidOn::Error,
       "the game file a forced restore kept",
       Holding(AReplacedGame)},
  };
}

// Each test gets a demo game of its own. The usual path is to snapshot a folder, call `Run`, and
// compare the folder with the snapshot, adjusted for the changes that are allowed.
class OutputTarget : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a half-written
  // game folder.
  void SetUp() override { ASSERT_TRUE(WriteDemoGame(OsFileSystem(), game_.path()).ok()); }

  [[nodiscard]] const fs::path& folder() const { return game_.path(); }

  // Puts the program and the folder ahead of the case's arguments: `{"list"}` becomes the tool's
  // absolute path, `--dir`, the folder, `list`. `args` is taken by value because it is changed
  // here.
  Outcome Run(std::vector<std::string> args, const test::Redirects& redirects = {}) {
    args.insert(args.begin(), {fs::absolute(VELLMORA_CRAFT_BIN).string(), "--dir", Utf8(folder())});
    Outcome outcome = test::RunProcess(args, {}, {}, redirects);
    // `EXPECT`, since an `ASSERT` cannot be used in a function that returns a value.
    EXPECT_TRUE(outcome.started) << "OS error " << outcome.startError;
    return outcome;
  }

  test::TempDir game_;
  // Apart from the game folder, so files a test makes here do not appear in a snapshot of the
  // game.
  test::TempDir scratch_;
};

// Adds the parameter to `OutputTarget` through `WithParamInterface`; `TestWithParam` would bring
// in a second `Test` base.
class StreamAtOwnFile : public OutputTarget, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamAtOwnFile, RefusesBeforePrintingAndChangesNothing) {
  const StreamCase& c = GetParam();
  // Has to come before the snapshot below, or the prepared file would count as a change made by
  // the tool.
  if (c.prepare) c.prepare(folder());
  const fs::path target = c.target(folder());
  // With `Truncate` the entry is then set to no bytes, or added if it was missing.
  // `ShowIntoANewFileAtTheBackupsName` starts without a backup, so its expected folder has one
  // empty file more than the snapshot.
  auto expected = test::SnapshotFolder(folder());
  // What the shell itself does to the file before the tool starts.
  if (c.mode == Mode::Truncate) expected[fs::relative(target, folder())] = {};

  // A stream that is not aimed at the file stays captured in the outcome, which is where the
  // refusal is read.
  test::Redirects redirects;
  if (c.out) redirects.out = {target, c.mode};
  if (c.err) redirects.err = {target, c.mode};
  const Outcome result = Run(c.args, redirects);
  // The same status is wanted for `--help` and `list` as for `set`: the refusal comes ahead of
  // whatever the command would have returned.
  EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  // With `SaidOn::Nowhere` this picks `out`, but the text is then not looked at.
  const std::string& said = c.said == SaidOn::Error ? result.err : result.out;
  if (c.said != SaidOn::Nowhere) {
    EXPECT_NE(said.find("vellmora-craft: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // The message has to name the file itself, not just its kind.
    EXPECT_NE(said.find(Utf8(target.filename())), std::string::npos) << said;
  }
  // The whole folder is compared, so a stray temporary or a new record fails the test as much as a
  // changed game file.
  EXPECT_EQ(test::SnapshotFolder(folder()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cli, StreamAtOwnFile, ::testing::ValuesIn(StreamCases()),
                         [](const ::testing::TestParamInfo<StreamCase>& test) { return test.param.name; });

// The counterpart of the refusals: a name in the game folder that is none of its own files may
// take the output.
TEST_F(OutputTarget, ExportToStandardOutputIntoANewFileOfTheGameFolderWorks) {
  const fs::path mod = folder() / "new.json";
  // The first redirect is standard output; the empty second one leaves standard error captured for
  // the failure message.
  const Outcome result = Run({"export", "-o", "-"}, {{mod, Mode::Truncate}, {}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(test::ReadText(mod).find("\"format\": \"vellmora-craft-mod\""), std::string::npos);
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(folder())), BuildDemoGame().gameFile);
}

// A run of export --force that was killed left FILE.new (and one of a fresh
// name): the next run replaces the file all the same, and leaves them alone.
TEST_F(OutputTarget, ExportWithForceNeitherStopsAtNorRemovesAKilledRunsFile) {
  const fs::path mod = scratch_.path() / "mod.json";
  for (const char* name : {"mod.json", "mod.json.new", "mod.json.0123456789abcdef.new"})
    test::WriteFileBytes(scratch_.path() / name, Bytes{'o', 'l', 'd'});
  // One entry is replaced further down with what the run wrote. The two `.new` files must still
  // hold `old`, and a leftover temporary would be an extra entry.
  auto expected = test::SnapshotFolder(scratch_.path());
  const Outcome result = Run({"export", "--force", "-o", Utf8(mod)});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(test::ReadText(mod).find("\"format\": \"vellmora-craft-mod\""), std::string::npos);
  // Read back from the disk because the exact export is not known here; the line above has checked
  // that it is a mod file.
  expected[fs::path("mod.json")] = test::ReadFileBytes(mod);
  EXPECT_EQ(test::SnapshotFolder(scratch_.path()), expected);
}

#ifndef _WIN32
// The game folder bind-mounted at another path, in a mount namespace of the
// tool's own (unshare), so the test needs no rights over the real mounts.
TEST_F(OutputTarget, ExportThroughABindMountNeverWritesAtTheGameFilesNames) {
  const fs::path mount = scratch_.path() / "mount";
  fs::create_directory(mount);
  // `$1` is the game folder and `$2` the mount point; after `shift 2`, `"$@"` is the command to
  // run. The `sh` passed after the script fills `$0`. `exec` replaces the shell, so the exit
  // status is the command's own.
  const std::string shell = "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"";
  // Tries the mount with `true` as the command. Where user or mount namespaces are not allowed
  // this fails, and the test is skipped instead of blaming the tool.
  const Outcome probe =
      test::RunProcess({"unshare", "-rm", "sh", "-c", shell, "sh", Utf8(folder()), Utf8(mount), "true"});
  if (probe.exitCode != 0) GTEST_SKIP() << "no mount namespace here: " << probe.err;
  const auto before = test::SnapshotFolder(folder());
  // The backup's name has no file yet, so it cannot be recognised by comparing existing files, and
  // the mounted path does not match by its text either.
  for (const char* name : {"z_vlm__.exe.bak", "z_vlm__.exe", "data/Ship.dat"}) {
    // `--dir` gives the folder's real path and `-o` the mounted one, so the tool meets one folder
    // under two names.
    const Outcome result = test::RunProcess({"unshare", "-rm", "sh", "-c", shell, "sh", Utf8(folder()), Utf8(mount),
                                             fs::absolute(VELLMORA_CRAFT_BIN).string(), "--dir", Utf8(folder()),
                                             "export", "--force", "-o", Utf8(mount / name)});
    EXPECT_EQ(result.exitCode, 1) << name << ": " << result.err;
    EXPECT_NE(result.err.find("export never"), std::string::npos) << result.err;
  }
  // The mount ended with each child's namespace; the real folder is compared here, where a write
  // through the mount would have landed.
  EXPECT_EQ(test::SnapshotFolder(folder()), before);
}
#endif

}  // namespace
}  // namespace vellmora
