// The window's list of applied mods as the ship editor fills it, and a mod
// taken off from it, through a fake window on a real demo folder whose
// layers the tool applied; each checks the game file and the record after.

#include <gtest/gtest.h>

#include <thread>

#include "mods/StackReapply.h"
#include "tests/editor/ModsFixture.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using namespace test::tags;  // NOLINT: the control tags by name
using namespace mods_test;   // NOLINT: the fixture's helpers
using test::PrintTo;

TEST(ModsList, ShowsTheLayersBottomToTopWhatCoversThemAndTheOwnEdits) {
  TwoLayers game;
  StackView view;
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  editor.SelectEntry(Craft(1).position);
  editor.SetSpinValue(kTagRoll, Craft(1).raw.get(Field::Roll) + 1);
  editor.Write();
  const Bytes before = game.game();
  const std::string record = game.record();

  editor.showMods();

  ASSERT_EQ(view.lists.size(), 1u);
  const ModStackList& list = view.lists.front();
  EXPECT_FALSE(list.unchangeable.has_value());
  ASSERT_EQ(list.layers.size(), 2u);
  EXPECT_EQ(list.layers[0].name, "1. Fighters");
  EXPECT_EQ(list.layers[0].author, "Ann");
  EXPECT_TRUE(Has(list.layers[0].details, "fighters.json")) << list.layers[0].details;
  EXPECT_TRUE(Has(list.layers[0].details, "2 craft, 2 fields")) << list.layers[0].details;
  ASSERT_EQ(list.layers[0].covered.size(), 1u);
  EXPECT_TRUE(Has(list.layers[0].covered[0].field, "Pitch")) << list.layers[0].covered[0].field;
  EXPECT_EQ(list.layers[0].covered[0].by, "layer 2, Capital");
  EXPECT_EQ(list.layers[1].name, "2. Capital");
  EXPECT_TRUE(list.layers[1].covered.empty());
  ASSERT_EQ(list.ownEdits.size(), 1u);
  EXPECT_TRUE(Has(list.ownEdits[0], "Roll " + std::to_string(Craft(1).raw.get(Field::Roll)) + " -> " +
                                        std::to_string(Craft(1).raw.get(Field::Roll) + 1)))
      << list.ownEdits[0];
  // Listing writes nothing.
  EXPECT_TRUE(test::SameBytes(game.game(), before));
  EXPECT_EQ(game.record(), record);
}

TEST(ModsList, SaysSoWhereNoModWasAppliedAsALayer) {
  test::TempDir dir;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir.path()).ok());
  StackView view;
  ShipEditor editor(view, OsFileSystem(), dir.path());
  editor.Start();
  editor.showMods();
  ASSERT_EQ(view.lists.size(), 1u);
  EXPECT_TRUE(view.lists[0].layers.empty());
  EXPECT_TRUE(Has(view.lists[0].summary, "No mod file has been applied as a layer yet")) << view.lists[0].summary;
  EXPECT_FALSE(fs::exists(StackRecordPath(GameFilePath(dir.path()))));
}

struct TakeOffRow {
  const char* what;
  std::size_t layer;  // from 0
  bool confirmed;
  bool otherProgramRemovesTheTopLayer;  // while the question is open
  int pitch0;                           // Pitch of craft 0 and 1 after, raw, above the original
  int pitch1;
  std::vector<std::string> layersAfter;
  const char* told;  // part of the last message, "" for none
};

class TakeOff : public ::testing::TestWithParam<TakeOffRow> {};

