// Typing a row's value: what is read from the text, where the input is
// offered, and the one step it makes, with a fake window that answers the
// input as the test says.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "craft/GameFile.h"
#include "editor/ShipEditor.h"
#include "editor/ValueEntry.h"
#include "tests/support/ControlTags.h"
#include "tests/support/QuietView.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using namespace test::tags;  // NOLINT: the control tags by name

// The bytes are the UTF-8 forms of U+00A0 and U+202F, two and three bytes long. A group separator
// therefore has to be handled as a string; a single char could not hold either one.
constexpr char kNoBreakSpace[] = "\xC2\xA0";
constexpr char kNarrowNoBreakSpace[] = "\xE2\x80\xAF";

// One text read under one separator. An empty value means that the text must be refused.
struct ReadCase {
  const char* text;
  std::string separator;
  std::optional<int> value;
};

TEST(ReadTypedValue, TakesDigitsGroupedAsTheBoxesShowThemAndNothingElse) {
  // The literal with the no-break space is split in two because a hex escape takes in every hex
  // digit after it: written in one piece, the digits 234 would become part of the escape. Grouping
  // is checked by position, so "1,234" reads as 1234 while "12,34" and "1234,567" are refused.
  const ReadCase cases[] = {
      {"200", ",", 200},
      {"  42 ", ",", 42},
      {"0007", ",", 7},
      {"-5", ",", -5},
      {"1234", ",", 1234},
      {"1,234", ",", 1234},
      {"32,767", ",", 32767},
      {"1.234", ".", 1234},
      {"1'234", "'", 1234},
      {"1\xC2\xA0"
       "234",
       kNoBreakSpace, 1234},
      // A no-break space is typed as a plain one.
      {"1 234", kNoBreakSpace, 1234},
      {"1 234", kNarrowNoBreakSpace, 1234},
      {"1 234 567", kNoBreakSpace, 1234567},
      {"", ",", std::nullopt},
      {"   ", ",", std::nullopt},
      {"-", ",", std::nullopt},
      {"abc", ",", std::nullopt},
      {"12a", ",", std::nullopt},
      {"+5", ",", std::nullopt},
      {"2.5", ",", std::nullopt},
      // The other locale's separator is no separator here: "1.234" may mean one and a bit.
      {"1.234", ",", std::nullopt},
      {"1 234", ",", std::nullopt},
      {"12,34", ",", std::nullopt},
      {"1,,234", ",", std::nullopt},
      {",123", ",", std::nullopt},
      {"123,", ",", std::nullopt},
      {"1234,567", ",", std::nullopt},
      {"- 5", ",", std::nullopt},
      {"99999999999", ",", std::nullopt},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" with \"" + c.separator + "\"");
    const TypedValue read = ReadTypedValue(c.text, c.separator);
    EXPECT_EQ(read.value, c.value);
    // A result carries either a value or a problem: the problem text is empty exactly when a value
    // was read.
    EXPECT_EQ(read.problem.empty(), c.value.has_value()) << read.problem;
  }
}

