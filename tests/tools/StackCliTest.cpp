// Runs the built vellmora-craft's stack commands over a demo game folder:
// apply of several mod files as layers, mods, remove, apply --reverse of a
// layer, conflicts, revert and restore, and records it must refuse. Every
// record a command leaves is checked against the published schema.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "craft/Attributes.h"
#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tests/tools/StackCliFixture.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

using namespace stack_cli;  // NOLINT(google-build-using-namespace): the shared fixture by name
namespace fs = std::filesystem;
using nlohmann::json;

// Craft 0's Pitch is set to 9 by Fighters and then to 12 by Patch, whose value before is 9, so the
// files stack without a conflict and the last one shows. Roll and craft 1's Pitch have one setter
// each.
TEST_F(StackCliTest, SeveralFilesBecomeLayersInOrderAndModsListsThemWithWhatIsCovered) {
  // A fatal failure inside `ApplyThree` ends only that function; the wrapper stops the test too.
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  EXPECT_EQ(Held(0, Field::Pitch), 12);
  EXPECT_EQ(Held(0, Field::Roll), 50);
  EXPECT_EQ(Held(1, Field::Pitch), 7);
  const json mods = Mods();
  EXPECT_EQ(mods.at("format"), "vellmora-craft-mods");
  // Fatal, since the lines below index into the array.
  ASSERT_EQ(mods.at("layers").size(), 3U);
  EXPECT_EQ(mods["layers"][0]["title"], "Fighters");
  // `other.json` has no title, so its file name is what identifies the layer.
  EXPECT_EQ(mods["layers"][2]["title"], "");
  EXPECT_EQ(mods["layers"][2]["file"], "other.json");
  ASSERT_EQ(mods["layers"][0]["covered"].size(), 1U);
  EXPECT_EQ(mods["layers"][0]["covered"][0]["field"], "Pitch");
  // Layers are numbered from 1 in texts and commands but from 0 in the array: `layers[1]` is layer
  // 2.
  EXPECT_EQ(mods["layers"][0]["covered"][0]["by"], "layer 2, Patch");
  EXPECT_TRUE(mods.at("ownEdits").empty());
  // The backup holds the game as it was before the first layer, not between two of them.
  EXPECT_EQ(test::ReadFileBytes(BackupPath(Game())), BuildDemoGame().gameFile);
}

TEST_F(StackCliTest, AConflictRefusesTheWholeApplyAndForceLetsTheLaterFileWin) {
  ASSERT_EQ(Run({"apply", Fighters()}).exitCode, 0);
  // Without a value before, the file cannot claim to build on Fighters' 50, so setting Roll to 70
  // is a conflict.
  const std::string clash = Mod("clash.json", "Clash", {{0, Field::Roll, 70}});
  const std::string fine = Mod("fine.json", "Fine", {{1, Field::Roll, 3}});
  const auto before = test::SnapshotFolder(folder_.path());
  // `fine` comes first and clashes with nothing, yet it must not be applied when the file after it
  // is refused.
  const Outcome refused = Run({"apply", fine, clash});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("Roll is 50 (layer 1, Fighters); Clash sets 70"), std::string::npos) << refused.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);

  const Outcome forced = Run({"apply", fine, clash, "--force"});
  // The layers are now 1 Fighters, 2 Fine and 3 Clash, hence the number in the `remove` below.
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(Held(0, Field::Roll), 70);
  EXPECT_EQ(Held(1, Field::Roll), 3);
  // Taken off, the forced layer gives back what it covered.
  ASSERT_EQ(Run({"remove", "3"}).exitCode, 0);
  // Back to the 50 of the layer beneath, not to the game's original Roll.
  EXPECT_EQ(Held(0, Field::Roll), 50);
}

