// The window's table of every craft as the ship editor fills it, and the
// values typed into it written all or nothing, through a fake window on a
// real demo folder with a mod applied as a layer; each checks the bytes.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "craft/GameFile.h"
#include "editor/ShipEditor.h"
#include "tests/support/ControlTags.h"
#include "tests/support/QuietView.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"
#include "tools/cli/Commands.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using namespace test::tags;  // NOLINT: the control tags by name

// The index counts the demo game's crafts. It is not the catalogue position, which the selector
// and the command line take; use Craft(index).position for those.
const DemoCraft& Craft(std::size_t index) { return BuildDemoGame().crafts.at(index); }
// Position in the game file of the field's first byte: the craft's record offset plus the field's
// offset within the record.
std::size_t At(std::size_t index, Field field) {
  return static_cast<std::size_t>(Craft(index).offset + FieldInfoOf(field).offset);
}

// Answers the table from a queue (then Close, keeping what it was given) and
// the question about held values as told.
class TableView final : public test::QuietView {
 public:
  CraftTableAnswer showCraftTable(const CraftTableList& list, const std::vector<CraftTableEdit>& held) override {
    lists.push_back(list);
    helds.push_back(held);
    // The list was copied above, so it shows the file as it was before the other program acted.
    // The hook is emptied before it is called, so it acts during the first showing only, even when
    // the table comes back.
    if (whileShown) std::exchange(whileShown, nullptr)();
    // Handing the held values back means an emptied queue does not drop them: the editor still has
    // to ask about them before it closes.
    if (answers.empty()) return {CraftTableAnswer::Kind::Close, held, 0};
    CraftTableAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void showSelectorItem(int position) override { selectorShows = position; }
  UnwrittenAnswer askAboutUnwrittenEdits(const std::string&, const std::string& text) override {
    questions.push_back(text);
    // Discard lets the flow end once the queue is used up. Stay would bring the table back, and
    // with held values the question would come again without end.
    if (settle.empty()) return UnwrittenAnswer::Discard;
    const UnwrittenAnswer next = settle.front();
    settle.erase(settle.begin());
    return next;
  }
  void showMessage(MessageKind, const std::string& title, const std::string& text) override {
    messages.push_back(title + ": " + text);
  }
  void setPanelText(Panel panel, const std::string& text, Paint) override {
    if (panel == Panel::Status) status = text;
  }

  std::vector<CraftTableList> lists;
  std::vector<std::vector<CraftTableEdit>> helds;
  std::vector<CraftTableAnswer> answers;
  std::vector<UnwrittenAnswer> settle;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
  std::optional<int> selectorShows;
  std::string status;
  std::function<void()> whileShown;  // another program acting while the table is open
};

// Runs the command-line tool within the test process, on the given folder. It returns void because
// ASSERT_TRUE needs that; a failed parse leaves only this function, and the calling test goes on.
void Tool(const fs::path& folder, std::vector<std::string> words) {
  words.insert(words.begin(), {"--dir", folder.string()});
  const auto parsed = cli::ParseCommandLine(words);
  ASSERT_TRUE(std::holds_alternative<cli::Invocation>(parsed));
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream notes;
  EXPECT_TRUE(cli::RunCommand(std::get<cli::Invocation>(parsed), in, out, notes).ok()) << notes.str();
}

// The demo game with craft 0's Pitch one up from a layer "Pitches".
struct Game {
  // The layer is made in a second folder: a demo game there gets the new Pitch, its changes are
  // exported, and the export is applied to the game under test. That way the change arrives as a
  // mod and not as the user's own edit. The editor member is built before this body runs, so the
  // files need to exist only by the time Start is called. Checks here use EXPECT because ASSERT
  // can't be used in a constructor.
  Game() {
    EXPECT_TRUE(WriteDemoGame(OsFileSystem(), folder()).ok());
    const int pitch = Craft(0).raw.get(Field::Pitch);
    Tool(other(), {"make-demo", other().string()});
    Tool(other(), {"set", std::to_string(Craft(0).position), "Pitch=" + std::to_string(pitch + 1)});
    Tool(other(), {"export", "--changed", "-o", (dir.path() / "pitches.json").string()});
    std::string text = test::ReadText(dir.path() / "pitches.json");
    // Puts the title in as the first member of the JSON object. Its trailing comma relies on
    // another member following. The table later names the layer by this title.
    text.insert(text.find('{') + 1, "\n  \"title\": \"Pitches\",");
    test::WriteText(dir.path() / "pitches.json", text);
    Tool(folder(), {"apply", (dir.path() / "pitches.json").string()});
    editor.Start();
  }
  [[nodiscard]] fs::path folder() const { return dir.path() / "game"; }
  [[nodiscard]] fs::path other() const { return dir.path() / "other"; }
  [[nodiscard]] Bytes bytes() const { return test::ReadFileBytes(GameFilePath(folder())); }

