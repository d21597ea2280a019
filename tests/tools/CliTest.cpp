// Runs the built vellmora-craft over demo game folders, as a script would.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/AnsiText.h"
#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

#ifndef _WIN32
#include <unistd.h>

#include <csignal>
#endif

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Outcome = test::ProcessOutcome;

struct RunOptions {
  fs::path workingDir = {};  // empty: the test's own
  // POSIX only. Through setpriv when the test runs as root, whom file modes do not stop.
  bool asAnotherUser = false;
  // POSIX only. A file size limit (ulimit -f, in 512-byte blocks) that makes
  // writes past it fail as on a full disk; 0: none.
  int fileSizeBlocks = 0;
  // POSIX only. A shell redirection of standard output, such as ">&-"; empty: a pipe.
  std::string stdoutRedirect = {};
  // POSIX only. Standard output a pipe whose reader has gone (a FIFO whose
  // only reader closed before the tool starts), so a write gets EPIPE.
  bool closedPipe = false;
  // POSIX only. Ends the tool after this many seconds (a regression that
  // waits on a FIFO then fails instead of hanging); 0: never.
  int timeoutSeconds = 0;
  fs::path stdinFile = {};  // empty: no input
};

// A path as the command line carries it: UTF-8, which on Windows goes in
// through the wide command line.
[[nodiscard]] std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

[[nodiscard]] const DemoCraft& DemoAt(std::size_t index) { return BuildDemoGame().crafts.at(index); }
[[nodiscard]] std::string PositionOf(const DemoCraft& craft) { return std::to_string(craft.position); }

void ReplaceCatalogueEntry(const fs::path& folder, int position, CatalogueEntry entry) {
  CraftCatalogue catalogue = BuildDemoGame().catalogue;
  catalogue.setEntry(position, std::move(entry));
  test::WriteFileBytes(CataloguePath(folder), catalogue.serialize());
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteDemoGame(OsFileSystem(), game_.path()).ok()); }

  [[nodiscard]] const fs::path& folder() const { return game_.path(); }
  [[nodiscard]] fs::path gameFile() const { return GameFilePath(folder()); }

  // Runs the tool on the demo folder (`--dir` first unless `options` sets a working folder).
  Outcome Run(std::vector<std::string> args, const RunOptions& options = {}) {
    if (options.workingDir.empty()) args.insert(args.begin(), {"--dir", Utf8(folder())});
    std::vector<std::string> command = PosixWrappers(options);
    command.push_back(fs::absolute(VELLMORA_CRAFT_BIN).string());
    command.insert(command.end(), args.begin(), args.end());
    Outcome outcome = test::RunProcess(command, options.workingDir, options.stdinFile);
    EXPECT_TRUE(outcome.started) << "cannot start " << command.front() << " (OS error " << outcome.startError << ")";
    return outcome;
  }

  test::TempDir game_;
  test::TempDir scratch_;

 private:
  // The programs that set up the tool's process before it starts.
  static std::vector<std::string> PosixWrappers([[maybe_unused]] const RunOptions& options) {
    std::vector<std::string> wrappers;
#ifndef _WIN32
    if (options.timeoutSeconds > 0) wrappers = {"timeout", std::to_string(options.timeoutSeconds)};
    if (options.asAnotherUser && geteuid() == 0)
      wrappers.insert(wrappers.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    // The tool ignores SIGXFSZ itself, so a write past the limit fails with
    // EFBIG instead of ending it.
    if (options.fileSizeBlocks > 0)
      wrappers.insert(wrappers.end(), {"sh", "-c", "ulimit -f \"$1\"; shift; exec \"$@\"", "sh",
                                       std::to_string(options.fileSizeBlocks)});
    if (!options.stdoutRedirect.empty())
      wrappers.insert(wrappers.end(), {"sh", "-c", "exec \"$@\" " + options.stdoutRedirect, "sh"});
    if (options.closedPipe)
      wrappers.insert(wrappers.end(), {"sh", "-c",
                                       "f=$(mktemp -u) && mkfifo \"$f\" && exec 3<>\"$f\" 4>\"$f\" 3<&- && rm \"$f\" && "
                                       "exec \"$@\" >&4 4>&-",
                                       "sh"});
#endif
    return wrappers;
  }
};