TEST_F(StackCliTest, AnOwnEditIsAConflictForAFileWithoutBeforeAndStaysWhenALayerComesOff) {
  ASSERT_EQ(Run({"apply", Fighters()}).exitCode, 0);
  // `set` changes the game without adding a layer; the difference from what the layers give is
  // what `mods` lists as an own edit.
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(0).position), "Roll=5"}).exitCode, 0);
  const json mods = Mods();
  ASSERT_EQ(mods.at("ownEdits").size(), 1U);
  EXPECT_EQ(mods["ownEdits"][0]["field"], "Roll");
  EXPECT_EQ(mods["ownEdits"][0]["value"], 5);
  // The value that would show without the edit: Fighters' 50, not the game's original.
  EXPECT_EQ(mods["ownEdits"][0]["beneath"], 50);
  EXPECT_EQ(mods["layers"][0]["covered"][0]["by"], "your own edit");

  // The game holds 5 and the file wants 60 with no value before, so the user's edit is protected
  // as a layer's value would be.
  const Outcome refused = Run({"apply", Mod("roll.json", "Roll", {{0, Field::Roll, 60}})});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("(your own edit)"), std::string::npos) << refused.err;

  ASSERT_EQ(Run({"remove", "1"}).exitCode, 0);
  // The layer's Roll was covered by the edit, so taking the layer off must not touch it; Pitch,
  // which had no edit, returns to the original.
  EXPECT_EQ(Held(0, Field::Roll), 5);
  EXPECT_EQ(Held(0, Field::Pitch), Original(0, Field::Pitch));
}

TEST_F(StackCliTest, TheSameFileAgainDoesNothingAndAnotherWithALayersTitleIsRefused) {
  ASSERT_EQ(Run({"apply", Fighters()}).exitCode, 0);
  const auto before = test::SnapshotFolder(folder_.path());
  // `Fighters()` deletes the file and writes it anew with the same content, so what counts as the
  // same file cannot rest on its time stamp.
  const Outcome again = Run({"apply", Fighters()});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.err.find("is layer 1, Fighters already"), std::string::npos) << again.err;
  // The snapshot takes in the record as well, so the second apply may not even rewrite that with
  // other bytes.
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);

  // The title matches but the content does not. This is taken for a new edition of layer 1, and
  // the user is pointed to `replace` instead of getting two layers of one title.
  const Outcome other = Run({"apply", Mod("fighters2.json", "Fighters", {{0, Field::Pitch, 8}})});
  EXPECT_EQ(other.exitCode, 3);
  EXPECT_NE(other.err.find("replace it with 'vellmora-craft replace 1 FILE'"), std::string::npos) << other.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
}

