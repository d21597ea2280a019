// The Mods list's steps for one layer (Move up, Move down, the enabled box)
// and its Re-apply, through a fake window on a demo folder whose layers the
// tool applied: each asked with what changes, then checked in the game file
// and as the tool reads the stack after.

#include <gtest/gtest.h>

#include "tests/editor/ModsFixture.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using namespace mods_test;  // NOLINT: the fixture's helpers
using Kind = ModStackAnswer::Kind;

std::vector<std::string> Names(const ModStackList& list) {
  std::vector<std::string> names;
  for (const LayerRow& layer : list.layers) names.push_back(layer.name);
  return names;
}

struct ArrangeRow {
  const char* what;
  std::vector<ModStackAnswer> answers;  // given to the list, one by one
  bool confirmed;
  int pitch0;  // Pitch of craft 0 after, raw, above the original
  std::vector<std::string> layersAfter;
  std::size_t chosenAfter;  // the layer chosen when the list is shown again
  const char* asked;        // part of the first question, "" for none asked
  const char* told;         // part of the last message, "" for none
};

class Arrange : public ::testing::TestWithParam<ArrangeRow> {};

// Fighters and Capital both set craft 0's Pitch: the order decides which shows.
TEST_P(Arrange, WritesTheNewWinnerAfterTheQuestionSaysIt) {
  const ArrangeRow& row = GetParam();
  TwoLayers game;
  const Bytes before = game.game();
  const std::string record = game.record();
  StackView view;
  view.yes_ = row.confirmed;
  view.answers = row.answers;
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();

  editor.showMods();
  editor.CloseEditor();

  ASSERT_EQ(view.lists.size(), row.answers.size() + 1);
  EXPECT_EQ(Names(view.lists.back()), row.layersAfter);
  EXPECT_EQ(game.game().at(PitchAt(0)), Pitch(0) + row.pitch0);
  // Craft 1's Pitch only Fighters sets: no order changes it.
  EXPECT_EQ(game.game().at(PitchAt(1)), Pitch(1) + 1);
  if (*row.asked == '\0') {
    EXPECT_TRUE(view.questions.empty());
  } else {
    ASSERT_FALSE(view.questions.empty());
    EXPECT_TRUE(Has(view.questions[0], row.asked)) << view.questions[0];
  }
  if (!row.confirmed || *row.asked == '\0') {
    EXPECT_TRUE(test::SameBytes(game.game(), before));
    EXPECT_EQ(game.record(), record);
    return;
  }
  EXPECT_EQ(view.lists.back().chosen, row.chosenAfter);
  ASSERT_FALSE(view.messages.empty());
  EXPECT_TRUE(Has(view.messages.back(), row.told)) << view.messages.back();
  // The tool reads the same stack the window left.
  const std::string mods = Tool(game.folder(), {"mods"});
  for (const std::string& name : row.layersAfter) EXPECT_TRUE(Has(mods, name.substr(3, 7))) << mods;
}

const std::string kFightersWins = "Pitch " + std::to_string(Pitch(0) + 2) + " (layer 2, Capital) -> " +
                                  std::to_string(Pitch(0) + 1) + " (layer 2, Fighters)";