TEST_P(TakeOff, PutsBackWhatTheLayerHeldOnTopAndKeepsWhatIsCovered) {
  const TakeOffRow& row = GetParam();
  TwoLayers game;
  StackView view;
  view.yes_ = row.confirmed;
  view.answers = {{ModStackAnswer::Kind::TakeOff, row.layer}};
  if (row.otherProgramRemovesTheTopLayer) view.whileAsked = [&] { Tool(game.folder(), {"remove", "2"}); };
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();

  editor.showMods();
  editor.CloseEditor();

  ASSERT_EQ(view.questions.size(), 1u);
  const std::string question = view.questions[0];
  EXPECT_TRUE(Has(question, "Take off: Take layer " + std::to_string(row.layer + 1))) << question;
  if (row.layer == 0) {
    // Only craft 1's Pitch goes back: Capital covers craft 0's.
    EXPECT_TRUE(Has(question, "Pitch " + std::to_string(Pitch(1) + 1) + " -> " + std::to_string(Pitch(1)))) << question;
    EXPECT_FALSE(Has(question, std::to_string(Pitch(0) + 2) + " -> ")) << question;
  }
  // Listed again after the step, until closed.
  EXPECT_EQ(view.lists.size(), 2u);
  const Bytes after = game.game();
  EXPECT_EQ(after.at(PitchAt(0)), Pitch(0) + row.pitch0);
  EXPECT_EQ(after.at(PitchAt(1)), Pitch(1) + row.pitch1);
  std::vector<std::string> names;
  for (const LayerRow& layer : view.lists.back().layers) names.push_back(layer.name);
  EXPECT_EQ(names, row.layersAfter);
  if (*row.told != '\0') {
    ASSERT_FALSE(view.messages.empty());
    EXPECT_TRUE(Has(view.messages.back(), row.told)) << view.messages.back();
  }
  // The tool reads the same stack the window left.
  const std::string mods = Tool(game.folder(), {"mods"});
  for (const std::string& name : row.layersAfter) EXPECT_TRUE(Has(mods, name.substr(3))) << mods;
  EXPECT_TRUE(fs::exists(BackupPath(game.gameFile())));
}

std::vector<TakeOffRow> TakeOffRows() {
  return {
      {"BottomLayerUnderAPatch",
       0,
       true,
       false,
       2,
       0,
       {"1. Capital"},
       "Took layer 1 (Fighters) off: 1 value went back"},
      // Capital's Pitch goes back to the value beneath it, Fighters'.
      {"TopLayer", 1, true, false, 1, 1, {"1. Fighters"}, "Took layer 2 (Capital) off: 1 value went back"},
      {"NotConfirmed", 0, false, false, 2, 1, {"1. Fighters", "2. Capital"}, ""},
      {"StackChangedWhileAsked",
       0,
       true,
       true,
       1,
       1,
       {"1. Fighters"},
       "changed while the question was open; nothing written"},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, TakeOff, ::testing::ValuesIn(TakeOffRows()), test::CaseName{});

// "Apply mod file..." from the list: the preview says per field what it
// covers, the file becomes the top layer, and the same file again is a no-op.
TEST(ApplyAsLayer, ThePreviewNamesWhatEachFieldCoversAndTheFileBecomesTheTopLayer) {
  TwoLayers game;
  StackView view;
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  const int roll = Craft(1).raw.get(Field::Roll);
  editor.SelectEntry(Craft(1).position);
  editor.SetSpinValue(kTagRoll, roll + 1);
  editor.Write();
  const int pitch2 = Pitch(2);
  WriteMod(game.dir / "patch.json", "Patch", "Cy",
           {{0, Field::Pitch, Pitch(0) + 2, Pitch(0) + 3},
            {1, Field::Roll, roll + 1, roll + 2},
            {2, Field::Pitch, pitch2, pitch2 + 1}});
  view.modFile = game.dir / "patch.json";
  view.answers = {{ModStackAnswer::Kind::ApplyModFile, 0}, {ModStackAnswer::Kind::ApplyModFile, 0}};

  editor.showMods();

  ASSERT_EQ(view.previews.size(), 2u);
  const ModPreview& first = view.previews[0];
  ASSERT_EQ(first.rows.size(), 3u);
  EXPECT_EQ(first.rows[0].covers, "set by layer 2, Capital: " + DisplayValue(Field::Pitch, Pitch(0) + 2) + " -> " +
                                      DisplayValue(Field::Pitch, Pitch(0) + 3));
  EXPECT_EQ(first.rows[1].covers,
            "your own edit: " + DisplayValue(Field::Roll, roll + 1) + " -> " + DisplayValue(Field::Roll, roll + 2));
  EXPECT_EQ(first.rows[2].covers, "");
  EXPECT_TRUE(first.canApply);
  const Bytes applied = game.game();
  EXPECT_EQ(applied.at(PitchAt(0)), Pitch(0) + 3);
  EXPECT_EQ(applied.at(PitchAt(2)), pitch2 + 1);
  // The same file again: nothing to do, and nothing offered.
  EXPECT_FALSE(view.previews[1].canApply);
  EXPECT_FALSE(view.previews[1].canForce);
  EXPECT_TRUE(Has(view.previews[1].summary, "already")) << view.previews[1].summary;
  EXPECT_TRUE(test::SameBytes(game.game(), applied));
  ASSERT_EQ(view.lists.size(), 3u);
  const ModStackList& last = view.lists.back();
  ASSERT_EQ(last.layers.size(), 3u);
  EXPECT_EQ(last.layers[2].name, "3. Patch");
  // The patch was made on top of the own edit, so it covers it.
  EXPECT_TRUE(last.ownEdits.empty());
  ASSERT_EQ(last.layers[1].covered.size(), 1u);
  EXPECT_EQ(last.layers[1].covered[0].by, "layer 3, Patch");
}

struct ReapplyRow {
  const char* what;
  bool updated;  // a byte outside the craft fields changed; else the game is the original again
  bool confirmed;
  const char* asked;  // part of the question
};

class Reapply : public ::testing::TestWithParam<ReapplyRow> {};

// Opening the folder finds the game updated (or the mods gone) under a record,
// says what re-applying will do, and does it only when told.
TEST_P(Reapply, IsOfferedWithWhatItWillDoAndWritesTheRecordedValues) {
  const ReapplyRow& row = GetParam();
  TwoLayers game;
  const Bytes original = BuildDemoGame().gameFile;
  Bytes now = original;
  if (row.updated) now.at(0) ^= 0x01;
  test::WriteFileBytes(game.gameFile(), now);
  const std::string record = game.record();
  StackView view;
  view.yes_ = row.confirmed;
  ShipEditor editor(view, OsFileSystem(), game.folder());

  editor.Start();
  editor.CloseEditor();

  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_TRUE(Has(view.questions[0], "Re-apply: ")) << view.questions[0];
  EXPECT_TRUE(Has(view.questions[0], row.asked)) << view.questions[0];
  EXPECT_TRUE(Has(view.questions[0], "Pitch " + std::to_string(Pitch(0)) + " -> " + std::to_string(Pitch(0) + 2)))
      << view.questions[0];
  if (!row.confirmed) {
    EXPECT_TRUE(test::SameBytes(game.game(), now));
    EXPECT_EQ(game.record(), record);
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(game.gameFile())), original));
    return;
  }
  Bytes expected = now;
  expected.at(PitchAt(0)) = static_cast<std::uint8_t>(Pitch(0) + 2);
  expected.at(PitchAt(1)) = static_cast<std::uint8_t>(Pitch(1) + 1);
  EXPECT_TRUE(test::SameBytes(game.game(), expected));
  // The backup is the game as the update left it; the old one is kept under a dated name.
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(game.gameFile())), now));
  std::vector<fs::path> dated;
  for (const auto& entry : fs::directory_iterator(game.folder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("z_vlm__.exe.", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".bak" &&
        entry.path() != BackupPath(game.gameFile()))
      dated.push_back(entry.path());
  }
  ASSERT_EQ(dated.size(), row.updated ? 1u : 0u);
  if (row.updated) {
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(dated.front()), original));
  }
  ASSERT_FALSE(view.messages.empty());
  EXPECT_TRUE(Has(view.messages.back(), "Applied the 2 recorded mods again")) << view.messages.back();
  const std::string mods = Tool(game.folder(), {"mods"});
  EXPECT_TRUE(Has(mods, "1. Fighters")) << mods;
  EXPECT_TRUE(Has(mods, "2. Capital")) << mods;
}