TEST_F(StackCliTest, RemoveTakesOffOneLayerAtAnyHeightByNumberOrFile) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  const Outcome dry = Run({"remove", "1", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  // Roll is the field to look at: removing layer 1 for real changes it, while Pitch would stay at
  // 12 either way.
  EXPECT_EQ(Held(0, Field::Roll), 50);
  // The bottom: the Pitch Patch covers keeps its value; Roll goes back.
  ASSERT_EQ(Run({"remove", "1"}).exitCode, 0);
  // Fighters' 9 lay under Patch's 12, so removing it does not show in the game.
  EXPECT_EQ(Held(0, Field::Pitch), 12);
  EXPECT_EQ(Held(0, Field::Roll), Original(0, Field::Roll));
  // Patch now covers the original: taken off by its file, the original returns.
  const Outcome byFile = Run({"remove", Patch()});
  ASSERT_EQ(byFile.exitCode, 0) << byFile.err;
  // Patch's file gives 9 as the value before, but that came from a layer now gone. What returns is
  // the value the stack has beneath.
  EXPECT_EQ(Held(0, Field::Pitch), Original(0, Field::Pitch));
  const json mods = Mods();
  ASSERT_EQ(mods.at("layers").size(), 1U);
  EXPECT_EQ(mods["layers"][0]["file"], "other.json");
  // One layer is left, so there is no number 2, and Fighters, already taken off, is not found by
  // its file either.
  EXPECT_EQ(Run({"remove", "2"}).exitCode, 1);
  EXPECT_EQ(Run({"remove", Fighters()}).exitCode, 1);
}

TEST_F(StackCliTest, ApplyReverseOfALayersFileRemovesItWithoutValuesBefore) {
  // The file gives no values before, so what to put back has to come from the record and the
  // backup.
  const std::string noBefore = Mod("plain.json", "Plain", {{2, Field::Laser1, 9}, {2, Field::Pitch, 3}});
  ASSERT_EQ(Run({"apply", noBefore}).exitCode, 0);
  const Outcome reversed = Run({"apply", noBefore, "--reverse"});
  ASSERT_EQ(reversed.exitCode, 0) << reversed.err;
  EXPECT_NE(reversed.out.find("Reversed 1 craft."), std::string::npos) << reversed.out;
  // Compared byte for byte, which also shows that nothing outside the two fields was changed.
  EXPECT_EQ(test::ReadFileBytes(Game()), BuildDemoGame().gameFile);
  EXPECT_TRUE(Mods().at("layers").empty());
}

TEST_F(StackCliTest, ConflictsListsFieldsSetTwiceWithTheWinnerAndExitsZeroOneOrTwo) {
  ASSERT_EQ(Run({"apply", Fighters()}).exitCode, 0);
  // Other sets craft 1's Pitch, which Fighters does not touch, so no field is set twice.
  EXPECT_EQ(Run({"conflicts", Other()}).exitCode, 0);
  const auto before = test::SnapshotFolder(folder_.path());
  // A patch made on top of Fighters (its before Fighters' value) overlaps it: no conflict.
  const Outcome patch = Run({"conflicts", Patch(), "--json"});
  ASSERT_EQ(patch.exitCode, 0) << patch.err;
  const json overlaps = json::parse(patch.out).at("conflicts");
  ASSERT_EQ(overlaps.size(), 1U);
  EXPECT_EQ(overlaps[0]["winner"], "Patch");
  // Listed because two files set the field, but Patch's value before, 9, is what Fighters gives.
  // Overlaps of this kind leave the exit status at 0.
  EXPECT_EQ(overlaps[0]["conflict"], false);
  // Made against another value, it conflicts.
  const Outcome found = Run({"conflicts", Mod("clash.json", "Clash", {{0, Field::Pitch, 14}}), "--json"});
  // Status 1 means that a conflict was found, not that the command failed, so the JSON is still
  // complete; a file that cannot be read gives 2, as at the end.
  ASSERT_EQ(found.exitCode, 1) << found.err;
  const json list = json::parse(found.out).at("conflicts");
  ASSERT_EQ(list.size(), 1U);
  EXPECT_EQ(list[0]["field"], "Pitch");
  // One setter is the applied layer and the other the file asked about; the later one wins
  // although it conflicts.
  EXPECT_EQ(list[0]["setters"].size(), 2U);
  EXPECT_EQ(list[0]["winner"], "Clash");
  EXPECT_EQ(list[0]["conflict"], true);
  // Asking about conflicts changes neither the game nor the record.
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
  EXPECT_EQ(Run({"conflicts", (scratch_.path() / "missing.json").string()}).exitCode, 2);
}

TEST_F(StackCliTest, RestoreEmptiesTheStackAndRevertTakesACraftOutOfEveryLayer) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  // Craft 0 is set by layers 1 and 2. If `revert` changed just the game file, those layers would
  // still claim its fields.
  ASSERT_EQ(Run({"revert", std::to_string(DemoAt(0).position)}).exitCode, 0);
  EXPECT_EQ(Held(0, Field::Pitch), Original(0, Field::Pitch));
  EXPECT_EQ(Held(1, Field::Pitch), 7);
  json mods = Mods();
  // The emptied layers keep their places, so the numbers of the others do not shift: Other is
  // still layer 3.
  ASSERT_EQ(mods.at("layers").size(), 3U);
  EXPECT_EQ(mods["layers"][0]["fieldCount"], 0);
  EXPECT_EQ(mods["layers"][2]["fieldCount"], 1);
  // Had the fields stayed in the layers, the reverted values would differ from the stack and show
  // up here.
  EXPECT_TRUE(mods.at("ownEdits").empty());

  // Unlike `revert`, this drops the layers themselves, the emptied ones included.
  ASSERT_EQ(Run({"restore"}).exitCode, 0);
  EXPECT_EQ(test::ReadFileBytes(Game()), BuildDemoGame().gameFile);
  mods = Mods();
  EXPECT_TRUE(mods.at("layers").empty());
  EXPECT_TRUE(mods.at("ownEdits").empty());
}

TEST_F(StackCliTest, ADryRunOfSeveralFilesShowsTheResultAndEveryConflictAndWritesNothing) {
  ASSERT_EQ(Run({"apply", Fighters()}).exitCode, 0);
  const auto before = test::SnapshotFolder(folder_.path());
  const std::string clash = Mod("clash.json", "Clash", {{0, Field::Roll, 70}});
  const Outcome dry = Run({"apply", Other(), clash, "--dry-run", "--json"});
  // The exit status the real run would have: refused for the conflict.
  ASSERT_EQ(dry.exitCode, 3) << dry.err;
  const json planned = json::parse(dry.out);
  EXPECT_EQ(planned.at("format"), "vellmora-craft-apply-stack");
  EXPECT_EQ(planned.at("dryRun"), true);
  // Just the two new files are listed, not Fighters, and numbering goes on after it: Other would
  // be layer 2 and Clash layer 3.
  EXPECT_EQ(planned.at("layers").size(), 2U);
  EXPECT_EQ(planned["layers"][0]["layer"], 2);
  ASSERT_EQ(planned.at("conflicts").size(), 1U);
  // The source is what holds the value now, not the file that wants to change it.
  EXPECT_EQ(planned["conflicts"][0]["source"], "layer 1, Fighters");
  // Craft 1's Pitch and craft 0's Roll: the conflicting value is shown too, so the user sees what
  // `--force` would write.
  EXPECT_EQ(planned.at("writes").size(), 2U);
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
}