TEST_F(CliTest, ListGivesEveryPositionWithItsStateFromTheCurrentFolder) {
  const DemoCraft& renamed = DemoAt(1);
  const DemoCraft& missing = DemoAt(2);
  CraftCatalogue catalogue = BuildDemoGame().catalogue;
  catalogue.setEntry(renamed.position, {"Caf\xE9 Runner", catalogue.key(renamed.position)});
  catalogue.setEntry(missing.position, {catalogue.name(missing.position), "NOKEY"});
  test::WriteFileBytes(CataloguePath(folder()), catalogue.serialize());

  RunOptions inFolder;
  inFolder.workingDir = folder();
  const Outcome result = Run({"list", "--json"}, inFolder);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json document = json::parse(result.out);
  EXPECT_EQ(document.at("format"), "vellmora-craft-list");
  EXPECT_EQ(document.at("version"), 1);
  const json& list = document.at("entries");
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), std::size_t{kCatalogueEntries});
  std::map<int, RecordOffset> offsets;
  for (const DemoCraft& craft : BuildDemoGame().crafts) offsets[craft.position] = craft.offset;
  for (int position = 0; position < kCatalogueEntries; ++position) {
    SCOPED_TRACE(position);
    const json& item = list[static_cast<std::size_t>(position)];
    EXPECT_EQ(item.at("position"), position);
    EXPECT_EQ(item.at("name"), AnsiToUtf8(catalogue.name(position)));
    EXPECT_EQ(item.at("key"), AnsiToUtf8(catalogue.key(position)));
    const std::string expected = isNonCraft(position)           ? "non-craft"
                                 : position == missing.position ? "not-found"
                                                                : "found";
    EXPECT_EQ(item.at("state"), expected);
    EXPECT_EQ(item.contains("offset"), expected == "found");
    if (expected == "found") {
      EXPECT_EQ(item.at("offset"), offsets.at(position));
    }
    EXPECT_EQ(item.size(), expected == "found" ? 5u : 4u);
  }
  EXPECT_EQ(list[static_cast<std::size_t>(renamed.position)].at("name"), "Caf\u00e9 Runner");

  const Outcome text = Run({"list"}, inFolder);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), kCatalogueEntries);
  EXPECT_NE(text.out.find("found at " + std::to_string(renamed.offset)), std::string::npos);
  EXPECT_NE(text.out.find("not found"), std::string::npos);
}

