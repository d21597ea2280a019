// Runs the built vellmora-craft over demo game folders, as a script would.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "craft/AnsiText.h"
#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

#ifndef _WIN32
#include <unistd.h>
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
};

// Everything in the folder, to show that a command changed nothing.
[[nodiscard]] std::map<fs::path, Bytes> Snapshot(const fs::path& folder) {
  std::map<fs::path, Bytes> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) files[fs::relative(item.path(), folder)] = test::ReadFileBytes(item.path());
  }
  return files;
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
    if (options.workingDir.empty()) args.insert(args.begin(), {"--dir", folder().string()});
    std::vector<std::string> command = PosixWrappers(options);
    command.push_back(fs::absolute(VELLMORA_CRAFT_BIN).string());
    command.insert(command.end(), args.begin(), args.end());
    Outcome outcome = test::RunProcess(command, options.workingDir);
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
    if (options.asAnotherUser && geteuid() == 0)
      wrappers = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    // SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the tool.
    if (options.fileSizeBlocks > 0)
      wrappers.insert(wrappers.end(), {"sh", "-c", "trap '' XFSZ; ulimit -f \"$1\"; shift; exec \"$@\"", "sh",
                                       std::to_string(options.fileSizeBlocks)});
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
  const json list = json::parse(result.out);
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
  const json shown = json::parse(result.out);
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
  EXPECT_EQ(shown.at("totalMissiles"), craft.raw.MissileCapacity * craft.raw.MissileMultiplier);

  const Outcome text = Run({"show", PositionOf(craft)});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("Offset: " + std::to_string(craft.offset)), std::string::npos);
  EXPECT_TRUE(std::regex_search(text.out, std::regex("Pitch +" + std::to_string(craft.raw.Pitch) + " +" +
                                                     std::to_string(craft.raw.Pitch) + "\n")));
}

TEST_F(CliTest, SetWritesExactlyTheNamedFieldsAndKeepsTheRestsBytes) {
  const DemoCraft& craft = DemoAt(0);
  // An unedited field that a write re-deriving it from its display value would change.
  ASSERT_NE(craft.raw.ShieldRating % 50, 0);
  ASSERT_EQ(craft.raw.Hyperdrive, 1);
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
  const int laser = first.raw.Laser1 + 1;
  const int pitch = second.raw.Pitch + 1;
  ASSERT_EQ(Run({"set", PositionOf(first), "Laser1=" + std::to_string(laser)}).exitCode, 0);
  ASSERT_EQ(Run({"set", PositionOf(second), "Pitch=" + std::to_string(pitch)}).exitCode, 0);

  const Outcome result = Run({"diff", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto change = [](int before, int after) {
    return json{{"before", {{"display", before}, {"raw", before}}},
                {"after", {{"display", after}, {"raw", after}}}};
  };
  const json changes = json::parse(result.out);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].at("position"), first.position);
  EXPECT_EQ(changes[0].at("offset"), first.offset);
  EXPECT_EQ(changes[0].at("name"), BuildDemoGame().catalogue.name(first.position));
  EXPECT_EQ(changes[0].at("fields"), (json{{"Laser1", change(first.raw.Laser1, laser)}}));
  EXPECT_EQ(changes[1].at("position"), second.position);
  EXPECT_EQ(changes[1].at("fields"), (json{{"Pitch", change(second.raw.Pitch, pitch)}}));

  const Outcome text = Run({"diff"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::string before = std::to_string(second.raw.Pitch);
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

TEST_F(CliTest, HelpPrintsUsageForTheToolAndEachCommand) {
  const Outcome general = Run({"--help"});
  EXPECT_EQ(general.exitCode, 0);
  EXPECT_NE(general.out.find("Usage: vellmora-craft [--dir DIR] COMMAND"), std::string::npos);
  EXPECT_NE(general.out.find("make-demo DIR"), std::string::npos);
  const Outcome set = Run({"set", "--help"});
  EXPECT_EQ(set.exitCode, 0);
  EXPECT_NE(set.out.find("set POSITION FIELD=VALUE..."), std::string::npos);
  EXPECT_NE(set.out.find("Power               0 to 32767"), std::string::npos);
  EXPECT_EQ(general.err + set.err, "");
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
      {"DiffWithoutBackup", {"diff"}, 1, "cannot open the backup"},
      {"RestoreWithoutBackup", {"restore"}, 1, "cannot open the backup"},
      {"RestoreFromBackupOfOtherSize",
       {"restore"},
       1,
       "not a backup of this file",
       [](const fs::path& folder) { test::WriteFileBytes(BackupPath(GameFilePath(folder)), Bytes(100, 0)); }},
#ifndef _WIN32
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
       [](const fs::path& folder) {
         fs::copy_file(GameFilePath(folder), BackupPath(GameFilePath(folder)));
       },
       "",
       {.fileSizeBlocks = kSmallDisk}},
#endif
  };
}

class CliRefusal : public CliTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CliRefusal, WritesNothingAndNamesTheProblemInOneLine) {
  const Refusal& refusal = GetParam();
  if (refusal.prepare) refusal.prepare(folder());
  const auto before = Snapshot(folder());

  const Outcome result = Run(refusal.args, refusal.run);
  EXPECT_EQ(result.exitCode, refusal.exitCode);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  const std::size_t named = result.err.find(refusal.message);
  EXPECT_NE(named, std::string::npos) << result.err;
  EXPECT_NE(result.err.find(refusal.reason, named), std::string::npos) << result.err;
  EXPECT_EQ(Snapshot(folder()), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliRefusal, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& test) { return test.param.name; });

}  // namespace
}  // namespace vellmora