TEST_F(StackCliTest, WithoutARecordModsSaysSoAndListsEveryChangeAsAnOwnEdit) {
  const Outcome none = Run({"mods"});
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_NE(none.err.find("no mod stack record"), std::string::npos) << none.err;
  // `set` alone makes no record, so `mods` has to find the change by comparing the game with its
  // backup.
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(3).position), "Pitch=1"}).exitCode, 0);
  const json mods = Mods();
  EXPECT_EQ(mods.at("record"), false);
  EXPECT_EQ(mods.at("ownEdits").size(), 1U);
  // Neither `set` nor `mods` may create a record as a side effect.
  EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(StackCliTest, ExportChangedGivesTheOwnEditsAndWithAllTheWholeResult) {
  ASSERT_EQ(Run({"apply", Fighters()}).exitCode, 0);
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(0).position), "Roll=5"}).exitCode, 0);
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(3).position), "Pitch=1"}).exitCode, 0);
  // Runs the export and flattens it to `position.Field` keys with the value before, so that one
  // comparison checks both which fields are exported and what they are said to replace.
  const auto exported = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args{"export", "--changed"};
    args.insert(args.end(), options.begin(), options.end());
    const Outcome out = Run(args);
    EXPECT_EQ(out.exitCode, 0) << out.err;
    json fields = json::object();
    const json document = json::parse(out.out);
    for (const json& craft : document.at("craft"))
      for (const auto& [name, value] : craft.at("fields").items())
        fields[std::to_string(craft.at("position").get<int>()) + "." + name] = value.at("before");
    return fields;
  };
  const std::string first = std::to_string(DemoAt(0).position);
  const std::string fourth = std::to_string(DemoAt(3).position);
  // The edits are given relative to the layers: Roll replaces Fighters' 50, and craft 3's Pitch,
  // which no layer sets, replaces the original.
  EXPECT_EQ(exported({}), (json{{first + ".Roll", 50}, {fourth + ".Pitch", Original(3, Field::Pitch)}}));
  // With `--all` the layers' fields come along, Fighters' Pitch among them, and each value before
  // is the original: Roll's is no longer 50.
  EXPECT_EQ(exported({"--all"}), (json{{first + ".Pitch", Original(0, Field::Pitch)},
                                       {first + ".Roll", Original(0, Field::Roll)},
                                       {fourth + ".Pitch", Original(3, Field::Pitch)}}));
  // `--all` has a meaning only together with `--changed`; alone it is a usage error.
  EXPECT_EQ(Run({"export", "--all"}).exitCode, 2);
}

// The demo game as a new version of it: one byte outside the craft fields
// changed, and the given fields of the given craft.
[[nodiscard]] Bytes Updated(const std::vector<Set>& fields) {
  Bytes game = BuildDemoGame().gameFile;
  // Flipping all eight bits changes the byte whatever it was, so the result differs from the demo
  // game even with no fields given.
  game[100] ^= 0xFFU;
  for (const Set& set : fields) {
    // The craft's block offset in the file plus the field's offset within the block.
    const auto at =
        static_cast<std::size_t>(DemoAt(set.craft).offset) + static_cast<std::size_t>(FieldInfoOf(set.field).offset);
    // A field set here is a single byte, so `raw` has to lie between 0 and 255.
    game[at] = static_cast<std::uint8_t>(set.raw);
  }
  return game;
}

struct ReapplyCase {
  std::string what;
  std::function<Bytes()> game;  // what stands at the game file's name before reapply
  std::vector<std::string> options;
  int exitCode;
  // Looked for in standard output when the exit code is 0, otherwise in standard error.
  std::string says;
  bool dated;                                           // the old backup is kept under a dated name
  std::vector<std::pair<std::size_t, Field>> original;  // fields left as the game has them
};