TEST_F(CliTest, ShowGivesTheFieldsInDisplayAndRawUnits) {
  const DemoCraft& craft = DemoAt(0);
  const Outcome result = Run({"show", PositionOf(craft), "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json document = json::parse(result.out);
  EXPECT_EQ(document.at("format"), "vellmora-craft-show");
  EXPECT_EQ(document.at("version"), 1);
  const json& shown = document.at("craft");
  std::set<std::string> keys;
  for (const auto& item : shown.items()) keys.insert(item.key());
  EXPECT_EQ(keys, (std::set<std::string>{"position", "name", "key", "offset", "fields", "totalMissiles"}));
  EXPECT_EQ(shown.at("position"), craft.position);
  EXPECT_EQ(shown.at("name"), BuildDemoGame().catalogue.name(craft.position));
  EXPECT_EQ(shown.at("key"), BuildDemoGame().catalogue.key(craft.position));
  EXPECT_EQ(shown.at("offset"), craft.offset);
  const CraftAttributes display = ToDisplayUnits(craft.raw);
  ASSERT_EQ(shown.at("fields").size(), kFields.size());
  for (const FieldInfo& info : kFields) {
    const json& field = shown.at("fields").at(std::string(info.name));
    EXPECT_EQ(field, (json{{"display", display.get(info.field)}, {"raw", craft.raw.get(info.field)}}))
        << info.name;
  }
  EXPECT_EQ(shown.at("totalMissiles"), craft.raw.get(Field::MissileCapacity) * craft.raw.get(Field::MissileMultiplier));

  const Outcome text = Run({"show", PositionOf(craft)});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("Offset: " + std::to_string(craft.offset)), std::string::npos);
  EXPECT_TRUE(std::regex_search(text.out, std::regex("Pitch +" + std::to_string(craft.raw.get(Field::Pitch)) + " +" +
                                                     std::to_string(craft.raw.get(Field::Pitch)) + "\n")));
}

TEST_F(CliTest, SetWritesExactlyTheNamedFieldsAndKeepsTheRestsBytes) {
  const DemoCraft& craft = DemoAt(0);
  // An unedited field that a write re-deriving it from its display value would change.
  ASSERT_NE(craft.raw.get(Field::ShieldRating) % 50, 0);
  ASSERT_EQ(craft.raw.get(Field::Hyperdrive), 1);
  const Bytes original = test::ReadFileBytes(gameFile());

  const Outcome result =
      Run({"set", PositionOf(craft), "SpeedRating=48", "Hyperdrive=0", "Laser1=7", "Power=32767"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  Bytes expected = original;
  const auto at = [&](int fieldOffset) -> std::uint8_t& {
    return expected.at(static_cast<std::size_t>(craft.offset + fieldOffset));
  };
  at(17) = 0;                    // Hyperdrive
  at(26) = 0xFF, at(27) = 0x7F;  // Power 32767
  at(29) = 108, at(30) = 0;      // SpeedRating 48 x 2.25
  at(56) = 7;                    // Laser1
  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), original);
  EXPECT_TRUE(std::regex_search(result.out, std::regex("SpeedRating +48 +108\n"))) << result.out;
}

TEST_F(CliTest, DiffAfterSetListsTheChangedFieldsBeforeAndAfter) {
  const DemoCraft& first = DemoAt(0);
  const DemoCraft& second = DemoAt(5);
  const int laser = first.raw.get(Field::Laser1) + 1;
  const int pitch = second.raw.get(Field::Pitch) + 1;
  ASSERT_EQ(Run({"set", PositionOf(first), "Laser1=" + std::to_string(laser)}).exitCode, 0);
  ASSERT_EQ(Run({"set", PositionOf(second), "Pitch=" + std::to_string(pitch)}).exitCode, 0);

  const Outcome result = Run({"diff", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto change = [](int before, int after) {
    return json{{"before", {{"display", before}, {"raw", before}}},
                {"after", {{"display", after}, {"raw", after}}}};
  };
  const json document = json::parse(result.out);
  EXPECT_EQ(document.at("format"), "vellmora-craft-diff");
  EXPECT_EQ(document.at("version"), 1);
  const json& changes = document.at("craft");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].at("position"), first.position);
  EXPECT_EQ(changes[0].at("offset"), first.offset);
  EXPECT_EQ(changes[0].at("name"), BuildDemoGame().catalogue.name(first.position));
  EXPECT_EQ(changes[0].at("fields"), (json{{"Laser1", change(first.raw.get(Field::Laser1), laser)}}));
  EXPECT_EQ(changes[1].at("position"), second.position);
  EXPECT_EQ(changes[1].at("fields"), (json{{"Pitch", change(second.raw.get(Field::Pitch), pitch)}}));

  const Outcome text = Run({"diff"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::string before = std::to_string(second.raw.get(Field::Pitch));
  const std::string after = std::to_string(pitch);
  EXPECT_NE(text.out.find(before + " (raw " + before + ") -> " + after + " (raw " + after + ")"),
            std::string::npos)
      << text.out;
}

TEST_F(CliTest, RestorePutsTheBackupBackInPlace) {
  const Bytes original = test::ReadFileBytes(gameFile());
  ASSERT_EQ(Run({"set", PositionOf(DemoAt(0)), "Roll=1", "Pitch=2"}).exitCode, 0);
  // A second name for the same file sees the restore only if it happens in place.
  const fs::path link = scratch_ / "linked.exe";
  fs::create_hard_link(gameFile(), link);

  const Outcome result = Run({"restore"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ReadFileBytes(gameFile()), original);
  EXPECT_EQ(test::ReadFileBytes(link), original);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), original);
}

// Two sets started together on one folder: each writes its own field or is
// told another editor is writing, and the backup is the untouched original.
TEST_F(CliTest, TwoSetsAtOnceKeepBothChangesAndATrueBackup) {
  const DemoCraft& craft = DemoAt(0);
  const Bytes original = test::ReadFileBytes(gameFile());
  struct Edit {
    const char* field;
    int offset;
    int value;
  };
  const std::vector<Edit> edits = {{"Pitch", 40, (craft.raw.get(Field::Pitch) + 1) % 256}, {"Roll", 42, (craft.raw.get(Field::Roll) + 1) % 256}};
  constexpr int kRuns = 4;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    test::WriteFileBytes(gameFile(), original);
    fs::remove(BackupPath(gameFile()));
    std::vector<Outcome> outcomes(edits.size());
    std::vector<std::thread> started;
    for (std::size_t i = 0; i < edits.size(); ++i) {
      const std::string assignment = std::string(edits[i].field) + "=" + std::to_string(edits[i].value);
      started.emplace_back([&, i, assignment] { outcomes[i] = Run({"set", PositionOf(craft), assignment}); });
    }
    for (std::thread& thread : started) thread.join();

    Bytes expected = original;
    for (std::size_t i = 0; i < edits.size(); ++i) {
      if (outcomes[i].exitCode == 0) {
        expected.at(static_cast<std::size_t>(craft.offset + edits[i].offset)) = static_cast<std::uint8_t>(edits[i].value);
      } else {
        EXPECT_EQ(outcomes[i].exitCode, 1);
        EXPECT_NE(outcomes[i].err.find("another program (the editor, or another vellmora-craft) is writing"),
                  std::string::npos)
            << outcomes[i].err;
      }
    }
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), expected));
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), original));
    for (const auto& entry : fs::directory_iterator(folder()))
      EXPECT_FALSE(IsBackupTemporary(gameFile(), entry.path())) << entry.path();
  }
}