std::vector<ReapplyRow> ReapplyRows() {
  return {
      {"UpdatedAndConfirmed", true, true, "was updated"},
      {"UpdatedNotConfirmed", true, false, "The old backup is kept as"},
      {"WipedAndConfirmed", false, true, "is the original game again"},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, Reapply, ::testing::ValuesIn(ReapplyRows()), test::CaseName{});

// The dated name the update question gives is the one the step makes, even
// when the second changes while the question is open and the name of that
// second is taken.
TEST(ReapplyAsked, KeepsTheOldBackupUnderTheNameTheQuestionGave) {
  TwoLayers game;
  Bytes now = BuildDemoGame().gameFile;
  now.at(0) ^= 0x01;
  test::WriteFileBytes(game.gameFile(), now);
  // Until the clock's next second, which then is the one the question is asked in.
  const auto nextSecond = [](const std::string& from) {
    for (int tries = 0; mods::UtcStamp() == from && tries < 100; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return mods::UtcStamp();
  };
  const std::string asked = nextSecond(mods::UtcStamp());
  test::WriteText(DatedBackupPath(game.gameFile(), asked), "not the original");
  StackView view;
  view.whileAsked = [&] { (void)nextSecond(asked); };
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  editor.CloseEditor();
  ASSERT_EQ(view.questions.size(), 1u);
  const fs::path named = DatedBackupPath(game.gameFile(), asked + "-2");
  EXPECT_TRUE(Has(view.questions[0], "The old backup is kept as " + DisplayPath(named) + " ")) << view.questions[0];
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(named), BuildDemoGame().gameFile));
  EXPECT_EQ(test::ReadText(DatedBackupPath(game.gameFile(), asked)), "not the original");
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// An update that left the mods' values in place: only the forced form would
// succeed, so only it is offered, each field said once; "Not now" writes
// nothing and the status and the write button say writes are blocked.
TEST(ReapplyHeld, OffersOnlyKeepingTheModsValuesAndNotNowLeavesWritesBlockedSaid) {
  for (const bool confirmed : {false, true}) {
    TwoLayers game;
    Bytes now = game.game();
    now.at(0) ^= 0x01;
    test::WriteFileBytes(game.gameFile(), now);
    const std::string record = game.record();
    StackView view;
    view.yes_ = confirmed;
    ShipEditor editor(view, OsFileSystem(), game.folder());
    editor.Start();
    editor.CloseEditor();

    ASSERT_EQ(view.questions.size(), 1u);
    const std::string& question = view.questions[0];
    EXPECT_EQ(question.rfind("Keep the mods' values: ", 0), 0u) << question;
    EXPECT_FALSE(Has(question, "--force") || Has(question, "vellmora-craft")) << question;
    EXPECT_FALSE(Has(question, "no longer fit")) << question;
    // Both craft's Pitch are held, each said once.
    EXPECT_EQ(Occurrences(question, " Pitch "), 2u) << question;
    EXPECT_TRUE(Has(question, "never deleted")) << question;
    if (!confirmed) {
      EXPECT_TRUE(test::SameBytes(game.game(), now));
      EXPECT_EQ(game.record(), record);
      EXPECT_EQ(view.status, "Writes blocked");
      EXPECT_TRUE(Has(view.writeTip, "Open the game folder again")) << view.writeTip;
      continue;
    }
    // The dated backup the question named is the one made.
    const std::size_t at = question.find("kept as ");
    ASSERT_NE(at, std::string::npos) << question;
    const std::string named = question.substr(at + 8, question.find(" and never") - at - 8);
    EXPECT_TRUE(fs::exists(PathFromUtf8(named))) << named;
    ASSERT_FALSE(view.messages.empty());
    EXPECT_TRUE(Has(view.messages.back(), "Applied the 2 recorded mods again")) << view.messages.back();
  }
}

// A record cut short is said when the game folder opens, not first when a
// mod is applied; nothing is written, and craft values stay usable.
TEST(ModsAtStart, AnUnusableRecordIsSaidWhenTheFolderOpens) {
  TwoLayers game;
  const std::string record = game.record();
  test::WriteText(StackRecordPath(game.gameFile()), record.substr(0, record.size() / 2));
  const Bytes before = game.game();
  StackView view;
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  editor.CloseEditor();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_TRUE(Has(view.messages[0], "Mods applied: ")) << view.messages[0];
  EXPECT_TRUE(Has(view.messages[0], DisplayPath(StackRecordPath(game.gameFile())))) << view.messages[0];
  EXPECT_TRUE(Has(view.messages[0], "Move the record")) << view.messages[0];
  EXPECT_TRUE(view.questions.empty());
  EXPECT_TRUE(test::SameBytes(game.game(), before));
}

// A record with another program's output after it: the window asks to cut
// it back, and the record is as it was, its stack usable again.
TEST(ModsAtStart, ARecordWithTextAfterItIsCutBackWhenAsked) {
  for (const bool yes : {false, true}) {
    TwoLayers game;
    const std::string record = game.record();
    const std::string appended = record + "1. Fighters\n";
    test::WriteText(StackRecordPath(game.gameFile()), appended);
    StackView view;
    view.yes_ = yes;
    ShipEditor editor(view, OsFileSystem(), game.folder());
    editor.Start();
    editor.CloseEditor();
    ASSERT_FALSE(view.questions.empty());
    EXPECT_TRUE(Has(view.questions[0], "Cut back: ")) << view.questions[0];
    EXPECT_TRUE(Has(view.questions[0], "followed by 12 bytes of other text")) << view.questions[0];
    EXPECT_FALSE(Has(view.questions[0], "cut-record")) << view.questions[0];
    EXPECT_EQ(game.record(), yes ? record : appended);
  }
}

// Reverting a craft takes it out of every layer as well, so the values the
// backup gives it back are no own edit of the player's.
TEST(RevertWithLayers, PutsTheCraftBackAndTakesItOutOfEveryLayer) {
  TwoLayers game;
  StackView view;
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  editor.SelectEntry(Craft(0).position);
  editor.revertCraft();
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(game.game().at(PitchAt(0)), Pitch(0));
  EXPECT_EQ(game.game().at(PitchAt(1)), Pitch(1) + 1);  // the other craft keeps its layer
  editor.showMods();
  editor.CloseEditor();
  ASSERT_EQ(view.lists.size(), 1u);
  EXPECT_TRUE(view.lists[0].ownEdits.empty()) << view.lists[0].ownEdits.front();
  ASSERT_EQ(view.lists[0].layers.size(), 2u);
  EXPECT_TRUE(Has(view.lists[0].layers[0].details, "1 craft, 1 field")) << view.lists[0].layers[0].details;
}

// The window's restore empties the stack with the copy, as the tool's does:
// a record left over the original would offer to re-apply mods the player
// just took off.
TEST(RestoreWithLayers, PutsTheOriginalBackAndEmptiesTheStack) {
  TwoLayers game;
  StackView view;
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  editor.restoreOriginal();
  editor.CloseEditor();
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_TRUE(test::SameBytes(game.game(), BuildDemoGame().gameFile));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(game.gameFile())), BuildDemoGame().gameFile));
  EXPECT_FALSE(Has(game.record(), "Fighters")) << game.record();

  // Opened again, the original game under the emptied record asks nothing.
  StackView again;
  ShipEditor reopened(again, OsFileSystem(), game.folder());
  reopened.Start();
  reopened.CloseEditor();
  EXPECT_TRUE(again.questions.empty()) << again.questions.front();
}