  // The order of these members matters: the editor's initializer uses the view and, through
  // folder(), the directory, so both must be declared before it. They are also destroyed after it.
  test::TempDir dir;
  TableView view;
  ShipEditor editor{view, OsFileSystem(), folder()};
};

TEST(CraftTableList, EveryCraftWithItsMarkAndOrigin) {
  Game game;
  game.editor.showCraftTable();
  ASSERT_EQ(game.view.lists.size(), 1U);
  const CraftTableList& list = game.view.lists.front();
  ASSERT_EQ(list.rows.size(), BuildDemoGame().crafts.size());
  EXPECT_EQ(list.summary, "63 craft, 1 differs from the original.");
  const CraftTableCell& pitch = list.rows[0].cells[static_cast<std::size_t>(Field::Pitch)];
  EXPECT_TRUE(pitch.changed);
  EXPECT_EQ(pitch.mark, "changed, original " + std::to_string(Craft(0).raw.get(Field::Pitch)));
  EXPECT_EQ(pitch.origin, "layer 1, Pitches");
  EXPECT_EQ(pitch.tip,
            "From layer 1, Pitches; the original holds " + std::to_string(Craft(0).raw.get(Field::Pitch)) + ".");
  // Roll belongs to the same craft as the changed Pitch, which shows that marks and origins are
  // kept for each field and not for the whole craft.
  const CraftTableCell& roll = list.rows[0].cells[static_cast<std::size_t>(Field::Roll)];
  EXPECT_FALSE(roll.changed);
  EXPECT_EQ(roll.mark, "");
  EXPECT_EQ(roll.tip, "From the original.");
  EXPECT_FALSE(list.unchangeable);
}

TEST(CraftTableWrite, ValuesOfManyCraftAreWrittenTogetherAndNothingElse) {
  Game game;
  const Bytes before = game.bytes();
  // The edits name a row, a field and the value as the table displays it, which may differ from
  // the stored one: the hull rating typed as 3 is stored as 315.
  game.view.answers.push_back({CraftTableAnswer::Kind::Write, {{1, Field::Roll, 7}, {2, Field::HullRating, 3}}, 0});
  game.editor.showCraftTable();
  const Bytes after = game.bytes();
  const std::size_t roll = At(1, Field::Roll);
  const std::size_t hull = At(2, Field::HullRating);
  EXPECT_EQ(after[roll], 7);
  // The hull rating takes two bytes, low byte first: 315 is 59 + 1 * 256, so the bytes are 59 and
  // 1. Both are left out of the comparison below.
  EXPECT_EQ(after[hull] | (after[hull + 1] << 8), 315);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i != roll && i != hull && i != hull + 1) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  // Shown again with what the file holds now, the values held no more.
  ASSERT_EQ(game.view.lists.size(), 2U);
  EXPECT_TRUE(game.view.helds[1].empty());
  EXPECT_EQ(game.view.lists[1].rows[1].cells[static_cast<std::size_t>(Field::Roll)].origin, "your own edit");
  EXPECT_EQ(game.view.status, "Write Done");
  ASSERT_FALSE(game.view.messages.empty());
  EXPECT_NE(game.view.messages.back().find("Wrote 2 values of 2 craft"), std::string::npos)
      << game.view.messages.back();
}