TEST_F(CliTest, HelpPrintsUsageForTheToolAndEachCommand) {
  const Outcome general = Run({"--help"});
  EXPECT_EQ(general.exitCode, 0);
  EXPECT_NE(general.out.find("Usage: vellmora-craft [--dir DIR | --find] COMMAND"), std::string::npos);
  EXPECT_NE(general.out.find("make-demo DIR"), std::string::npos);
  const Outcome set = Run({"set", "--help"});
  EXPECT_EQ(set.exitCode, 0);
  EXPECT_NE(set.out.find("set POSITION FIELD=VALUE..."), std::string::npos);
  EXPECT_NE(set.out.find("Power               0 to 32767"), std::string::npos);
  EXPECT_EQ(general.err + set.err, "");
}

// The help counts the table's fields in words; with a field added to kFields
// these read "fifteen".
TEST_F(CliTest, HelpCountsTheFieldsOfTheTable) {
  const Outcome show = Run({"show", "--help"});
  EXPECT_NE(show.out.find("Shows name, key, offset, the fourteen fields and the total missiles."),
            std::string::npos)
      << show.out;
  const Outcome revert = Run({"revert", "--help"});
  EXPECT_NE(revert.out.find("Writes the fourteen fields of each named craft back"), std::string::npos) << revert.out;
  for (const Outcome* help : {&show, &revert}) EXPECT_EQ(help->out.find('{'), std::string::npos) << help->out;
}

TEST_F(CliTest, MakeDemoWritesTheDemoFolderAndNeverReplacesIt) {
  const fs::path target = scratch_ / "Vellmora Demo";  // a space, as in "Program Files"
  const Outcome made = Run({"make-demo", target.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(test::ReadFileBytes(CataloguePath(target)), BuildDemoGame().catalogue.serialize());
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(target)), BuildDemoGame().gameFile);

  test::WriteFileBytes(GameFilePath(target), Bytes{1, 2, 3});
  const Outcome again = Run({"make-demo", target.string()});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(target)), (Bytes{1, 2, 3}));
}

TEST_F(CliTest, WindowsHelpSwitchPrintsTheSameHelp) {
  EXPECT_EQ(Run({"/?"}).out, Run({"--help"}).out);
  const Outcome set = Run({"set", "/?"});
  EXPECT_EQ(set.exitCode, 0);
  EXPECT_EQ(set.out, Run({"set", "--help"}).out);
}