struct RestoreOverRow {
  const char* what;
  std::function<void(Bytes& game)> shape;
  const char* button;  // the question's
};

class RestoreOver : public ::testing::TestWithParam<RestoreOverRow> {};

// Another program cut the game file short, grew it or wrote over it: the
// window's restore puts the original back, keeping the other bytes first
// where the backup does not hold them, as the tool's restore --force does.
TEST_P(RestoreOver, PutsTheOriginalBackAndKeepsBytesTheBackupDoesNotHold) {
  TwoLayers game;
  Bytes now = game.game();
  GetParam().shape(now);
  test::WriteFileBytes(game.gameFile(), now);
  StackView view;
  // The restore is asked for; an offer to take the changed game for an update is not.
  view.whileAsked = [&] { view.yes_ = view.questions.back().rfind("Restore", 0) == 0; };
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  editor.restoreOriginal();
  editor.CloseEditor();
  ASSERT_FALSE(view.questions.empty());
  const std::string& asked = view.questions.back();
  EXPECT_TRUE(Has(asked, std::string(GetParam().button) + ": ")) << asked;
  EXPECT_TRUE(test::SameBytes(game.game(), BuildDemoGame().gameFile));
  EXPECT_FALSE(Has(game.record(), "Fighters")) << game.record();
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(game.folder()))
    if (StackNameOf(game.gameFile(), entry.path()) == StackName::ReplacedGame) kept.push_back(entry.path());
  ASSERT_FALSE(view.messages.empty());
  if (std::string(GetParam().button) == "Restore") {
    EXPECT_TRUE(kept.empty());
    return;
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(kept.front()), now));
  EXPECT_TRUE(Has(asked, DisplayPath(kept.front()))) << asked;
  EXPECT_FALSE(Has(asked, "--force")) << asked;
  EXPECT_TRUE(Has(view.messages.back(), "kept as " + DisplayPath(kept.front()))) << view.messages.back();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RestoreOver,
    ::testing::Values(RestoreOverRow{"GrownByOutput", [](Bytes& g) { g.insert(g.end(), 12, '\n'); }, "Restore"},
                      RestoreOverRow{"CutAfterTheCraft",
                                     [](Bytes& g) {
                                       g.resize(static_cast<std::size_t>(BuildDemoGame().crafts.back().offset) +
                                                kBlockSize + 16);
                                     },
                                     "Restore"},
                      RestoreOverRow{"CutBeforeTheCraft",
                                     [](Bytes& g) { g.resize(static_cast<std::size_t>(Craft(0).offset) / 2); },
                                     "Restore"},
                      RestoreOverRow{"OverwrittenByText",
                                     [](Bytes& g) {
                                       g.assign({'h', 'e', 'l', 'l', 'o', '\n'});
                                     },
                                     "Restore anyway"}),
    test::CaseName{});

}  // namespace
}  // namespace vellmora