std::vector<ReapplyCase> ReapplyCases() {
  // Other set craft 1's Pitch to 7 over the old original. The new game has 40 there, so that field
  // no longer fits and stays 40, while the remaining fields are applied.
  const auto updated = [] { return Updated({{1, Field::Pitch, 40}}); };
  // Craft 0's Roll is 50, just what Fighters writes. The tool cannot tell a new original from a
  // mod's leftover, so it refuses unless forced.
  const auto stillHeld = [] { return Updated({{0, Field::Roll, 50}}); };
  return {
      {"Wiped", [] { return BuildDemoGame().gameFile; }, {}, 0, "The game file is the original again", false, {}},
      {"Updated", updated, {}, 0, "No longer fits: craft", true, {{1, Field::Pitch}}},
      {"StillHoldsAWrittenValue",
       stillHeld,
       {},
       3,
       "1 field of the updated game still holds a value the record says",
       false,
       {}},
      {"StillHoldsAWrittenValueForced", stillHeld, {"--force"}, 0, "Re-applied", true, {{0, Field::Roll}}},
  };
}

class StackCliReapply : public StackCliTest, public ::testing::WithParamInterface<ReapplyCase> {};

// First applies three layers, then puts the case's bytes in place of the game file, as an update
// would, and runs `reapply` dry, for real and once more. The record and the old backup stay from
// before the swap.
TEST_P(StackCliReapply, WritesTheRecordedLayersAgainOverTheNewOriginal) {
  const ReapplyCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  fs::remove(Game());
  // Kept in memory because a successful run changes the file, and the new backup is compared with
  // these bytes later.
  const Bytes game = c.game();
  test::WriteFileBytes(Game(), game);
  const auto before = test::SnapshotFolder(folder_.path());
  // `--force` is passed so that the dry run exits with 0 even in the case that is refused without
  // it.
  const Outcome dry = Run({"reapply", "--dry-run", "--force"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);

  std::vector<std::string> args{"reapply"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const Outcome result = Run(args);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_NE((c.exitCode == 0 ? result.out : result.err).find(c.says), std::string::npos) << result.out << result.err;
  // A refusal must leave the new game, the old backup and the record as they were; the checks
  // after this block describe a success.
  if (c.exitCode != 0) {
    EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
    return;
  }
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    const std::string name = entry.path().filename().string();
    // A stamp begins with the year, so `.2` picks out the dated backups; the plain
    // `z_vlm__.exe.bak` does not match.
    if (name.starts_with("z_vlm__.exe.2") && name.ends_with(".bak")) kept.push_back(entry.path());
  }
  // When the game file is the old original again, the backup already has the right content and no
  // dated copy is made.
  ASSERT_EQ(kept.size(), c.dated ? 1U : 0U);
  if (c.dated) {
    EXPECT_EQ(test::ReadFileBytes(kept.front()), BuildDemoGame().gameFile);
  }
  // The new original is the game as it stood before the layers were written over it.
  EXPECT_EQ(test::ReadFileBytes(BackupPath(Game())), game);
  // The layers' values over the new original, but what no longer fits as the game has it.
  const std::vector<std::tuple<std::size_t, Field, int>> layered = {
      {0, Field::Pitch, 12}, {0, Field::Roll, 50}, {1, Field::Pitch, 7}};
  for (const auto& [craft, field, value] : layered) {
    // Whether the case says this field keeps the new game's value instead of the layer's. In the
    // forced case both are 50, so Roll passes either way.
    const bool left = std::find(c.original.begin(), c.original.end(), std::pair(craft, field)) != c.original.end();
    const int expected =
        left
            ? DecodeBlock(ByteView(game).subspan(static_cast<std::size_t>(DemoAt(craft).offset), kBlockSize)).get(field)
            : value;
    EXPECT_EQ(Held(craft, field), expected) << FieldInfoOf(field).name << " of demo craft " << craft;
  }
  // A field left at the new original equals the new backup, so it must not be taken for the user's
  // change.
  EXPECT_TRUE(Mods().at("ownEdits").empty());
  const auto done = test::SnapshotFolder(folder_.path());
  // With everything in place a second run has to find nothing to do and write nothing.
  const Outcome again = Run({"reapply"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("Nothing to re-apply"), std::string::npos) << again.out;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), done);
}

INSTANTIATE_TEST_SUITE_P(Tool, StackCliReapply, ::testing::ValuesIn(ReapplyCases()), test::CaseName());