std::vector<ArrangeRow> ArrangeRows() {
  return {
      {"BottomUp",
       {{Kind::MoveUp, 0}},
       true,
       1,
       {"1. Capital", "2. Fighters"},
       1,
       "Move up: Move layer 1 (Fighters) up to height 2?",
       "Moved layer 1 (Fighters) up to height 2: 1 value written"},
      {"TopDown",
       {{Kind::MoveDown, 1}},
       true,
       1,
       {"1. Capital", "2. Fighters"},
       0,
       "Move down: Move layer 2 (Capital) down to height 1?",
       "Moved layer 2 (Capital) down to height 1"},
      {"UpThenDownAgain",
       {{Kind::MoveUp, 0}, {Kind::MoveDown, 1}},
       true,
       2,
       {"1. Fighters", "2. Capital"},
       0,
       kFightersWins.c_str(),
       "Moved layer 2 (Fighters) down to height 1"},
      {"NotConfirmed", {{Kind::MoveUp, 0}}, false, 2, {"1. Fighters", "2. Capital"}, 0, "Move layer 1 (Fighters)", ""},
      {"TopCannotGoUp", {{Kind::MoveUp, 1}}, true, 2, {"1. Fighters", "2. Capital"}, 1, "", ""},
      {"BottomCannotGoDown", {{Kind::MoveDown, 0}}, true, 2, {"1. Fighters", "2. Capital"}, 0, "", ""},
      {"DisableTop",
       {{Kind::ToggleEnabled, 1}},
       true,
       1,
       {"1. Fighters", "2. Capital (disabled)"},
       1,
       "Disable: Disable layer 2 (Capital)?",
       "Disabled layer 2 (Capital): 1 value written"},
      {"DisableThenEnable",
       {{Kind::ToggleEnabled, 1}, {Kind::ToggleEnabled, 1}},
       true,
       2,
       {"1. Fighters", "2. Capital"},
       1,
       "Disable layer 2 (Capital)",
       "Enabled layer 2 (Capital): 1 value written"},
      // Disabled under Capital, Fighters changes nothing on craft 0 but gives craft 1 back.
      {"DisableBottomNotConfirmed",
       {{Kind::ToggleEnabled, 0}},
       false,
       2,
       {"1. Fighters", "2. Capital"},
       0,
       "Disable layer 1 (Fighters)",
       ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, Arrange, ::testing::ValuesIn(ArrangeRows()), test::CaseName{});

// The question says each field's value and who gives it, before and after, in the window's words.
TEST(Arrange, TheQuestionNamesEachFieldsWinnerBeforeAndAfter) {
  TwoLayers game;
  StackView view;
  view.yes_ = false;
  view.answers = {{Kind::MoveUp, 0}};
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  editor.showMods();
  ASSERT_EQ(view.questions.size(), 1u);
  const std::string expected = "Pitch " + std::to_string(Pitch(0) + 2) + " (layer 2, Capital) -> " +
                               std::to_string(Pitch(0) + 1) + " (layer 2, Fighters)";
  EXPECT_TRUE(Has(view.questions[0], expected)) << view.questions[0];
  EXPECT_FALSE(Has(view.questions[0], "vellmora-craft") || Has(view.questions[0], "--")) << view.questions[0];
}

// Another program changing the stack while the question is open: nothing written, and said.
TEST(Arrange, AStackChangedWhileAskedIsNotWritten) {
  TwoLayers game;
  StackView view;
  view.answers = {{Kind::MoveUp, 0}};
  view.whileAsked = [&] {
    view.whileAsked = nullptr;
    Tool(game.folder(), {"remove", "2"});
  };
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  const std::string record = game.record();
  editor.showMods();
  editor.CloseEditor();
  ASSERT_FALSE(view.messages.empty());
  EXPECT_TRUE(Has(view.messages.back(), "changed while the question was open; nothing written"))
      << view.messages.back();
  EXPECT_EQ(Names(view.lists.back()), std::vector<std::string>{"1. Fighters"});
  EXPECT_EQ(game.game().at(PitchAt(0)), Pitch(0) + 1);
}

// The recorded mods taken off by a check of the game's files: the list offers
// Re-apply (not otherwise), and it puts them back as opening the folder does.
TEST(ReapplyFromTheList, OfferedOnlyWhileTheModsAreOffAndPutsThemBack) {
  TwoLayers game;
  {
    StackView view;
    ShipEditor editor(view, OsFileSystem(), game.folder());
    editor.Start();
    editor.showMods();
    ASSERT_EQ(view.lists.size(), 1u);
    EXPECT_FALSE(view.lists[0].reapplyOffered);
  }
  test::WriteFileBytes(game.gameFile(), test::ReadFileBytes(BackupPath(game.gameFile())));
  StackView view;
  view.yes_ = false;  // "Not now" on opening
  ShipEditor editor(view, OsFileSystem(), game.folder());
  editor.Start();
  ASSERT_EQ(view.questions.size(), 1u);
  view.yes_ = true;
  view.answers = {{Kind::Reapply, 0}};
  editor.showMods();
  editor.CloseEditor();
  ASSERT_EQ(view.lists.size(), 2u);
  EXPECT_TRUE(view.lists[0].reapplyOffered);
  EXPECT_FALSE(view.lists[1].reapplyOffered);
  ASSERT_EQ(view.questions.size(), 2u);
  EXPECT_TRUE(Has(view.questions[1], "Re-apply: ")) << view.questions[1];
  EXPECT_EQ(game.game().at(PitchAt(0)), Pitch(0) + 2);
  EXPECT_EQ(game.game().at(PitchAt(1)), Pitch(1) + 1);
  ASSERT_FALSE(view.messages.empty());
  EXPECT_TRUE(Has(view.messages.back(), "Applied the 2 recorded mods again")) << view.messages.back();
}

}  // namespace
}  // namespace vellmora