// Folder and file names with letters of no single ANSI code page, and
// spaces, through every argument that names a file.
TEST_F(CliTest, NamesOutsideTheAnsiCodePageReachTheFilesWhole) {
  const fs::path fleet = scratch_ / fs::path(u8"Спіле Флот 日本");
  const fs::path other = scratch_ / fs::path(u8"Ὅμηρος ゲーム");
  const fs::path mod = scratch_ / fs::path(u8"мод 日本.json");
  const DemoCraft& craft = DemoAt(0);
  const std::string value = "Laser1=" + std::to_string(craft.raw.get(Field::Laser1) % 6 + 1);
  struct Step {
    std::vector<std::string> args;
    std::string printed;  // part of standard output
  };
  const Step steps[] = {
      {{"make-demo", Utf8(fleet)}, Utf8(GameFilePath(fleet))},
      {{"make-demo", Utf8(other)}, Utf8(CataloguePath(other))},
      {{"--dir", Utf8(fleet), "list"}, AnsiToUtf8(BuildDemoGame().catalogue.name(craft.position))},
      {{"--dir", Utf8(fleet), "set", PositionOf(craft), value}, ""},
      {{"--dir", Utf8(fleet), "export", "--changed", "-o", Utf8(mod)}, Utf8(mod)},
      {{"--dir", Utf8(other), "apply", Utf8(mod)}, ""},
  };
  for (const Step& step : steps) {
    const Outcome done = test::RunProcess([&] {
      std::vector<std::string> command{fs::absolute(VELLMORA_CRAFT_BIN).string()};
      command.insert(command.end(), step.args.begin(), step.args.end());
      return command;
    }());
    ASSERT_EQ(done.exitCode, 0) << step.args.front() << " " << step.args.back() << ": " << done.err;
    EXPECT_NE(done.out.find(step.printed), std::string::npos) << done.out;
  }
  EXPECT_TRUE(fs::exists(mod));
  // The mod made in one folder, applied in the other: the two game files are the same again.
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(other)), test::ReadFileBytes(GameFilePath(fleet)));
  EXPECT_NE(test::ReadFileBytes(GameFilePath(other)), BuildDemoGame().gameFile);
}