TEST_F(StackCliTest, ReapplyRefusesABackupThatIsNotTheRecordsOriginal) {
  ASSERT_EQ(Run({"apply", Fighters()}).exitCode, 0);
  fs::remove(BackupPath(Game()));
  // Differs from the real backup in the one byte at 100, outside the craft fields, so comparing
  // the fields alone would not notice.
  test::WriteFileBytes(BackupPath(Game()), Updated({}));
  const auto before = test::SnapshotFolder(folder_.path());
  const Outcome refused = Run({"reapply"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("is not the original that"), std::string::npos) << refused.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
}

TEST_F(StackCliTest, ExportNeverWritesOverTheRecord) {
  ASSERT_EQ(Run({"apply", Fighters()}).exitCode, 0);
  const Bytes record = test::ReadFileBytes(Record());
  // The last two names have no file yet: they are refused for what they are, not because something
  // would be overwritten.
  for (const fs::path& name : {Record(), StackRecordTemporary(Game()), DatedBackupPath(Game(), "20261226T000000Z")}) {
    const Outcome exported = Run({"export", "-o", name.string(), "--force"});
    EXPECT_EQ(exported.exitCode, 1) << name;
  }
  EXPECT_EQ(test::ReadFileBytes(Record()), record);
}

// A record the tool cannot trust refuses every stack command, writing nothing.
struct BadRecord {
  std::string what;
  // Gets both paths because one case leaves the record whole and moves the backup away instead.
  std::function<void(const fs::path& record, const fs::path& game)> spoil;
  std::string says;
};

std::vector<BadRecord> BadRecords() {
  // Passes the record's text through `change` and writes it back. The cases capture this lambda by
  // value, since they run after `BadRecords` has returned.
  const auto rewrite = [](const fs::path& record, const std::function<std::string(std::string)>& change) {
    const Bytes bytes = test::ReadFileBytes(record);
    const std::string text = change(std::string(bytes.begin(), bytes.end()));
    fs::remove(record);
    test::WriteFileBytes(record, Bytes(text.begin(), text.end()));
  };
  return {
      {"CutShort",
       [=](const fs::path& r, const fs::path&) { rewrite(r, [](std::string t) { return t.substr(0, t.size() / 3); }); },
       "is cut short or not JSON"},
      {"HandEdited",
       [=](const fs::path& r, const fs::path&) {
         // Swaps 10 characters for 10, turning Fighters' Pitch of 9 into 8. The record stays valid
         // JSON of the same length, so the edit has to be found from its content. Were the text
         // missing, `replace` would throw.
         rewrite(r, [](std::string t) { return t.replace(t.find("\"value\": 9"), 10, "\"value\": 8"); });
       },
       "was changed by hand"},
      {"Foreign",
       [=](const fs::path& r, const fs::path&) {
         rewrite(r, [](std::string) { return std::string("{\"format\": \"other\"}"); });
       },
       "is not a mod stack record"},
      {"BackupMovedAway",
       [](const fs::path&, const fs::path& game) { fs::rename(BackupPath(game), game.string() + ".old"); },
       "matches no backup: there is no backup"},
  };
}

class StackCliRecordRefused : public StackCliTest, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(StackCliRecordRefused, NamesTheRecordAndAdvisesMovingItAway) {
  ASSERT_EQ(Run({"apply", Fighters()}).exitCode, 0);
  GetParam().spoil(Record(), Game());
  // Switched off after the `apply`, so the good record is still checked; left on, `Run` would fail
  // on the spoiled one in builds that have the schema check.
  checkRecord_ = false;
  const auto before = test::SnapshotFolder(folder_.path());
  // Commands that write and commands that just read: a listing from a record that cannot be relied
  // on is refused as well.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"apply", Other()}, {"remove", "1"}, {"mods"}, {"conflicts", Other()}}) {
    const Outcome refused = Run(args);
    // For `conflicts` a status other than 0 can also mean a conflict, so the messages below are
    // what shows the refusal.
    EXPECT_NE(refused.exitCode, 0) << args[0];
    EXPECT_NE(refused.err.find("z_vlm__.exe.mods.json"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(GetParam().says), std::string::npos) << refused.err;
    // Without its first letter, the text matches both `Move the` and `move the`.
    EXPECT_NE(refused.err.find("ove the "), std::string::npos) << refused.err;
  }
  // Taken after the spoiling, so this shows that the tool neither repairs nor deletes the record.
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Tool, StackCliRecordRefused, ::testing::ValuesIn(BadRecords()), test::CaseName());

}  // namespace
}  // namespace vellmora