TEST(CheckTypedValue, TakesTheRowsRangeOrTheValueItHoldsAndSaysTheRangeOtherwise) {
  // The braces give the tag, the field, the allowed range and the value now held. The second entry
  // holds 300, above its maximum of 255, to show that the held value is accepted besides the
  // range: 300 passes and 301 does not.
  const ValueEntry speed{3, Field::SpeedRating, {0, 255}, 4};
  const ValueEntry outside{5, Field::HullRating, {0, 255}, 300};
  struct Case {
    const ValueEntry* entry;
    const char* text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {&speed, "0", 0},
      {&speed, "255", 255},
      {&speed, "4", 4},
      {&speed, "256", std::nullopt},
      {&speed, "-1", std::nullopt},
      {&speed, "1,000", std::nullopt},
      {&speed, "x", std::nullopt},
      // A value held as read, outside the range, may stay as it is.
      {&outside, "300", 300},
      {&outside, "301", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TypedValue checked = CheckTypedValue(c.text, *c.entry, ",");
    EXPECT_EQ(checked.value, c.value);
    // The range is named whatever the reason for the refusal: "1,000" reads as 1000 and is too
    // large, "x" is no number, and both texts must say "from 0 to 255".
    if (!c.value) {
      EXPECT_NE(checked.problem.find("from 0 to 255"), std::string::npos) << checked.problem;
    }
  }
  // Text that cannot be read is also quoted back, so the player sees what was refused.
  EXPECT_NE(CheckTypedValue("x", speed, ",").problem.find("\"x\" is not a whole number"), std::string::npos);
}

// Answers the value input with the text the test gives, and keeps what a
// window would show.
class TypingView final : public test::QuietView {
 public:
  void setPanelText(Panel panel, const std::string& text, Paint) override { panels[panel] = text; }
  // The map keeps the last position of each row, while the list keeps every call in order. Only
  // the list can tell one call from several, or from none.
  void setSpinPosition(int tag, int position) override {
    spins[tag] = position;
    spinCalls.push_back(tag);
  }
  void setEnabled(Control control, bool isEnabled) override { enabled[control] = isEnabled; }
  void showUnwrittenEdits(bool isUnwritten) override { unwritten = isUnwritten; }
  void showMessage(MessageKind kind, const std::string& title, const std::string& text) override {
    messages.push_back({kind, title, text});
  }
  // The entry is recorded before the answer goes back, so a test can tell that the input was
  // offered even when it was cancelled. An empty answer stands for cancelling.
  std::optional<std::string> askValue(const ValueEntry& entry) override {
    asked.push_back(entry);
    return answer;
  }
  std::string digitGroupSeparator() const override { return separator; }

  struct Message {
    MessageKind kind;
    std::string title;
    std::string text;
  };
  std::optional<std::string> answer;
  std::string separator = ",";
  std::vector<ValueEntry> asked;
  std::map<Panel, std::string> panels;
  std::map<int, int> spins;
  std::vector<int> spinCalls;
  std::map<Control, bool> enabled;
  bool unwritten = false;
  std::vector<Message> messages;
};

// The demo game must hold a craft of the wanted kind, since the search result is dereferenced at
// once.
const DemoCraft& CraftWithShield(bool shield) {
  const auto& crafts = BuildDemoGame().crafts;
  return *std::find_if(crafts.begin(), crafts.end(),
                       [&](const DemoCraft& craft) { return (craft.raw.get(Field::ShieldEquipped) == 1) == shield; });
}

// Gives the first catalogue position that is not a craft, or -1 if there is none.
int HeadingPosition() {
  for (int position = 0; position < kCatalogueEntries; ++position)
    if (BuildDemoGame().catalogue.isNonCraft(position)) return position;
  return -1;
}

// The demo game opened as the window opens it, a craft picked.
struct Typing {
  // The demo game is written through the plain file system, so the faults cannot spoil the setup.
  // They are put in place before Start, so that opening the game already meets them.
  explicit Typing(test::Faults faults = {}) {
    EXPECT_TRUE(WriteDemoGame(OsFileSystem(), dir.path()).ok());
    files.faults = std::move(faults);
    editor.Start();
  }
  void pick(const DemoCraft& craft) {
    editor.SelectEntry(craft.position);
    // Forgets the spin calls made so far, so that a later check counts only those that follow the
    // pick.
    view.spinCalls.clear();
  }
  // Types `text` into the row of `tag` and answers the input with it.
  void type(int tag, std::optional<std::string> text) {
    // The answer must be in place first, because the view is asked for it while enterValue runs.
    view.answer = std::move(text);
    editor.enterValue(tag);
  }
  [[nodiscard]] Bytes gameBytes() const { return test::ReadFileBytes(GameFilePath(dir.path())); }

  // Members are built in this order and destroyed in reverse. The editor is made from the
  // directory, the file system and the view, so it has to stay last.
  test::TempDir dir;
  test::FaultyFileSystem files;
  TypingView view;
  ShipEditor editor{view, files, dir.path()};
};

TEST(ShipEditorEnterValue, ATypedValueIsOneStepThatBeginsTheEdit) {
  Typing t;
  const DemoCraft& craft = CraftWithShield(true);
  t.pick(craft);
  const CraftAttributes shown = ToDisplayUnits(craft.raw);
  // Picks a value that differs from the one shown: 200, or 201 if the hull is already 200. Typing
  // the held value would begin no edit.
  const int hull = shown.get(Field::HullRating) == 200 ? 201 : 200;
  t.type(kTagHull, std::to_string(hull));
  ASSERT_EQ(t.view.asked.size(), 1u);
  const ValueEntry& asked = t.view.asked.front();
  EXPECT_EQ(asked.tag, kTagHull);
  EXPECT_EQ(asked.field, Field::HullRating);
  EXPECT_EQ(asked.range.min, 0);
  EXPECT_EQ(asked.range.max, 255);
  EXPECT_EQ(asked.current, shown.get(Field::HullRating));
  // One call for the whole change, not one for each step between the old and the new value.
  EXPECT_EQ(t.view.spinCalls, std::vector<int>{kTagHull});
  EXPECT_EQ(t.view.spins[kTagHull], hull);
  EXPECT_EQ(t.editor.values().get(Field::HullRating), hull);
  EXPECT_EQ(t.editor.mode(), ShipEditor::Mode::Editing);
  EXPECT_TRUE(t.view.enabled[Control::BtnUpdate]);
  EXPECT_FALSE(t.view.enabled[Control::CboSelect]);
  EXPECT_TRUE(t.view.unwritten);
  EXPECT_TRUE(t.view.messages.empty());

  // Power as its box shows it, with the thousands separator; then the missile
  // total follows a typed capacity.
  t.view.separator = kNoBreakSpace;
  t.type(kTagPower, "1 234");
  EXPECT_EQ(t.editor.values().get(Field::Power), 1234);
  t.type(kTagMissileCapacity, "7");
  // The total is the typed capacity times the craft's multiplier: with a multiplier of 3, a
  // capacity of 7 would show 21.
  EXPECT_EQ(t.view.panels[Panel::TotalMissile], std::to_string(7 * shown.get(Field::MissileMultiplier)));

  // Esc puts back the values read, as after arrow clicks.
  t.editor.discardEdit();
  // A single discard undoes the hull, power and capacity edits together.
  EXPECT_EQ(t.editor.values(), shown);
  EXPECT_EQ(t.editor.mode(), ShipEditor::Mode::Browsing);
}

TEST(ShipEditorEnterValue, CancelledUnchangedOrRefusedChangesNothing) {
  struct Case {
    const char* what;
    std::optional<std::string> typed;  // none: cancelled; "=": the value held
    bool told;
  };
  const Case cases[] = {{"Cancelled", std::nullopt, false}, {"Unchanged", "=", false},    {"OutOfRange", "256", true},
                        {"Negative", "-3", true},           {"NotANumber", "lots", true}, {"Empty", "", true}};
  const DemoCraft& craft = CraftWithShield(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Typing t;
    t.pick(craft);
    const CraftAttributes before = t.editor.values();
    // An empty optional is not equal to "=", so the cancelled case passes through unchanged. Only
    // "=" is replaced by the speed now held.
    const std::optional<std::string> typed = c.typed == "=" ? std::to_string(before.get(Field::SpeedRating)) : c.typed;
    t.type(kTagSpeed, typed);
    EXPECT_EQ(t.view.asked.size(), 1u);
    EXPECT_EQ(t.editor.values(), before);
    EXPECT_EQ(t.editor.mode(), ShipEditor::Mode::Browsing);
    // The selector is never locked (the window starts with it enabled).
    const auto selector = t.view.enabled.find(Control::CboSelect);
    // Looked up with find because the map knows only controls that were set. Indexing a missing
    // one would insert false, which would look like a locked selector.
    EXPECT_TRUE(selector == t.view.enabled.end() || selector->second);
    EXPECT_FALSE(t.view.unwritten);
    EXPECT_TRUE(t.view.spinCalls.empty());
    // An assertion that ends the test on failure, as the lines below index the first message.
    ASSERT_EQ(t.view.messages.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(t.view.messages[0].title, "Value not set");
      EXPECT_NE(t.view.messages[0].text.find("from 0 to 255"), std::string::npos) << t.view.messages[0].text;
      EXPECT_NE(t.view.messages[0].text.find("Nothing was changed."), std::string::npos);
    }
  }
}

TEST(ShipEditorEnterValue, OfferedOnlyWhereTheRowsArrowsCouldBeClicked) {
  const DemoCraft& shielded = CraftWithShield(true);
  const DemoCraft& unshielded = CraftWithShield(false);
  {
    SCOPED_TRACE("nothing picked, a heading, then a craft");
    Typing t;
    EXPECT_FALSE(t.editor.valueEntryFor(kTagSpeed));
    t.editor.SelectEntry(HeadingPosition());
    EXPECT_FALSE(t.editor.valueEntryFor(kTagSpeed));
    t.pick(shielded);
    EXPECT_TRUE(t.editor.valueEntryFor(kTagSpeed));
    // Neither 0 nor the tag past the last belongs to a row, so nothing is offered even with a
    // craft picked.
    EXPECT_FALSE(t.editor.valueEntryFor(0));
    EXPECT_FALSE(t.editor.valueEntryFor(kTagPastTheLast));
  }
  {
    SCOPED_TRACE("the shield's row follows its box");
    Typing t;
    t.pick(unshielded);
    EXPECT_FALSE(t.editor.valueEntryFor(kTagShield));
    t.type(kTagShield, "9");
    EXPECT_TRUE(t.view.asked.empty());
    // Ticking the box within an edit opens the shield's row, and the same typed 9 that was ignored
    // before is now taken.
    t.editor.BeginEdit();
    t.editor.SetEquipment(kTagShieldBox, true);
    EXPECT_TRUE(t.editor.valueEntryFor(kTagShield));
    t.type(kTagShield, "9");
    EXPECT_EQ(t.editor.values().get(Field::ShieldRating), 9);
  }
  {
    SCOPED_TRACE("a game file that can only be browsed");
    test::Faults faults;
    // Fails only the opening of the game file for update. Reading still works, so the craft can be
    // picked and shown.
    faults.failOpen = [](const fs::path& path, OpenMode mode) {
      return path.filename() == kGameFileName && mode == OpenMode::Update;
    };
    Typing t(faults);
    t.pick(shielded);
    t.type(kTagSpeed, "9");
    EXPECT_TRUE(t.view.asked.empty());
    EXPECT_EQ(t.editor.mode(), ShipEditor::Mode::Browsing);
  }
  {
    SCOPED_TRACE("a write waiting for another editor");
    Typing t;
    t.pick(shielded);
    auto other = GameFile::open(OsFileSystem(), GameFilePath(t.dir.path()));
    ASSERT_TRUE(other.ok());
    // The lock is held by this variable until the block ends, which keeps the editor's write
    // waiting through the checks below.
    auto held = other->lockForWriting();
    ASSERT_TRUE(held.ok());
    t.type(kTagLaser1, "9");
    ASSERT_EQ(t.view.asked.size(), 1u);
    t.editor.Write();
    ASSERT_EQ(t.editor.mode(), ShipEditor::Mode::Waiting);
    const Bytes before = t.gameBytes();
    t.type(kTagLaser2, "9");
    // Still the one question from the first laser: while the write waits, the second row's input
    // is not offered, and neither the values nor the file on disk change.
    EXPECT_EQ(t.view.asked.size(), 1u);
    EXPECT_NE(t.editor.values().get(Field::Laser2), 9);
    EXPECT_EQ(t.gameBytes(), before);
  }
}

}  // namespace
}  // namespace vellmora