struct Refusal {
  std::string name;
  std::vector<std::string> args;
  int exitCode;
  std::string message;  // part of the one line on stderr
  std::function<void(const fs::path& folder)> prepare = {};
  std::string reason = {};  // a later part of that line: the reason, after the file it names
  RunOptions run = {};
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

#ifndef _WIN32
// The game folder as another user meets it: its folders can be entered but
// not changed, the catalogue can be read, and the game file is writable or not.
void ShareWithAnotherUser(const fs::path& folder, bool gameFileWritable) {
  using fs::perms;
  const perms enter = perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                      perms::others_read | perms::others_exec;
  const perms read = perms::owner_read | perms::group_read | perms::others_read;
  const perms write = perms::owner_write | perms::group_write | perms::others_write;
  fs::permissions(CataloguePath(folder), read);
  fs::permissions(GameFilePath(folder), gameFileWritable ? read | write : read);
  for (const fs::path& path : {CataloguePath(folder).parent_path(), folder}) fs::permissions(path, enter);
}

// A backup of the untouched game file, as the first write would leave it.
void BackUp(const fs::path& folder) { fs::copy_file(GameFilePath(folder), BackupPath(GameFilePath(folder))); }

constexpr const char* kNoAccess = "Permission denied";
// Well below the game file's size and the offset of every craft block.
constexpr int kSmallDisk = 128;
#endif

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
         ReplaceCatalogueEntry(folder, DemoAt(0).position, {"Ghost", "NOKEY"});
       }},
      {"EmptyKey",
       {"set", craft, "Roll=1"},
       1,
       "has an empty key",
       [](const fs::path& folder) {
         ReplaceCatalogueEntry(folder, DemoAt(0).position, {"Ghost", ""});
       }},
      {"BlockPastEndOfFile",
       {"set", PositionOf(last), "Roll=1"},
       1,
       "past the end of the file",
       [](const fs::path& folder) {
         fs::resize_file(GameFilePath(folder),
                         static_cast<std::uintmax_t>(BuildDemoGame().crafts.back().offset) + 100);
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
       "z_vlm__.exe.bak: holds 100 bytes and ends before the key of craft",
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
       "z_vlm__.exe.bak: differs from the game file at offset 100, outside the craft fields",
       [](const fs::path& folder) {
         Bytes other = test::ReadFileBytes(GameFilePath(folder));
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
         fs::copy_file(GameFilePath(folder), BackupPath(GameFilePath(folder)));
         Bytes changed = test::ReadFileBytes(GameFilePath(folder));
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

class CliRefusal : public CliTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CliRefusal, WritesNothingAndNamesTheProblemInOneLine) {
  const Refusal& refusal = GetParam();
  if (refusal.prepare) refusal.prepare(folder());
  const auto before = test::SnapshotFolder(folder());

  const Outcome result = Run(refusal.args, refusal.run);
  EXPECT_EQ(result.exitCode, refusal.exitCode);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  const std::size_t named = result.err.find(refusal.message);
  EXPECT_NE(named, std::string::npos) << result.err;
  EXPECT_NE(result.err.find(refusal.reason, named), std::string::npos) << result.err;
  EXPECT_EQ(test::SnapshotFolder(folder()), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliRefusal, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& test) { return test.param.name; });

// What the tool prints never reaches a file, and control bytes never reach
// the terminal raw; a change that was made is reported with exit status 0
// even when the report itself is lost.
struct OutputCase {
  std::string name;
  std::vector<std::string> args;
  RunOptions run;
  int exitCode;
  std::string err;       // part of stderr; empty: stderr stays empty
  std::string out = {};  // part of stdout
  bool setsRoll = false;  // the game file gets craft 0's Roll=1; otherwise nothing changes
  std::function<void(const fs::path& folder)> prepare = {};
  bool inGameFolder = false;  // run there, so `args` name their own --dir
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

constexpr char kHostileName[] = "Evil\x1b]0;owned\x07Ship\x1b[31m";
constexpr char kHostileNameShown[] = "Evil\\x1b]0;owned\\x07Ship\\x1b[31m";

void NameFirstCraftHostile(const fs::path& folder, const std::string& key) {
  ReplaceCatalogueEntry(folder, DemoAt(0).position, {kHostileName, key});
}

std::vector<OutputCase> OutputCases() {
  const std::string craft = PositionOf(DemoAt(0));
  return {
      {"ControlBytesInAListedName", {"list"}, {}, 0, "", kHostileNameShown, false,
       [](const fs::path& folder) { NameFirstCraftHostile(folder, BuildDemoGame().catalogue.key(DemoAt(0).position)); }},
      {"ControlBytesInAnErrorMessage", {"show", craft}, {}, 1, kHostileNameShown, "", false,
       [](const fs::path& folder) { NameFirstCraftHostile(folder, "NOKEY"); }},
      {"NewlineInAPath", {"--dir", "no\nsuch", "show", craft}, {}, 1, "no\\x0asuch", "", false, {}, true},
#ifndef _WIN32
      // Windows hands a child no closed or full standard output.
      {"ListWithStdoutClosed", {"list"}, {.stdoutRedirect = ">&-"}, 0, ""},
      {"DiffWithStdoutClosed", {"diff"}, {.stdoutRedirect = ">&-"}, 0, "", "", false, BackUp},
      {"SetWithStdoutClosed", {"set", craft, "Roll=1"}, {.stdoutRedirect = ">&-"}, 0, "", "", true},
      {"ListWithStdoutFull", {"list"}, {.stdoutRedirect = ">/dev/full"}, 1,
       "vellmora-craft: standard output: No space left on device"},
      {"SetWithStdoutFull", {"set", craft, "Roll=1"}, {.stdoutRedirect = ">/dev/full"}, 0,
       "the change was made, but its report could not be printed: standard output: No space left on device", "",
       true},
      // `vellmora-craft set ... | true`, with the reader surely gone first.
      {"SetIntoAClosedPipe", {"set", craft, "Roll=1"}, {.closedPipe = true}, 0,
       "the change was made, but its report could not be printed: standard output: Broken pipe", "", true},
      {"ListIntoAClosedPipe", {"list"}, {.closedPipe = true}, 1, "vellmora-craft: standard output: Broken pipe"},
      {"HelpWithStdoutFull", {"--help"}, {.stdoutRedirect = ">/dev/full"}, 1,
       "vellmora-craft: standard output: No space left on device"},
      {"RevertOfAnUnchangedCraftWithStdoutFull", {"revert", craft}, {.stdoutRedirect = ">/dev/full"}, 1,
       "vellmora-craft: standard output: No space left on device", "", false, BackUp},
#endif
  };
}

class CliOutput : public CliTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(CliOutput, NeverWritesTextIntoFilesAndTellsWhatWasDone) {
  const OutputCase& c = GetParam();
  if (c.prepare) c.prepare(folder());
  const auto before = test::SnapshotFolder(folder());
  const Bytes original = test::ReadFileBytes(gameFile());

  RunOptions run = c.run;
  if (c.inGameFolder) run.workingDir = folder();
#ifndef _WIN32
  // An ignored signal stays ignored across exec: the tool must do it itself.
  if (run.closedPipe) std::signal(SIGPIPE, SIG_DFL);
#endif
  const Outcome result = Run(c.args, run);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  if (c.err.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
  if (c.setsRoll) {
    Bytes expected = original;
    expected.at(static_cast<std::size_t>(DemoAt(0).offset + fieldInfo(Field::Roll).offset)) = 1;
    ASSERT_NE(DemoAt(0).raw.get(Field::Roll), 1);
    EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
    EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), original);
  } else {
    EXPECT_EQ(test::SnapshotFolder(folder()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliOutput, ::testing::ValuesIn(OutputCases()),
                         [](const ::testing::TestParamInfo<OutputCase>& test) { return test.param.name; });

// The conventions scripts rely on: "--" ends the options, "-" is standard
// input or output, export asks before it replaces a file, and the exit
// statuses of diff --exit-code and of an apply refused for differing values.
enum class GameFileAfter { Unchanged, RollSet };

struct Convention {
  std::string name;
  std::vector<std::string> args;  // "@scratch" and "@game" stand for those paths
  int exitCode;
  std::string out;  // part of stdout
  std::string err;  // part of stderr; empty: stderr stays empty
  GameFileAfter after = GameFileAfter::Unchanged;
  std::function<void(const fs::path& folder, const fs::path& scratch)> prepare = {};
  std::string stdinFile = {};  // in the scratch folder
  // Checks on the scratch folder afterwards.
  std::function<void(const fs::path& scratch)> check = {};
};

void PrintTo(const Convention& c, std::ostream* out) { *out << c.name; }

// A mod file that sets craft 0's Roll to 1 over `before`.
void WriteRollMod(const fs::path& path, int before) {
  const DemoCraft& craft = DemoAt(0);
  const json mod = {{"format", "vellmora-craft-mod"},
                    {"version", 1},
                    {"craft",
                     {{{"position", craft.position},
                       {"key", BuildDemoGame().catalogue.key(craft.position)},
                       {"fields", {{"Roll", {{"raw", 1}, {"before", before}}}}}}}}};
  const std::string text = mod.dump(2);
  test::WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

void WriteRollModFiles(const fs::path& /*folder*/, const fs::path& scratch) {
  WriteRollMod(scratch / "roll.json", DemoAt(0).raw.get(Field::Roll));
  WriteRollMod(scratch / "-roll.json", DemoAt(0).raw.get(Field::Roll));
}

void WriteOldFile(const fs::path& /*folder*/, const fs::path& scratch) {
  test::WriteFileBytes(scratch / "old.json", Bytes{'o', 'l', 'd'});
}

void BackUpInto(const fs::path& folder, const fs::path& /*scratch*/) {
  fs::copy_file(GameFilePath(folder), BackupPath(GameFilePath(folder)));
}

// The backup of the original, and craft 0's Roll changed in the game file.
void ChangeRollAfterBackup(const fs::path& folder, const fs::path& scratch) {
  BackUpInto(folder, scratch);
  Bytes changed = test::ReadFileBytes(GameFilePath(folder));
  changed.at(static_cast<std::size_t>(DemoAt(0).offset + fieldInfo(Field::Roll).offset)) ^= 1;
  test::WriteFileBytes(GameFilePath(folder), changed);
}

std::vector<Convention> Conventions() {
  const std::string craft = PositionOf(DemoAt(0));
  const auto oldFileIs = [](Bytes expected) {
    return [=](const fs::path& scratch) { EXPECT_EQ(test::ReadFileBytes(scratch / "old.json"), expected); };
  };
  return {
      {"DoubleDashEndsTheOptions", {"apply", "--", "-roll.json"}, 0, "Applied 1 craft.", "", GameFileAfter::RollSet,
       WriteRollModFiles},
      {"AWordAfterDoubleDashIsAnOperand", {"apply", "--", "--dry-run"}, 1, "", "vellmora-craft: --dry-run: "},
      {"ApplyDashReadsStandardInput", {"apply", "-"}, 0, "Applied 1 craft.", "", GameFileAfter::RollSet,
       WriteRollModFiles, "roll.json"},
      {"ApplyDashNamesStandardInputInMessages", {"apply", "-"}, 1, "",
       "standard input: is not a mod file: not JSON at line 2, column 3", GameFileAfter::Unchanged,
       [](const fs::path&, const fs::path& scratch) { test::WriteFileBytes(scratch / "bad.json", Bytes{'{', '\n', ' ', ' ', ']'}); },
       "bad.json"},
      {"ExportDashWritesStandardOutput", {"export", craft, "-o", "-"}, 0, "\"format\": \"vellmora-craft-mod\"", "",
       GameFileAfter::Unchanged, {}, {}, [](const fs::path& scratch) { EXPECT_FALSE(fs::exists(scratch / "-")); }},
      {"ExportOntoAnExistingFileAsksForForce", {"export", craft, "-o", "@scratch/old.json"}, 1, "",
       "old.json: already exists; --force replaces it", GameFileAfter::Unchanged, WriteOldFile, {},
       oldFileIs(Bytes{'o', 'l', 'd'})},
      {"ExportWithForceReplacesTheFile", {"export", craft, "-o", "@scratch/old.json", "--force"}, 0, "Wrote 1 craft",
       "", GameFileAfter::Unchanged, WriteOldFile, {},
       [](const fs::path& scratch) {
         EXPECT_EQ(json::parse(test::ReadFileBytes(scratch / "old.json")).at("format"), "vellmora-craft-mod");
         EXPECT_FALSE(fs::exists(scratch / "old.json.new"));
       }},
      {"ExportWithForceNeverReplacesTheGameFile", {"export", "-o", "@game", "--force"}, 1, "",
       "z_vlm__.exe: is a name the game file, its backup or their temporary copies use"},
      {"ExportWithForceNeverReplacesTheGameFileUnderAnotherName", {"export", "-o", "@scratch/linked.exe", "--force"}, 1,
       "", "linked.exe: is a file of the game folder; export never replaces it", GameFileAfter::Unchanged,
       [](const fs::path& folder, const fs::path& scratch) {
         fs::create_hard_link(GameFilePath(folder), scratch / "linked.exe");
       }},
      {"ExportForceWithoutAFile", {"export", "--force"}, 2, "", "export --force replaces only a file -o names"},
      {"DiffWithoutABackupIsEmptyWithANote", {"diff", "--json", "--exit-code"}, 0, "\"craft\": []",
       "note: no backup"},
      {"DiffExitCodeWhenNoCraftDiffer", {"diff", "--exit-code"}, 0, "No craft field differs", "",
       GameFileAfter::Unchanged, BackUpInto},
      {"DiffExitCodeWhenCraftDiffer", {"diff", "--exit-code"}, 1, "Roll", "", GameFileAfter::Unchanged,
       ChangeRollAfterBackup},
      {"DiffExitCodeOnAProblem", {"diff", "--exit-code"}, 2, "", "is not a usable backup", GameFileAfter::Unchanged,
       [](const fs::path& folder, const fs::path&) { fs::create_directory(BackupPath(GameFilePath(folder))); }},
      {"DiffWithoutExitCodeWhenCraftDiffer", {"diff"}, 0, "Roll", "", GameFileAfter::Unchanged,
       ChangeRollAfterBackup},
      {"ApplyRefusedForDifferingValuesHasItsOwnStatus", {"apply", "@scratch/roll.json"}, 3, "",
       "1 values differ from those the mod file was made against", GameFileAfter::Unchanged,
       [](const fs::path&, const fs::path& scratch) { WriteRollMod(scratch / "roll.json", DemoAt(0).raw.get(Field::Roll) + 1); }},
      {"HelpListsTheExitStatuses", {"--help"}, 0, "  3  apply refused: values differ", ""},
  };
}

class CliConvention : public CliTest, public ::testing::WithParamInterface<Convention> {};

TEST_P(CliConvention, BehavesAsScriptsExpect) {
  const Convention& c = GetParam();
  if (c.prepare) c.prepare(folder(), scratch_.path());
  const auto before = test::SnapshotFolder(folder());
  const Bytes original = test::ReadFileBytes(gameFile());
  std::vector<std::string> args{"--dir", folder().string()};
  for (std::string word : c.args) {
    if (word.starts_with("@scratch")) word = (scratch_.path() / word.substr(9)).string();
    if (word == "@game") word = gameFile().string();
    args.push_back(word);
  }
  RunOptions run;
  run.workingDir = scratch_.path();
  if (!c.stdinFile.empty()) run.stdinFile = scratch_.path() / c.stdinFile;

  const Outcome result = Run(args, run);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  if (c.err.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
  if (c.after == GameFileAfter::RollSet) {
    Bytes expected = original;
    expected.at(static_cast<std::size_t>(DemoAt(0).offset + fieldInfo(Field::Roll).offset)) = 1;
    EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
    EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), original);
  } else {
    EXPECT_EQ(test::SnapshotFolder(folder()), before);
  }
  if (c.check) c.check(scratch_.path());
}

INSTANTIATE_TEST_SUITE_P(Cli, CliConvention, ::testing::ValuesIn(Conventions()),
                         [](const ::testing::TestParamInfo<Convention>& test) { return test.param.name; });

}  // namespace
}  // namespace vellmora