TEST(CraftTableWrite, AValueAnotherProgramChangedMeanwhileWritesNothing) {
  Game game;
  // One up from the demo value, so it surely differs from what the table showed. The remainder
  // keeps it within a byte: 255 would become 0.
  const int roll = (Craft(2).raw.get(Field::Roll) + 1) % 256;
  game.view.whileShown = [&] {
    Tool(game.folder(), {"set", std::to_string(Craft(2).position), "Roll=" + std::to_string(roll)});
  };
  // Only the edit of craft 2 clashes with the other program. The one of craft 1 would be fine
  // alone and is there to show that a single clash holds back the whole write.
  game.view.answers.push_back({CraftTableAnswer::Kind::Write, {{1, Field::Roll, 7}, {2, Field::Roll, 9}}, 0});
  Bytes before = game.bytes();
  // The other program's write happens inside showCraftTable, after these bytes were read, so it is
  // added by hand to the expected contents.
  before[At(2, Field::Roll)] = static_cast<std::uint8_t>(roll);
  game.editor.showCraftTable();
  EXPECT_EQ(game.bytes(), before);
  ASSERT_FALSE(game.view.messages.empty());
  EXPECT_NE(game.view.messages.front().find("Roll changed since the table was shown; nothing written"),
            std::string::npos)
      << game.view.messages.front();
  // The table comes back with what the file holds now.
  ASSERT_EQ(game.view.lists.size(), 2U);
  EXPECT_EQ(game.view.lists[1].rows[2].cells[static_cast<std::size_t>(Field::Roll)].display, roll);
}

TEST(CraftTableClose, HeldValuesAreAskedAboutAndKeptWhenTheUserStays) {
  Game game;
  const Bytes before = game.bytes();
  const std::vector<CraftTableEdit> typed = {{3, Field::Pitch, 8}};
  game.view.answers.push_back({CraftTableAnswer::Kind::Close, typed, 0});
  // Stay brings the table back with the typed value. The answer queue is empty by then, so the
  // view closes again with that value still held, and the second question gets Discard. Hence two
  // questions and two showings.
  game.view.settle = {UnwrittenAnswer::Stay, UnwrittenAnswer::Discard};
  game.editor.showCraftTable();
  ASSERT_EQ(game.view.questions.size(), 2U);
  EXPECT_EQ(game.view.questions.front(), "1 value in the table is not written. Write them, discard them, or stay?");
  ASSERT_EQ(game.view.helds.size(), 2U);
  EXPECT_EQ(game.view.helds[1], typed);
  EXPECT_EQ(game.bytes(), before);
}

TEST(CraftTableClose, WriteAnsweredWritesTheHeldValues) {
  Game game;
  // Closing with a held value and answering Write must reach the file just as the table's own
  // write does.
  game.view.answers.push_back({CraftTableAnswer::Kind::Close, {{3, Field::Pitch, 8}}, 0});
  game.view.settle = {UnwrittenAnswer::Write};
  game.editor.showCraftTable();
  EXPECT_EQ(game.bytes()[At(3, Field::Pitch)], 8);
}

TEST(CraftTableShow, EnterShowsTheCraftOnlyWhileNothingIsHeld) {
  Game game;
  // The last number is the row to show. The first answer still holds a value, so it is refused
  // with a message and the table returns; the second holds none and goes through.
  game.view.answers.push_back({CraftTableAnswer::Kind::ShowCraft, {{3, Field::Pitch, 8}}, 4});
  game.view.answers.push_back({CraftTableAnswer::Kind::ShowCraft, {}, 4});
  game.editor.showCraftTable();
  ASSERT_EQ(game.view.messages.size(), 1U);
  EXPECT_NE(game.view.messages.front().find("values not written yet"), std::string::npos);
  // Row 4 is turned into two different numbers: the catalogue position for the selector and the
  // record offset for the editor.
  EXPECT_EQ(game.view.selectorShows, Craft(4).position);
  EXPECT_EQ(game.editor.record(), Craft(4).offset);
}

TEST(CraftTableOpen, AnEditOfTheWindowIsSettledFirst) {
  Game game;
  game.editor.SelectEntry(Craft(0).position);
  game.editor.SetSpinValue(kTagRoll, 3);
  // Staying keeps the window's edit, so the table must not open at all: no list reaches the view
  // and the editor is still in Editing.
  game.view.settle = {UnwrittenAnswer::Stay};
  game.editor.showCraftTable();
  EXPECT_TRUE(game.view.lists.empty());
  EXPECT_EQ(game.editor.mode(), ShipEditor::Mode::Editing);
}

}  // namespace
}  // namespace vellmora
