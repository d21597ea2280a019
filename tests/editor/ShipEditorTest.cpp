#include "editor/ShipEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "craft/GameFile.h"
#include "os/StopSignals.h"
#include "tests/support/QuietView.h"
#include "tests/support/ControlTags.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using namespace test::tags;  // NOLINT: the control tags by name
using Calls = std::vector<std::string>;

std::string PanelName(Panel panel) {
  switch (panel) {
    case Panel::Status: return "Status";
    case Panel::Found: return "Found";
    case Panel::Offset: return "Offset";
    case Panel::Prefix: return "Prefix";
    case Panel::TotalMissile: return "TotalMissile";
  }
  return "?";
}

std::string ControlName(Control control) {
  switch (control) {
    case Control::MultiplierGroup: return "MultiplierGroup";
    case Control::GameValues: return "GameValues";
    case Control::Additional: return "Additional";
    case Control::UDShield: return "UDShield";
    case Control::BtnUpdate: return "BtnUpdate";
    case Control::CboSelect: return "CboSelect";
    case Control::SpinArrows: return "SpinArrows";
    case Control::EquipmentBoxes: return "EquipmentBoxes";
  }
  return "?";
}

struct Message {
  MessageKind kind;
  std::string title;
  std::string text;
};

// Records every display operation in order and keeps what a window would
// show. A box that changes state calls SetEquipment back, as a real check
// box's click event does; one set to the state it has raises nothing.
class RecordingView final : public test::QuietView {
 public:
  void attach(ShipEditor& editor) { editor_ = &editor; }

  void setPanelText(Panel panel, const std::string& text, Paint paint) override {
    calls.push_back("text " + PanelName(panel) + " \"" + text + "\"" + (paint == Paint::AtOnce ? " at once" : ""));
    panels[panel] = text;
  }
  void setSpinPosition(int tag, int position) override {
    calls.push_back("spin " + std::to_string(tag) + " " + std::to_string(position));
    spins[tag] = position;
  }
  void setEquipmentTicked(int tag, bool isTicked) override {
    calls.push_back("tick " + std::to_string(tag) + (isTicked ? " on" : " off"));
    if (ticked[tag] == isTicked) return;
    ticked[tag] = isTicked;
    editor_->SetEquipment(tag, isTicked);
  }
  void setEnabled(Control control, bool isEnabled) override {
    calls.push_back((isEnabled ? "enable " : "disable ") + ControlName(control));
    enabled[control] = isEnabled;
  }
  void appendSelectorItem(const std::string& text) override {
    calls.push_back("item " + text);
    items.push_back(text);
  }
  void showUnwrittenEdits(bool isUnwritten) override {
    calls.push_back(isUnwritten ? "unwritten on" : "unwritten off");
    unwritten = isUnwritten;
  }
  void showMessage(MessageKind kind, const std::string& title, const std::string& text) override {
    calls.push_back("message " + title);
    messages.push_back({kind, title, text});
  }
  // Answers as the test says; a question no test expects answers Stay.
  UnwrittenAnswer askAboutUnwrittenEdits(const std::string& title, const std::string& text) override {
    calls.push_back("ask " + title);
    questions.push_back(text);
    return answer;
  }
  // Retry while retries are left, then Cancel.
  bool askRetry(MessageKind kind, const std::string& title, const std::string& text) override {
    calls.push_back("ask retry " + title);
    messages.push_back({kind, title, text});
    return retries > 0 && retries-- > 0;
  }
  void setToolTip(Control control, const std::string& text) override {
    calls.push_back("tip " + ControlName(control));
    tips[control] = text;
  }
  void startLockWaitTimer(std::chrono::milliseconds interval) override {
    calls.push_back("start timer " + std::to_string(interval.count()) + " ms");
    timerRunning = true;
  }
  void stopLockWaitTimer() override {
    calls.push_back("stop timer");
    timerRunning = false;
  }

  // The user clicks a box: the focus enters it first, then its state flips.
  void clickBox(int tag) {
    editor_->BeginEdit();
    ticked[tag] = !ticked[tag];
    editor_->SetEquipment(tag, ticked[tag]);
  }
  [[nodiscard]] bool groupsEnabled() const {
    return isEnabled(Control::MultiplierGroup) && isEnabled(Control::GameValues) && isEnabled(Control::Additional);
  }
  [[nodiscard]] bool isEnabled(Control control) const {
    const auto it = enabled.find(control);
    return it != enabled.end() && it->second;
  }
  [[nodiscard]] bool saw(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  Calls calls;
  std::map<Panel, std::string> panels;
  std::map<int, int> spins;
  std::map<int, bool> ticked;
  std::map<Control, bool> enabled;  // controls never set keep the window's initial state: disabled
  std::vector<std::string> items;
  bool unwritten = false;
  std::vector<Message> messages;
  std::vector<std::string> questions;
  UnwrittenAnswer answer = UnwrittenAnswer::Stay;
  int retries = 0;
  std::map<Control, std::string> tips;
  bool timerRunning = false;

 private:
  ShipEditor* editor_ = nullptr;
};

const DemoGame& Demo() { return BuildDemoGame(); }

RecordOffset OffsetOf(int position) {
  const auto& crafts = Demo().crafts;
  const auto it = std::find_if(crafts.begin(), crafts.end(), [&](const DemoCraft& c) { return c.position == position; });
  EXPECT_NE(it, crafts.end()) << "no demo craft at " << position;
  return it == crafts.end() ? 0 : it->offset;
}

// A game folder described in code: the demo catalogue and executable with
// chosen entries changed, written into a temporary folder.
class GameFolder {
 public:
  GameFolder() : catalogue_(Demo().catalogue), exe_(Demo().gameFile) {}

  GameFolder& craft(int position, const CraftAttributes& raw) {
    EncodeFields(raw, std::span(exe_).subspan(static_cast<std::size_t>(OffsetOf(position)), kBlockSize));
    return *this;
  }
  // Gives the entry a new name and key; the key replaces the old one in the file.
  GameFolder& entry(int position, std::string name, const std::string& key) {
    const auto at = exe_.begin() + OffsetOf(position);
    std::copy(key.begin(), key.end(), at);
    catalogue_.setEntry(position, {std::move(name), key});
    return *this;
  }
  // A key that stands nowhere in the file.
  GameFolder& keyMissing(int position) {
    catalogue_.setEntry(position, {catalogue_.name(position), "QQQQQQ"});
    return *this;
  }
  // The file ends inside this craft's block.
  GameFolder& endInsideBlockOf(int position) {
    exe_.resize(static_cast<std::size_t>(OffsetOf(position)) + kBlockSize / 2);
    return *this;
  }
  GameFolder& withoutCatalogue() { return catalogueAs(Kind::Missing); }
  GameFolder& catalogueIsFolder() { return catalogueAs(Kind::Folder); }
  GameFolder& withoutGameFile() { return gameFileAs(Kind::Missing); }
  GameFolder& gameFileIsFolder() { return gameFileAs(Kind::Folder); }

  void writeTo(const fs::path& folder) const {
    Place(CataloguePath(folder), catalogueKind_, catalogue_.serialize());
    Place(GameFilePath(folder), gameFileKind_, exe_);
  }

 private:
  enum class Kind { File, Missing, Folder };
  static void Place(const fs::path& path, Kind kind, const Bytes& bytes) {
    if (kind == Kind::File) test::WriteFileBytes(path, bytes);
    if (kind == Kind::Folder) fs::create_directories(path);
  }
  GameFolder& catalogueAs(Kind kind) {
    catalogueKind_ = kind;
    return *this;
  }
  GameFolder& gameFileAs(Kind kind) {
    gameFileKind_ = kind;
    return *this;
  }

  CraftCatalogue catalogue_;
  Bytes exe_;
  Kind catalogueKind_ = Kind::File;
  Kind gameFileKind_ = Kind::File;
};

GameFolder Shaped(const std::function<void(GameFolder&)>& shape, GameFolder folder = GameFolder()) {
  shape(folder);
  return folder;
}

bool IsGameFile(const fs::path& path) { return path.filename() == kGameFileName; }

// Faults with one kind of failure set.
template <class Predicate>
test::Faults With(Predicate test::Faults::*kind, std::type_identity_t<Predicate> when) {
  test::Faults faults;
  faults.*kind = std::move(when);
  return faults;
}

// One run of the editor over one game folder, started as the window would.
struct Session {
  // `retries`: how many times the user answers Retry before Cancel.
  explicit Session(const GameFolder& folder = GameFolder(), test::Faults faults = {}, int retries = 0) {
    fs.faults = std::move(faults);
    view.retries = retries;
    folder.writeTo(dir.path());
    view.attach(editor);
    editor.Start();
  }
  // Picks an entry and forgets the calls made so far.
  void pick(int position) {
    editor.SelectEntry(position);
    view.calls.clear();
  }
  // The one message the user was shown, of the kind expected.
  [[nodiscard]] Message onlyMessage(MessageKind kind) const {
    EXPECT_EQ(view.messages.size(), 1u);
    if (view.messages.empty()) return {kind, "(no message)", ""};
    EXPECT_EQ(view.messages.front().kind, kind) << view.messages.front().text;
    return view.messages.front();
  }
  [[nodiscard]] fs::path gameFile() const { return GameFilePath(dir.path()); }
  [[nodiscard]] Bytes gameBytes() const { return test::ReadFileBytes(gameFile()); }
  [[nodiscard]] CraftAttributes rawInFile(int position) const {
    const Bytes bytes = gameBytes();
    return DecodeBlock(ByteView(bytes).subspan(static_cast<std::size_t>(OffsetOf(position)), kBlockSize));
  }

  test::TempDir dir;
  test::FaultyFileSystem fs;
  RecordingView view;
  ShipEditor editor{view, fs, dir.path()};
};

// Craft positions of the demo catalogue used below.
constexpr int kCraft = 2;
constexpr int kOtherCraft = 3;

// Stored values that read as round display values.
CraftAttributes SampleRaw() {
  CraftAttributes raw;
  raw.set(Field::Hyperdrive, 1);
  raw.set(Field::ShieldEquipped, 1);
  raw.set(Field::ShieldRating, 150);  // 3
  raw.set(Field::HullRating, 210);    // 2
  raw.set(Field::Power, 700);
  raw.set(Field::SpeedRating, 9);     // 4
  raw.set(Field::Acceleration, 18);   // 8
  raw.set(Field::Pitch, 40);
  raw.set(Field::Roll, 41);
  raw.set(Field::Laser1, 3);
  raw.set(Field::Laser2, 2);
  raw.set(Field::MissileCapacity, 3);
  raw.set(Field::MissileMultiplier, 5);
  raw.set(Field::Countermeasure, 12);
  return raw;
}

// SampleRaw with some fields changed.
CraftAttributes SampleRawWith(std::initializer_list<std::pair<Field, int>> changes) {
  CraftAttributes raw = SampleRaw();
  for (const auto& [field, value] : changes) raw.set(field, value);
  return raw;
}

// A session whose craft kCraft holds `raw` in the file, picked.
struct CraftSession : Session {
  explicit CraftSession(const CraftAttributes& raw = SampleRaw(), test::Faults faults = {})
      : Session(GameFolder().craft(kCraft, raw), std::move(faults)) {
    pick(kCraft);
  }
};

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Calls kClearedTexts = {"text Status \"None\"", "text Found \"None\"", "text Offset \"None\"",
                             "text TotalMissile \"\"", "text Prefix \"\""};
// Boxes that were unticked already raise nothing.
const Calls kClearedDisplay = Join({kClearedTexts, {"tick 1 off", "tick 2 off"}});
// After a craft with both boxes ticked: unticking the shield box disables UDShield.
const Calls kClearedAfterEquipped = Join({kClearedTexts, {"tick 1 off", "disable UDShield", "tick 2 off"}});
const Calls kResetControls = {
    "spin 1 0",  "spin 2 0",  "spin 3 0", "spin 4 0",  "spin 5 0",  "spin 6 0",
    "spin 7 0",  "spin 8 0",  "spin 9 0", "spin 10 0", "spin 11 0", "spin 12 0",
    "disable MultiplierGroup", "disable GameValues", "disable Additional",
};
const Calls kEnableGroups = {"enable MultiplierGroup", "enable GameValues", "enable Additional"};
const Calls kSearchStarts = {"text Status \"Searching...\" at once", "text Found \"\" at once",
                             "text Offset \"\" at once"};
const Calls kWriteStarts = {"disable BtnUpdate", "enable CboSelect", "unwritten off"};

// Parameterised cases print as their name instead of their bytes.
template <class Case>
  requires requires(const Case& c) { c.what; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// --- start-up and picking -------------------------------------------------------

TEST(ShipEditorStart, ClearsDisablesAndListsAllEntries) {
  Session s(GameFolder().entry(5, "Caf\xE9 Racer", "VKCAF"));
  Calls expected = Join({kClearedDisplay, kResetControls});
  for (int position = 0; position < kCatalogueEntries; ++position)
    expected.push_back("item " + (position == 5 ? std::string("Caf\xC3\xA9 Racer") : Demo().catalogue.name(position)));
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.view.items.size(), 71u);
  EXPECT_FALSE(s.view.isEnabled(Control::UDShield));
  EXPECT_TRUE(s.view.messages.empty());
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
}

TEST(ShipEditorSelect, FoundCraftShowsItsBlockInOrder) {
  CraftAttributes shown = SampleRaw();
  shown.set(Field::Hyperdrive, 0);  // the box stays unticked, so only the shield box calls back
  Session s(GameFolder()
                .craft(kOtherCraft, SampleRaw())
                .craft(kCraft, shown)
                .entry(kCraft, "Tessel Dart", "VK\xE9Z"));
  s.pick(kOtherCraft);
  s.editor.SelectEntry(kCraft);
  const std::string offset = std::to_string(OffsetOf(kCraft));
  const Calls expected = Join({
      kEnableGroups,
      kClearedAfterEquipped,
      kSearchStarts,
      {"text Prefix \"VK\xC3\xA9Z\"", "text Found \"Found\" at once", "text Offset \"" + offset + "\" at once",
       "text TotalMissile \"15\"", "tick 2 off", "tick 1 on", "enable UDShield", "text Status \"Search Done\"",
       "spin 1 3", "spin 2 5", "spin 3 4", "spin 4 8", "spin 5 2", "spin 6 700", "spin 7 40", "spin 8 41",
       "spin 9 3", "spin 10 2", "spin 11 12", "spin 12 3"},
  });
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.editor.record(), OffsetOf(kCraft));
  EXPECT_EQ(s.editor.values(), ToDisplayUnits(shown));
  EXPECT_TRUE(s.view.groupsEnabled());
  EXPECT_TRUE(s.view.messages.empty());
}

struct FlagCase {
  const char* what;
  std::uint8_t hyperdrive;
  std::uint8_t shield;
  bool hyperdriveTicked;
  bool shieldTicked;
};

class ShipEditorFlags : public ::testing::TestWithParam<FlagCase> {};

// Only a flag of 1 ticks a box; any other value is held and written back as read.
TEST_P(ShipEditorFlags, TickOnlyOnOneAndWriteBackAsHeld) {
  const auto& c = GetParam();
  const CraftAttributes raw = SampleRawWith({{Field::Hyperdrive, c.hyperdrive}, {Field::ShieldEquipped, c.shield}});
  CraftSession s(raw);
  EXPECT_EQ(s.view.ticked[kTagHyperdriveBox], c.hyperdriveTicked);
  EXPECT_EQ(s.view.ticked[kTagShieldBox], c.shieldTicked);
  EXPECT_EQ(s.view.isEnabled(Control::UDShield), c.shieldTicked);
  EXPECT_EQ(s.editor.values().get(Field::Hyperdrive), c.hyperdrive);
  EXPECT_EQ(s.editor.values().get(Field::ShieldEquipped), c.shield);

  s.editor.BeginEdit();
  s.editor.Write();
  EXPECT_EQ(s.rawInFile(kCraft), raw);
}

INSTANTIATE_TEST_SUITE_P(Flags, ShipEditorFlags,
                         ::testing::Values(FlagCase{"NeitherSet", 0, 0, false, false},
                                           FlagCase{"HyperdriveOnly", 1, 0, true, false},
                                           FlagCase{"ShieldOnly", 0, 1, false, true},
                                           FlagCase{"BothSet", 1, 1, true, true},
                                           FlagCase{"TwoIsNotTicked", 2, 2, false, false}),
                         test::CaseName{});

class ShipEditorNonCraft : public ::testing::TestWithParam<int> {};

TEST_P(ShipEditorNonCraft, ClearsAndDisablesAfterACraft) {
  CraftSession s;
  s.editor.SelectEntry(GetParam());
  const Calls expected = Join({
      kEnableGroups,
      kClearedAfterEquipped,
      kResetControls,
  });
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.editor.record(), std::nullopt);
  EXPECT_FALSE(s.view.groupsEnabled());
  EXPECT_FALSE(s.view.isEnabled(Control::BtnUpdate));
  // Held values stay; only the unticked boxes cleared their flags.
  CraftAttributes expectedHeld = ToDisplayUnits(SampleRaw());
  expectedHeld.set(Field::Hyperdrive, 0);
  expectedHeld.set(Field::ShieldEquipped, 0);
  EXPECT_EQ(s.editor.values(), expectedHeld);
}

INSTANTIATE_TEST_SUITE_P(Headings, ShipEditorNonCraft, ::testing::ValuesIn(NonCraftPositions));

TEST(ShipEditorSelect, NotFoundKeepsThePreviousValuesAndGroups) {
  Session s(GameFolder().craft(kCraft, SampleRaw()).keyMissing(kOtherCraft));
  s.pick(kCraft);
  const auto spinsBefore = s.view.spins;
  s.editor.SelectEntry(kOtherCraft);
  const Calls expected = Join({
      kEnableGroups,
      kClearedAfterEquipped,
      kSearchStarts,
      {"text Prefix \"QQQQQQ\"", "text Found \"Not Found\"", "text Status \"Search Done\""},
  });
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.view.panels[Panel::Offset], "");
  EXPECT_EQ(s.view.spins, spinsBefore);
  EXPECT_TRUE(s.view.groupsEnabled());
  EXPECT_EQ(s.editor.record(), std::nullopt);
  EXPECT_TRUE(s.view.messages.empty());
}

// --- editing ------------------------------------------------------------------

struct LockCase {
  const char* what;
  std::function<void(Session&)> act;
};

class ShipEditorLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(ShipEditorLock, EditingLocksTheSelectorUntilWrite) {
  CraftSession s;
  GetParam().act(s);
  ASSERT_GE(s.view.calls.size(), 3u);
  EXPECT_EQ(Calls(s.view.calls.begin(), s.view.calls.begin() + 3),
            (Calls{"enable BtnUpdate", "disable CboSelect", "unwritten on"}));
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);

  s.view.calls.clear();
  s.editor.Write();
  EXPECT_EQ(Calls(s.view.calls.begin(), s.view.calls.begin() + 3), kWriteStarts);
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
  EXPECT_FALSE(s.view.isEnabled(Control::BtnUpdate));
  EXPECT_TRUE(s.view.isEnabled(Control::CboSelect));
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ShipEditorLock,
    ::testing::Values(LockCase{"SpinClick", [](Session& s) { s.editor.SetSpinValue(kTagLaser1, 4); }},
                      LockCase{"FocusIntoBoxOnly", [](Session& s) { s.editor.BeginEdit(); }},
                      LockCase{"BoxClick", [](Session& s) { s.view.clickBox(kTagHyperdriveBox); }},
                      LockCase{"UnknownTag", [](Session& s) { s.editor.SetSpinValue(13, 4); }}),
    test::CaseName{});

struct SpinCase {
  const char* what;
  int tag;
  int position;
  Field field;
  int held;
};

class ShipEditorSpins : public ::testing::TestWithParam<SpinCase> {};

TEST_P(ShipEditorSpins, TagStoresItsField) {
  const auto& c = GetParam();
  CraftSession s;
  s.editor.SetSpinValue(c.tag, c.position);
  CraftAttributes expected = ToDisplayUnits(SampleRaw());
  expected.set(c.field, c.held);
  EXPECT_EQ(s.editor.values(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ShipEditorSpins,
    ::testing::Values(SpinCase{"MissileCapacity", 1, 7, Field::MissileCapacity, 7},
                      SpinCase{"MissileMultiplier", 2, 9, Field::MissileMultiplier, 9},
                      SpinCase{"Speed", 3, 11, Field::SpeedRating, 11},
                      SpinCase{"Accel", 4, 13, Field::Acceleration, 13},
                      SpinCase{"Hull", 5, 300, Field::HullRating, 300},
                      SpinCase{"Power", 6, 1234, Field::Power, 1234},
                      SpinCase{"Pitch", 7, 15, Field::Pitch, 15},
                      SpinCase{"Roll", 8, 16, Field::Roll, 16},
                      SpinCase{"Laser1", 9, 5, Field::Laser1, 5},
                      SpinCase{"Laser2", 10, 6, Field::Laser2, 6},
                      SpinCase{"Counter", 11, 20, Field::Countermeasure, 20},
                      SpinCase{"Shield", 12, 40, Field::ShieldRating, 40},
                      SpinCase{"EightBitKeepsLowBits", 9, 300, Field::Laser1, 44},
                      // Tags outside 1 to 12 store nothing: the field keeps its value.
                      SpinCase{"TagZero", 0, 99, Field::Power, 700},
                      SpinCase{"TagThirteen", 13, 99, Field::Power, 700}),
    test::CaseName{});

struct TotalCase {
  const char* what;
  std::uint8_t capacity;
  std::uint8_t multiplier;
  int tag;
  int position;
  std::string shownAtPick;
  std::string shownAfter;
};

class ShipEditorTotal : public ::testing::TestWithParam<TotalCase> {};

TEST_P(ShipEditorTotal, FollowsBothMissileControls) {
  const auto& c = GetParam();
  CraftSession s(SampleRawWith({{Field::MissileCapacity, c.capacity}, {Field::MissileMultiplier, c.multiplier}}));
  EXPECT_EQ(s.view.panels[Panel::TotalMissile], c.shownAtPick);
  s.editor.SetSpinValue(c.tag, c.position);
  EXPECT_EQ(s.view.panels[Panel::TotalMissile], c.shownAfter);
  EXPECT_EQ(s.view.saw("text TotalMissile \"" + c.shownAfter + "\""), c.tag == 1 || c.tag == 2);
}

INSTANTIATE_TEST_SUITE_P(Totals, ShipEditorTotal,
                         ::testing::Values(TotalCase{"CapacityRaised", 3, 5, 1, 4, "15", "20"},
                                           TotalCase{"MultiplierToZero", 10, 4, 2, 0, "40", "0"},
                                           TotalCase{"Largest", 255, 254, 2, 255, "64770", "65025"},
                                           TotalCase{"OtherTagLeavesIt", 10, 4, 9, 1, "40", "40"}),
                         test::CaseName{});

TEST(ShipEditorEdit, ShieldBoxEnablesShieldRating) {
  CraftSession s(SampleRawWith({{Field::ShieldEquipped, 0}}));
  EXPECT_FALSE(s.view.isEnabled(Control::UDShield));
  s.view.clickBox(kTagShieldBox);
  EXPECT_TRUE(s.view.isEnabled(Control::UDShield));
  EXPECT_EQ(s.editor.values().get(Field::ShieldEquipped), 1);
  s.view.clickBox(kTagShieldBox);
  EXPECT_FALSE(s.view.isEnabled(Control::UDShield));
  EXPECT_EQ(s.editor.values().get(Field::ShieldEquipped), 0);
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);
}

// --- writing ------------------------------------------------------------------

TEST(ShipEditorWrite, WrittenValuesReadBackAfterRepick) {
  CraftSession s;
  s.editor.SetSpinValue(kTagSpeed, 3);   // not a multiple of 4
  s.editor.SetSpinValue(kTagHull, 7);
  s.editor.SetSpinValue(kTagShield, 9);
  s.editor.SetSpinValue(kTagLaser2, 4);
  s.view.clickBox(kTagHyperdriveBox);
  const CraftAttributes edited = s.editor.values();
  s.view.calls.clear();
  s.editor.Write();
  // Then the window shows what the file holds, as a search would.
  EXPECT_EQ(s.view.calls, Join({kWriteStarts,
                                {"text Status \"Writing...\" at once", "text Status \"Write Done\" at once",
                                 "tick 2 off", "tick 1 on", "text TotalMissile \"15\"", "spin 1 3", "spin 2 5",
                                 "spin 3 3", "spin 4 8", "spin 5 7", "spin 6 700", "spin 7 40", "spin 8 41",
                                 "spin 9 3", "spin 10 4", "spin 11 12", "spin 12 9", "message Backup made"}}));
  EXPECT_EQ(s.editor.values(), edited);

  CraftAttributes stored = SampleRaw();
  stored.set(Field::SpeedRating, 7);  // the smallest stored value that reads as 3
  stored.set(Field::HullRating, 735);
  stored.set(Field::ShieldRating, 450);
  stored.set(Field::Laser2, 4);
  stored.set(Field::Hyperdrive, 0);
  EXPECT_EQ(s.rawInFile(kCraft), stored);

  s.pick(kOtherCraft);
  s.pick(kCraft);
  EXPECT_EQ(s.editor.values(), edited);
  EXPECT_EQ(s.view.spins[kTagSpeed], 3);
  EXPECT_EQ(s.view.spins[kTagHull], 7);
  EXPECT_EQ(s.view.spins[kTagShield], 9);
  EXPECT_FALSE(s.view.ticked[kTagHyperdriveBox]);
}

// After a write the editor holds what the file now holds: going on editing
// gives the same bytes as picking the craft again first.
TEST(ShipEditorWrite, LaterWriteComparesAgainstTheFileAsWritten) {
  std::vector<CraftAttributes> results;
  for (const bool repick : {false, true}) {
    CraftSession s(SampleRawWith({{Field::SpeedRating, 100}}));  // 44
    s.editor.SetSpinValue(kTagSpeed, 45);
    s.editor.Write();
    EXPECT_EQ(s.rawInFile(kCraft).get(Field::SpeedRating), 102);
    if (repick) {
      s.pick(kOtherCraft);
      s.pick(kCraft);
    }
    s.editor.SetSpinValue(kTagSpeed, 44);
    s.editor.Write();
    results.push_back(s.rawInFile(kCraft));
  }
  EXPECT_EQ(results[0].get(Field::SpeedRating), 99);
  EXPECT_EQ(results[0], results[1]);
}

TEST(ShipEditorWrite, HeldValuesOutsideSpinRangesReachTheViewAndTheFileUnchanged) {
  CraftAttributes raw = SampleRaw();
  raw.set(Field::HullRating, 31552);    // 300, above any spin range
  raw.set(Field::Power, -5);
  raw.set(Field::ShieldRating, -51);    // -1
  raw.set(Field::SpeedRating, 100);     // 44, re-derived would be 99
  raw.set(Field::Acceleration, -100);   // -44
  CraftSession s(raw);
  EXPECT_EQ(s.view.spins[kTagHull], 300);
  EXPECT_EQ(s.view.spins[kTagPower], -5);
  EXPECT_EQ(s.view.spins[kTagShield], -1);
  EXPECT_EQ(s.view.spins[kTagSpeed], 44);
  EXPECT_EQ(s.view.spins[kTagAccel], -44);

  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  CraftAttributes stored = raw;
  stored.set(Field::Laser1, 5);
  EXPECT_EQ(s.rawInFile(kCraft), stored);

  s.editor.SetSpinValue(kTagHull, 2);  // moving the control converts it
  s.editor.Write();
  stored.set(Field::HullRating, 210);
  EXPECT_EQ(s.rawInFile(kCraft), stored);
}

TEST(ShipEditorWrite, BackupIsToldOnceWithItsPlace) {
  CraftSession s;
  const Bytes original = s.gameBytes();
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  const Message told = s.onlyMessage(MessageKind::Information);
  EXPECT_EQ(told.title, "Backup made");
  EXPECT_TRUE(Contains(told.text, DisplayPath(BackupPath(s.gameFile())))) << told.text;
  EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), original);

  s.editor.SetSpinValue(kTagLaser1, 6);
  s.editor.Write();
  s.pick(kOtherCraft);
  s.editor.SetSpinValue(kTagLaser1, 6);
  s.editor.Write();
  EXPECT_EQ(s.view.messages.size(), 1u);
  EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
}

TEST(ShipEditorWrite, ExistingBackupIsNotAnnounced) {
  CraftSession s;
  Bytes earlier = s.gameBytes();
  // As the game was before an earlier run changed the craft's Laser1.
  earlier.at(static_cast<std::size_t>(OffsetOf(kCraft) + fieldInfo(Field::Laser1).offset)) ^= 1;
  test::WriteFileBytes(BackupPath(s.gameFile()), earlier);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
  EXPECT_TRUE(s.view.messages.empty());
  EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), earlier);
}

TEST(ShipEditorWrite, BackupOfAnotherGameBlocksTheWriteAndSaysWhy) {
  CraftSession s;
  const Bytes before = s.gameBytes();
  Bytes earlier = before;
  earlier.front() ^= 1;  // the game was updated in place to a build of the same size
  test::WriteFileBytes(BackupPath(s.gameFile()), earlier);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write failed");
  ASSERT_EQ(s.view.messages.size(), 1u);
  const std::string& text = s.view.messages.front().text;
  for (const char* part : {"z_vlm__.exe.bak", "differs from the game file at offset 0",
                           "the game was updated or replaced since the backup was made", "rename the old backup away",
                           "The game file was not changed."})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  EXPECT_EQ(s.gameBytes(), before);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), earlier);
}

// Only a failure that can come after the first byte may say the file holds
// part of the new values; every other kind stops a write before it, and the
// advice says the file was not changed.
TEST(WriteFailureAdvice, SaysPartOfTheValuesMayBeWrittenOnlyWhereTheyMayBe) {
  const std::vector<ErrorKind> afterTheFirstByte = {ErrorKind::ReadFailed, ErrorKind::WriteFailed,
                                                    ErrorKind::CloseFailed, ErrorKind::VerifyFailed};
  const fs::path backup = "z_vlm__.exe.bak";
  for (int i = 0; i <= static_cast<int>(ErrorKind::BadUsage); ++i) {
    const auto kind = static_cast<ErrorKind>(i);
    const std::string advice = WriteFailureAdvice(kind, backup);
    const bool mayHoldPart = std::find(afterTheFirstByte.begin(), afterTheFirstByte.end(), kind) !=
                             afterTheFirstByte.end();
    EXPECT_EQ(Contains(advice, "may hold part of the new values"), mayHoldPart) << i << ": " << advice;
    // The in-use reason itself says that nothing was written, so its advice does not say it again.
    if (kind != ErrorKind::InUse) {
      EXPECT_EQ(Contains(advice, "was not changed"), !mayHoldPart) << i << ": " << advice;
    }
    EXPECT_EQ(Contains(advice, "saved as:\n" + DisplayPath(backup)), mayHoldPart) << i << ": " << advice;
    EXPECT_TRUE(Contains(advice, "Your values are kept")) << i << ": " << advice;
  }
}

struct FailureCase {
  const char* what;
  test::Faults faults;
  std::string reason;
  bool beforeFirstByte;  // the file is unchanged and no backup was made
  // Bytes the disk garbled are not this program's own: a retry refuses them.
  bool retryWrites = true;
};

class ShipEditorWriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ShipEditorWriteFailure, SaysWhyKeepsValuesAndAllowsRetry) {
  const auto& c = GetParam();
  CraftSession s;
  const Bytes before = s.gameBytes();
  s.fs.faults = c.faults;
  s.editor.SetSpinValue(kTagLaser1, 5);
  const CraftAttributes edited = s.editor.values();
  s.view.calls.clear();
  s.editor.Write();

  // The edit stays open, and is open again before the message says to press
  // the button to retry: a pick in a free selector would drop the values unasked.
  EXPECT_EQ(s.view.calls, Join({kWriteStarts,
                                {"text Status \"Writing...\" at once", "text Status \"Write failed\" at once",
                                 "enable BtnUpdate", "disable CboSelect", "unwritten on", "message Write failed"}}));
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_TRUE(Contains(told.text, c.reason)) << told.text;
  EXPECT_TRUE(Contains(told.text, "z_vlm__.exe")) << told.text;
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);
  EXPECT_FALSE(s.view.isEnabled(Control::CboSelect));
  EXPECT_TRUE(s.view.isEnabled(Control::BtnUpdate));
  EXPECT_EQ(s.editor.values(), edited);
  // Once the backup exists the message says where it is.
  EXPECT_EQ(Contains(told.text, "saved as:\n" + DisplayPath(BackupPath(s.gameFile()))), !c.beforeFirstByte)
      << told.text;
  if (c.beforeFirstByte) {
    EXPECT_EQ(s.gameBytes(), before);
    EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
  }

  s.fs.faults = {};
  const CraftAttributes inFile = s.rawInFile(kCraft);
  s.editor.Write();
  if (c.retryWrites) {
    EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
    EXPECT_EQ(s.rawInFile(kCraft).get(Field::Laser1), 5);
  } else {
    EXPECT_EQ(s.view.panels[Panel::Status], "Write failed");
    EXPECT_TRUE(Contains(s.view.messages.back().text, "Laser1 in the file changed since it was read"))
        << s.view.messages.back().text;
    EXPECT_EQ(s.rawInFile(kCraft), inFile);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ShipEditorWriteFailure,
    ::testing::Values(
        FailureCase{"BackupCannotBeNamed",
                    With(&test::Faults::failRename, [](const fs::path&) { return true; }),
                    "No backup could be made",
                    true},
        FailureCase{"GameStartedSinceTheEditorOpened",
                    With(&test::Faults::inUse,
                         [](const fs::path& p, OpenMode mode) { return IsGameFile(p) && mode == OpenMode::Update; }),
                    // The advice said once: the reason's, then only what happens to the values.
                    "nothing was written (close the game and try again)\n\nYour values are kept until you write them",
                    true},
        FailureCase{"WriteFails",
                    With(&test::Faults::failWrite, [](const fs::path& p, std::uint64_t) { return IsGameFile(p); }),
                    "No space left on device",
                    false},
        FailureCase{"SyncFails",
                    With(&test::Faults::failSync, [](const fs::path& p) { return IsGameFile(p); }),
                    "Input/output error",
                    false},
        FailureCase{"ReadBackDiffers",
                    With(&test::Faults::corruptWrites, [](const fs::path& p) { return IsGameFile(p); }),
                    "the bytes read back differ",
                    false,
                    false}),
    test::CaseName{});

// What another program does to the game file between the pick and the write,
// and what the editor then advises: each leaves the file as that program made it.
struct ChangedOutsideCase {
  const char* what;
  std::function<void(const fs::path& game, Bytes& bytes)> change;
  std::string reason;
  std::string advice;
};

class ShipEditorChangedOutside : public ::testing::TestWithParam<ChangedOutsideCase> {};

TEST_P(ShipEditorChangedOutside, RefusesTheWriteAndSaysWhatToDo) {
  const auto& c = GetParam();
  CraftSession s;
  Bytes changed = s.gameBytes();
  c.change(s.gameFile(), changed);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write failed");
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_TRUE(Contains(told.text, c.reason)) << told.text;
  EXPECT_TRUE(Contains(told.text, "The game file was not changed. Your values are kept until you press Esc; then " +
                                      c.advice))
      << told.text;
  EXPECT_EQ(s.editor.values().get(Field::Laser1), 5);
  EXPECT_EQ(s.gameBytes(), changed);
  EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
}

std::vector<ChangedOutsideCase> ChangedOutsideCases() {
  const auto inPlace = [](std::size_t at, std::uint8_t value) {
    return [at, value](const fs::path& game, Bytes& bytes) {
      bytes.at(at) = value;
      test::WriteFileBytes(game, bytes);
    };
  };
  const auto block = static_cast<std::size_t>(OffsetOf(kCraft));
  const std::string pickAgain = "pick the craft again to read what the file holds now.";
  std::vector<ChangedOutsideCase> cases = {
      {"KeyOverwritten", inPlace(block, 'X'), "the craft's key is no longer at offset", pickAgain},
      {"FieldToWriteChanged", inPlace(block + static_cast<std::size_t>(fieldInfo(Field::Laser1).offset), 77),
       "the craft's Laser1 in the file changed since it was read", pickAgain},
      {"CutShortInsideTheBlock",
       [block](const fs::path& game, Bytes& bytes) {
         bytes.resize(block + 100);
         fs::resize_file(game, bytes.size());
       },
       "the craft's block at offset " + std::to_string(block) + " runs past the end of the file", pickAgain},
  };
#ifndef _WIN32
  // Windows renames nothing over a file open here.
  cases.push_back({"Replaced",
                   [](const fs::path& game, Bytes& bytes) {
                     test::WriteFileBytes(game.parent_path() / "new.exe", bytes);
                     fs::rename(game.parent_path() / "new.exe", game);
                   },
                   "another program replaced the file since the editor opened it",
                   "open the game folder again to read the file that now has its name."});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Changes, ShipEditorChangedOutside, ::testing::ValuesIn(ChangedOutsideCases()),
                         test::CaseName{});

struct NoRecordCase {
  const char* what;
  std::function<void(GameFolder&)> shape;
  std::string searchStatus;
};

class ShipEditorNoRecord : public ::testing::TestWithParam<NoRecordCase> {};

TEST_P(ShipEditorNoRecord, WriteChangesNothingAndSaysSo) {
  const auto& c = GetParam();
  Session s(Shaped(c.shape, GameFolder().craft(kCraft, SampleRaw())));
  const Bytes before = s.gameBytes();
  s.pick(kCraft);
  s.editor.SelectEntry(kOtherCraft);
  EXPECT_EQ(s.view.panels[Panel::Found], "Not Found");
  EXPECT_EQ(s.view.panels[Panel::Status], c.searchStatus);
  EXPECT_EQ(s.editor.record(), std::nullopt);
  EXPECT_TRUE(s.view.groupsEnabled());
  EXPECT_EQ(s.view.spins[kTagPower], 700);  // still the previous craft's

  s.editor.SetSpinValue(kTagLaser1, 5);
  s.view.calls.clear();
  s.editor.Write();
  EXPECT_EQ(s.view.calls, Join({kWriteStarts, {"text Status \"Nothing written\" at once"}}));
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
  EXPECT_EQ(s.gameBytes(), before);
  EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
}

INSTANTIATE_TEST_SUITE_P(Entries, ShipEditorNoRecord,
                         ::testing::Values(NoRecordCase{"KeyNotFound", [](GameFolder& f) { f.keyMissing(kOtherCraft); },
                                                        "Search Done"}),
                         test::CaseName{});

// The key is found, so its offset shows; the block is not there to read, so
// no values show (not even the previous craft's) and nothing can be edited.
TEST(ShipEditorSelect, BlockPastEndShowsTheOffsetAndNoValues) {
  Session s(GameFolder().craft(kCraft, SampleRaw()).endInsideBlockOf(kOtherCraft));
  const Bytes before = s.gameBytes();
  s.pick(kCraft);
  s.editor.SelectEntry(kOtherCraft);
  EXPECT_EQ(s.view.panels[Panel::Found], "Found");
  EXPECT_EQ(s.view.panels[Panel::Offset], std::to_string(OffsetOf(kOtherCraft)));
  EXPECT_EQ(s.view.panels[Panel::Status], "Block incomplete");
  EXPECT_EQ(s.editor.record(), std::nullopt);
  for (const auto& [tag, position] : s.view.spins) EXPECT_EQ(position, 0) << "spin " << tag;
  EXPECT_FALSE(s.view.ticked[kTagShieldBox]);
  EXPECT_FALSE(s.view.ticked[kTagHyperdriveBox]);
  EXPECT_FALSE(s.view.groupsEnabled());
  const Message told = s.onlyMessage(MessageKind::Warning);
  EXPECT_EQ(told.title, "Craft block incomplete");
  EXPECT_TRUE(Contains(told.text, std::to_string(OffsetOf(kOtherCraft)))) << told.text;
  EXPECT_TRUE(Contains(told.text, "past the end")) << told.text;

  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Nothing written");
  EXPECT_EQ(s.gameBytes(), before);
  EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
}

TEST(ShipEditorWrite, ReadOnlyGameFileBrowsesButNeverWrites) {
  Session s(GameFolder().craft(kCraft, SampleRaw()),
            With(&test::Faults::failOpen, [](const fs::path& p, OpenMode mode) { return IsGameFile(p) && mode == OpenMode::Update; }));
  const Bytes before = s.gameBytes();
  const Message told = s.onlyMessage(MessageKind::Warning);
  EXPECT_EQ(told.title, "Game file cannot be changed");
  EXPECT_TRUE(Contains(told.text, DisplayPath(s.gameFile()))) << told.text;
  EXPECT_TRUE(Contains(told.text, "Permission denied")) << told.text;
  EXPECT_TRUE(Contains(told.text, "nothing will be written")) << told.text;
  EXPECT_EQ(s.view.panels[Panel::Status], "Read-only");
  // Nothing that would change a value can be used, and each says why.
  EXPECT_FALSE(s.view.isEnabled(Control::SpinArrows));
  EXPECT_FALSE(s.view.isEnabled(Control::EquipmentBoxes));
  for (const Control control : {Control::SpinArrows, Control::EquipmentBoxes, Control::BtnUpdate})
    EXPECT_TRUE(Contains(s.view.tips[control], "Permission denied")) << ControlName(control);

  s.pick(kCraft);
  EXPECT_EQ(s.view.panels[Panel::Found], "Found");
  EXPECT_EQ(s.editor.values(), ToDisplayUnits(SampleRaw()));
  // A ticked shield box enables the shield's arrows only where they can write.
  EXPECT_TRUE(s.view.ticked[kTagShieldBox]);
  EXPECT_FALSE(s.view.isEnabled(Control::UDShield));
  for (int attempt = 0; attempt < 2; ++attempt) {
    s.editor.SetSpinValue(kTagLaser1, 5);
    s.view.calls.clear();
    s.editor.Write();
    EXPECT_EQ(s.view.calls, Join({kWriteStarts, {"text Status \"Not written: R/O\" at once"}}));
    EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
  }
  EXPECT_EQ(s.view.messages.size(), 1u);
  EXPECT_EQ(s.gameBytes(), before);
  EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
}

TEST(ShipEditorWrite, RetryOpensAGameFileMadeWritableMeanwhile) {
  int refusals = 1;
  Session s(GameFolder().craft(kCraft, SampleRaw()),
            With(&test::Faults::failOpen,
                 [&refusals](const fs::path& p, OpenMode mode) {
                   return IsGameFile(p) && mode == OpenMode::Update && refusals-- > 0;
                 }),
            1);
  const Message told = s.onlyMessage(MessageKind::Warning);
  EXPECT_EQ(told.title, "Game file cannot be changed");
  EXPECT_TRUE(Contains(told.text, "press Retry")) << told.text;
  EXPECT_TRUE(s.view.saw("ask retry Game file cannot be changed"));
  EXPECT_EQ(s.view.panels[Panel::Status], "None");
  EXPECT_FALSE(s.view.saw("tip SpinArrows"));
  s.pick(kCraft);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
  EXPECT_EQ(s.rawInFile(kCraft).get(Field::Laser1), 5);
}

// --- files that cannot be used at start -------------------------------------

struct MissingFileCase {
  const char* what;
  std::function<void(GameFolder&)> shape;
  test::Faults faults;
  std::string reason;  // empty: whatever the file system reports for the path
  std::string title;
  bool toldToStartInTheGameFolder = false;
};

std::string ExpectedReason(const MissingFileCase& c, FileSystem& files, const fs::path& path) {
  if (!c.reason.empty()) return c.reason;
  auto opened = files.open(path, OpenMode::Read);
  EXPECT_FALSE(opened.ok()) << DisplayPath(path);
  return opened ? std::string("(opened)") : opened.error().reason;
}

class ShipEditorNoCatalogue : public ::testing::TestWithParam<MissingFileCase> {};

TEST_P(ShipEditorNoCatalogue, ToldWithPathAndReasonSelectorEmpty) {
  const auto& c = GetParam();
  Session s(Shaped(c.shape), c.faults);
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_EQ(told.title, c.title);
  EXPECT_EQ(Contains(told.text, "Start the editor in the game's folder"), c.toldToStartInTheGameFolder) << told.text;
  EXPECT_TRUE(Contains(told.text, R"(".\data\Ship.dat")")) << told.text;
  EXPECT_TRUE(Contains(told.text, DisplayPath(CataloguePath(s.dir.path())))) << told.text;
  EXPECT_TRUE(Contains(told.text, ExpectedReason(c, s.fs, CataloguePath(s.dir.path())))) << told.text;
  EXPECT_TRUE(s.view.items.empty());
  EXPECT_EQ(s.view.panels[Panel::Status], "No catalogue");

  s.view.calls.clear();
  s.editor.SelectEntry(kCraft);
  EXPECT_TRUE(s.view.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, ShipEditorNoCatalogue,
    ::testing::Values(
        MissingFileCase{"Missing", [](GameFolder& f) { f.withoutCatalogue(); }, {}, "", "Craft catalogue not found",
                        true},
        MissingFileCase{"Folder", [](GameFolder& f) { f.catalogueIsFolder(); }, {}, "Is a directory",
                        "Craft catalogue could not be read"},
        MissingFileCase{"NoPermission",
                        [](GameFolder&) {},
                        With(&test::Faults::failOpen, [](const fs::path& p, OpenMode) { return p.filename() == "Ship.dat"; }),
                        "Permission denied", "Craft catalogue could not be read"}),
    test::CaseName{});

class ShipEditorNoGameFile : public ::testing::TestWithParam<MissingFileCase> {};

TEST_P(ShipEditorNoGameFile, ToldOncePickingDoesNotSearch) {
  const auto& c = GetParam();
  Session s(Shaped(c.shape), c.faults);
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_EQ(told.title, c.title);
  EXPECT_TRUE(Contains(told.text, "\"" + DisplayPath(s.gameFile()) + "\"")) << told.text;
  EXPECT_TRUE(Contains(told.text, ExpectedReason(c, s.fs, s.gameFile()))) << told.text;
  // Only a file that is not there means the editor was started elsewhere.
  EXPECT_EQ(Contains(told.text, "must be started in the game's folder"), c.toldToStartInTheGameFolder) << told.text;
  EXPECT_EQ(s.view.items.size(), 71u);
  EXPECT_EQ(s.view.panels[Panel::Status], "No game file");

  s.view.calls.clear();
  s.editor.SelectEntry(kCraft);
  EXPECT_FALSE(s.view.saw("text Status \"Searching...\" at once"));
  EXPECT_FALSE(s.view.groupsEnabled());
  EXPECT_EQ(s.view.panels[Panel::Status], "No game file");
  EXPECT_EQ(s.editor.record(), std::nullopt);
  EXPECT_EQ(s.view.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    GameFiles, ShipEditorNoGameFile,
    ::testing::Values(
        MissingFileCase{"Missing", [](GameFolder& f) { f.withoutGameFile(); }, {}, "", "Game file not found", true},
        MissingFileCase{"Folder", [](GameFolder& f) { f.gameFileIsFolder(); }, {}, "Is a directory",
                        "Game file could not be opened"},
        MissingFileCase{"NoPermission",
                        [](GameFolder&) {},
                        With(&test::Faults::failOpen, [](const fs::path& p, OpenMode) { return IsGameFile(p); }),
                        "Permission denied", "Game file could not be opened"}),
    test::CaseName{});

TEST(ShipEditorStart, CatalogueReadErrorKeepsTheEntriesReadBeforeIt) {
  constexpr int kEntriesRead = 20;
  Session s(GameFolder(), With(&test::Faults::failRead, [](const fs::path& p, std::uint64_t offset, std::size_t size) {
              return p.filename() == "Ship.dat" && offset + size > kEntriesRead * kCatalogueRecordSize;
            }));
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_TRUE(Contains(told.text, DisplayPath(CataloguePath(s.dir.path())) + ": Input/output error")) << told.text;
  EXPECT_TRUE(Contains(told.text, "holds the 20 of 71 entries read before the error")) << told.text;
  EXPECT_TRUE(Contains(told.text, "disk")) << told.text;
  EXPECT_FALSE(Contains(told.text, "game's folder")) << told.text;
  EXPECT_EQ(s.view.panels[Panel::Status], "List incomplete");
  ASSERT_EQ(s.view.items.size(), 71u);
  for (int position = 0; position < kCatalogueEntries; ++position)
    EXPECT_EQ(s.view.items[static_cast<std::size_t>(position)],
              position < kEntriesRead ? Demo().catalogue.name(position) : "")
        << position;
  // The entries read work as usual.
  s.editor.SelectEntry(kCraft);
  EXPECT_EQ(s.view.panels[Panel::Found], "Found");
}

// --- discarding edits and closing -----------------------------------------------

enum class Act { Escape, Close };

struct UndoCase {
  const char* what;
  std::function<void(Session&)> edit;  // what the user did after picking the craft
  Act act;
  UnwrittenAnswer answer;
  bool asked;
  bool closes;         // a close that goes ahead
  bool written;        // the edit is in the file afterwards
  test::Faults faults = {};
  bool undone = false;  // Escape put the values read back
};

// The edit every row that edits makes: one spin and one box.
void EditLaserAndHyperdrive(Session& s) {
  s.editor.SetSpinValue(kTagLaser1, 9);
  s.view.clickBox(kTagHyperdriveBox);
}

class ShipEditorUndo : public ::testing::TestWithParam<UndoCase> {};

TEST_P(ShipEditorUndo, EscapeAndCloseKeepOrWriteTheEditAsAnswered) {
  const auto& c = GetParam();
  CraftSession s(SampleRaw(), c.faults);
  const Bytes before = s.gameBytes();
  c.edit(s);
  const ShipEditor::Mode modeBefore = s.editor.mode();
  const CraftAttributes valuesBefore = s.editor.values();
  s.view.answer = c.answer;
  s.view.calls.clear();

  if (c.act == Act::Escape) {
    s.editor.DiscardEdit();
  } else {
    EXPECT_EQ(s.editor.CloseQuery(), c.closes);
    if (c.closes) s.editor.CloseEditor();
  }

  EXPECT_EQ(s.view.questions.size(), c.asked ? 1u : 0u);
  if (c.asked && !s.view.questions.empty()) {
    EXPECT_EQ(s.view.calls.front(), "ask Unwritten changes");
    EXPECT_TRUE(Contains(s.view.questions[0], Demo().catalogue.name(kCraft))) << s.view.questions[0];
    EXPECT_TRUE(Contains(s.view.questions[0], "\"" + DisplayPath(s.gameFile()) + "\"")) << s.view.questions[0];
  }
  if (c.written) {
    CraftAttributes expected = SampleRawWith({{Field::Laser1, 9}, {Field::Hyperdrive, 0}});
    EXPECT_EQ(s.rawInFile(kCraft), expected);
    EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), before);
  } else {
    EXPECT_EQ(s.gameBytes(), before);
    // A write that failed may have made the backup first: of the untouched file.
    if (fs::exists(BackupPath(s.gameFile()))) {
      EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), before);
    }
  }
  // Staying, or Escape in Browsing, leaves everything as it was.
  const bool undone = c.undone;
  if (!undone && !c.closes && c.answer == UnwrittenAnswer::Stay) {
    EXPECT_EQ(s.editor.mode(), modeBefore);
    EXPECT_EQ(s.editor.values(), valuesBefore);
  }
  if (c.act == Act::Escape && !undone) {
    EXPECT_TRUE(s.view.calls.empty());
  }
  if (undone) {
    EXPECT_EQ(s.editor.values(), ToDisplayUnits(SampleRaw()));
    EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
    EXPECT_EQ(s.view.panels[Panel::Status], "Edit undone");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShipEditorUndo,
    ::testing::Values(
        UndoCase{"EscapeWhileBrowsing", [](Session&) {}, Act::Escape, UnwrittenAnswer::Stay, false, false, false},
        UndoCase{"EscapeAfterAWrite",
                 [](Session& s) {
                   EditLaserAndHyperdrive(s);
                   s.editor.Write();
                 },
                 Act::Escape, UnwrittenAnswer::Stay, false, false, true},
        UndoCase{"CloseWhileBrowsing", [](Session&) {}, Act::Close, UnwrittenAnswer::Stay, false, true, false},
        UndoCase{"CloseAfterFocusOnlyEnteredABox", [](Session& s) { s.editor.BeginEdit(); }, Act::Close,
                 UnwrittenAnswer::Stay, false, true, false},
        UndoCase{"CloseEditingAnswerWrite", EditLaserAndHyperdrive, Act::Close, UnwrittenAnswer::Write, true, true,
                 true},
        UndoCase{"CloseEditingAnswerDiscard", EditLaserAndHyperdrive, Act::Close, UnwrittenAnswer::Discard, true,
                 true, false},
        UndoCase{"CloseEditingAnswerStay", EditLaserAndHyperdrive, Act::Close, UnwrittenAnswer::Stay, true, false,
                 false},
        UndoCase{"EscapeAfterAFailedWriteDiscards", [](Session& s) {
                   EditLaserAndHyperdrive(s);
                   s.editor.Write();
                 },
                 Act::Escape, UnwrittenAnswer::Stay, false, false, false,
                 With(&test::Faults::failRename, [](const fs::path&) { return true; }), true},
        UndoCase{"CloseAfterAFailedWriteAsks", [](Session& s) {
                   EditLaserAndHyperdrive(s);
                   s.editor.Write();
                 },
                 Act::Close, UnwrittenAnswer::Stay, true, false, false,
                 With(&test::Faults::failWrite, [](const fs::path& p, std::uint64_t) { return IsGameFile(p); })},
        UndoCase{"CloseAnswerWriteThatFailsStays", EditLaserAndHyperdrive, Act::Close, UnwrittenAnswer::Write, true,
                 false, false,
                 With(&test::Faults::failWrite, [](const fs::path& p, std::uint64_t) { return IsGameFile(p); })}),
    test::CaseName{});

// The desktop session ends: the close question where the session lets the
// program ask; where it does not, unwritten values (or a write under way) hold
// the session, and nothing is written either way unless the user says so.
struct SessionEndCase {
  const char* what;
  bool edited;
  bool mayAsk;
  UnwrittenAnswer answer;
  bool writing;  // a write's steps are under way (stops deferred)
  bool ends;
  bool asked;
};

class ShipEditorSessionEnd : public ::testing::TestWithParam<SessionEndCase> {};

TEST_P(ShipEditorSessionEnd, EndsOnlyWhenNothingUnwrittenIsLost) {
  const auto& c = GetParam();
  CraftSession s(SampleRaw());
  const Bytes before = s.gameBytes();
  if (c.edited) EditLaserAndHyperdrive(s);
  const CraftAttributes valuesBefore = s.editor.values();
  s.view.answer = c.answer;
  const bool ends = [&] {
    if (!c.writing) return s.editor.SessionEndQuery(c.mayAsk);
    const DeferStops writing;
    return s.editor.SessionEndQuery(c.mayAsk);
  }();
  EXPECT_EQ(ends, c.ends);
  EXPECT_EQ(s.view.questions.size(), c.asked ? 1u : 0u);
  EXPECT_EQ(s.gameBytes(), before);
  if (!ends) {
    EXPECT_EQ(s.editor.values(), valuesBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShipEditorSessionEnd,
    ::testing::Values(
        SessionEndCase{"NothingUnwrittenEndsWithoutAsking", false, false, UnwrittenAnswer::Stay, false, true, false},
        SessionEndCase{"UnwrittenValuesHoldASessionThatAllowsNoQuestion", true, false, UnwrittenAnswer::Discard,
                       false, false, false},
        SessionEndCase{"StayHoldsTheSession", true, true, UnwrittenAnswer::Stay, false, false, true},
        SessionEndCase{"DiscardLetsItEnd", true, true, UnwrittenAnswer::Discard, false, true, true},
        SessionEndCase{"AWriteUnderWayHoldsIt", false, true, UnwrittenAnswer::Discard, true, false, false}),
    test::CaseName{});

// Escape while editing: every control back to the values read, in the order
// a search shows them, the lock released, nothing written.
TEST(ShipEditorEscape, WhileEditingPutsTheReadValuesBack) {
  // A flag of 2 leaves its box unticked and must come back as 2, not 0.
  const CraftAttributes raw = SampleRawWith({{Field::Hyperdrive, 2}});
  CraftSession s(raw);
  const Bytes before = s.gameBytes();
  s.editor.SetSpinValue(kTagMissileCapacity, 7);
  s.editor.SetSpinValue(kTagSpeed, 30);
  s.view.clickBox(kTagHyperdriveBox);
  s.view.clickBox(kTagShieldBox);
  s.view.calls.clear();

  s.editor.DiscardEdit();
  const Calls expected = {
      "tick 2 off", "tick 1 on",  "enable UDShield", "text TotalMissile \"15\"", "spin 1 3",  "spin 2 5",
      "spin 3 4",   "spin 4 8",   "spin 5 2",        "spin 6 700",               "spin 7 40", "spin 8 41",
      "spin 9 3",   "spin 10 2",  "spin 11 12",      "spin 12 3",                "disable BtnUpdate",
      "enable CboSelect", "unwritten off",       "text Status \"Edit undone\""};
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.editor.values(), ToDisplayUnits(raw));
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
  EXPECT_EQ(s.gameBytes(), before);
  // Nothing is left to write, and a write now stores the bytes read.
  EXPECT_TRUE(s.editor.CloseQuery());
  s.editor.BeginEdit();
  s.editor.Write();
  EXPECT_EQ(s.gameBytes(), before);
}

// After Escape the focus may still be in a box: changing it there begins an
// edit, as entering the box would have.
TEST(ShipEditorEscape, ABoxChangedAfterwardsBeginsAnEdit) {
  CraftSession s;
  s.editor.BeginEdit();
  s.editor.DiscardEdit();
  s.view.calls.clear();
  s.editor.SetEquipment(kTagHyperdriveBox, false);
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);
  EXPECT_TRUE(s.view.saw("enable BtnUpdate"));
  s.editor.DiscardEdit();
  EXPECT_EQ(s.editor.values().get(Field::Hyperdrive), 1);
}

// --- closing ------------------------------------------------------------------

TEST(ShipEditorClose, UnsavedEditsAreDropped) {
  CraftSession s;
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  s.editor.SetSpinValue(kTagLaser1, 6);
  s.editor.CloseEditor();
  EXPECT_EQ(s.rawInFile(kCraft).get(Field::Laser1), 5);
  EXPECT_EQ(s.view.messages.size(), 1u);  // the backup note only
}

TEST(ShipEditorClose, FailedCloseIsReported) {
  Session s(GameFolder(), With(&test::Faults::failClose, [](const fs::path& p) { return IsGameFile(p); }));
  s.editor.CloseEditor();
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_TRUE(Contains(told.text, "Input/output error")) << told.text;
}

// --- a game file held by another program at start -------------------------------

struct InUseCase {
  const char* what;
  bool readable;    // opening for reading works while the file is held
  int heldOpens;    // opens of the game file refused before the other program lets go
  int retries;      // times the user answers Retry
  std::string status;
  bool writes;      // an edit afterwards reaches the file
};

class ShipEditorInUse : public ::testing::TestWithParam<InUseCase> {};

TEST_P(ShipEditorInUse, OffersRetryAndReopens) {
  const auto& c = GetParam();
  auto refused = std::make_shared<int>(0);
  test::Faults faults;
  // A Windows sharing violation: the game or another program holds the file.
  faults.inUse = [&c, refused](const fs::path& p, OpenMode mode) {
    if (!IsGameFile(p) || (c.readable && mode == OpenMode::Read) || *refused >= c.heldOpens) return false;
    ++*refused;
    return true;
  };
  Session s(GameFolder().craft(kCraft, SampleRaw()), faults, c.retries);
  const Bytes before = s.gameBytes();

  // One question per attempt that found the file held, and nothing else.
  const auto asked = std::count(s.view.calls.begin(), s.view.calls.end(), "ask retry Game file in use");
  EXPECT_EQ(asked, c.retries + 1 - (c.writes ? 1 : 0));
  ASSERT_EQ(s.view.messages.size(), static_cast<std::size_t>(asked));
  for (const Message& told : s.view.messages) {
    EXPECT_EQ(told.kind, MessageKind::Warning);
    EXPECT_TRUE(Contains(told.text, "\"" + DisplayPath(s.gameFile()) + "\"")) << told.text;
    EXPECT_TRUE(Contains(told.text, "in use by another program")) << told.text;
    EXPECT_TRUE(Contains(told.text, "press Retry")) << told.text;
    EXPECT_FALSE(Contains(told.text, "game's folder")) << told.text;
  }
  EXPECT_EQ(s.view.panels[Panel::Status], c.status);
  // Browsing a file that stays held: nothing that would change a value can be used.
  EXPECT_EQ(s.view.saw("disable SpinArrows"), c.status == "Read-only");

  s.editor.SelectEntry(kCraft);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  if (c.writes) {
    EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
    EXPECT_EQ(s.rawInFile(kCraft), SampleRawWith({{Field::Laser1, 5}}));
    EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), before);
  } else {
    EXPECT_NE(s.view.panels[Panel::Status], "Write Done");
    EXPECT_EQ(s.gameBytes(), before);
    EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShipEditorInUse,
    ::testing::Values(
        // An open that cannot even read stops there: one refusal per attempt.
        InUseCase{"HeldUntilTheSecondRetry", false, 2, 2, "None", true},
        InUseCase{"HeldAndCancelled", false, 1000, 0, "No game file", false},
        InUseCase{"WritingRefusedUntilRetry", true, 1, 1, "None", true},
        InUseCase{"WritingRefusedAndCancelledBrowses", true, 1000, 0, "Read-only", false}),
    test::CaseName{});

// --- waiting for another editor's lock ----------------------------------------

enum class WhileWaiting { Nothing, Escape, CloseAndDiscard };

struct LockWaitCase {
  const char* what;
  int releasedAfterTicks;  // the other editor lets go after this many ticks; -1: never
  WhileWaiting act = WhileWaiting::Nothing;
  std::string status;      // PnlStatus at the end
  bool writes;
};

class ShipEditorLockWait : public ::testing::TestWithParam<LockWaitCase> {};

// The window's timer ticks until the wait ends; the window never blocks, and
// the wait is bounded as the library's own is.
TEST_P(ShipEditorLockWait, WaitsThroughTheTimerThenWritesOrSaysAnotherEditorIsWriting) {
  const auto& c = GetParam();
  CraftSession s;
  const Bytes before = s.gameBytes();
  auto other = GameFile::open(OsFileSystem(), s.gameFile());
  ASSERT_TRUE(other.ok()) << other.error().describe();
  std::optional<GameFileLock> held(other->lockForWriting().value());
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.view.calls.clear();

  s.editor.Write();
  EXPECT_EQ(s.view.calls,
            (Calls{"disable BtnUpdate", "disable MultiplierGroup", "disable GameValues", "disable Additional",
                   "text Status \"Waiting for another editor...\" at once", "start timer 100 ms"}));
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Waiting);
  EXPECT_FALSE(s.view.isEnabled(Control::CboSelect));
  // Nothing can change the values that wait to be written.
  s.editor.SetSpinValue(kTagLaser1, 6);
  s.editor.BeginEdit();
  EXPECT_EQ(s.editor.values().get(Field::Laser1), 5);
  EXPECT_FALSE(s.view.isEnabled(Control::BtnUpdate));

  int ticks = 0;
  while (s.view.timerRunning && c.act == WhileWaiting::Nothing) {
    if (ticks == c.releasedAfterTicks) held.reset();
    s.editor.RetryWrite();
    ++ticks;
    EXPECT_TRUE(s.view.timerRunning || ticks > c.releasedAfterTicks || ticks * 100 == 5000) << ticks;
    ASSERT_LE(ticks, 1000) << "the wait never ends";
  }
  if (c.act == WhileWaiting::Escape) s.editor.DiscardEdit();
  if (c.act == WhileWaiting::CloseAndDiscard) {
    s.view.answer = UnwrittenAnswer::Discard;
    EXPECT_TRUE(s.editor.CloseQuery());
  }
  EXPECT_FALSE(s.view.timerRunning);
  s.editor.RetryWrite();  // a tick queued before the timer stopped does nothing
  EXPECT_TRUE(s.view.groupsEnabled());
  EXPECT_EQ(s.view.panels[Panel::Status], c.status);

  if (c.releasedAfterTicks < 0 && c.act == WhileWaiting::Nothing) {
    // Given up after the library's own bound: 100 ms per tick.
    EXPECT_EQ(std::chrono::milliseconds(ticks * 100), GameFile::kDefaultLockWait);
    const Message told = s.onlyMessage(MessageKind::Error);
    EXPECT_TRUE(Contains(told.text, "another editor is writing")) << told.text;
    EXPECT_TRUE(Contains(told.text, DisplayPath(s.gameFile()))) << told.text;
    EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);
    EXPECT_EQ(s.editor.values().get(Field::Laser1), 5);
  }
  if (c.writes) {
    EXPECT_EQ(ticks, c.releasedAfterTicks + 1);
    EXPECT_EQ(s.rawInFile(kCraft), SampleRawWith({{Field::Laser1, 5}}));
    EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), before);
    EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
    EXPECT_TRUE(s.view.isEnabled(Control::CboSelect));
  } else {
    EXPECT_EQ(s.gameBytes(), before);
    EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
  }
  if (c.act == WhileWaiting::Escape) {
    EXPECT_EQ(s.editor.values(), ToDisplayUnits(SampleRaw()));
  }
  // Once the other editor has finished, the write button writes.
  if (!c.writes && c.act != WhileWaiting::CloseAndDiscard) {
    held.reset();
    s.editor.SetSpinValue(kTagLaser1, 7);
    s.editor.Write();
    EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
    EXPECT_EQ(s.rawInFile(kCraft).get(Field::Laser1), 7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShipEditorLockWait,
    ::testing::Values(LockWaitCase{"ReleasedAfterThreeTicks", 3, WhileWaiting::Nothing, "Write Done", true},
                      LockWaitCase{"ReleasedAtTheLastTick", 49, WhileWaiting::Nothing, "Write Done", true},
                      LockWaitCase{"NeverReleased", -1, WhileWaiting::Nothing, "Write failed", false},
                      LockWaitCase{"EscapeWhileWaiting", -1, WhileWaiting::Escape, "Edit undone", false},
                      LockWaitCase{"CloseWhileWaiting", -1, WhileWaiting::CloseAndDiscard,
                                   "Waiting for another editor...", false}),
    test::CaseName{});

// --- what the file holds after a write ----------------------------------------

struct OtherProgramCase {
  const char* what;
  std::vector<std::pair<Field, int>> theirs;  // raw values another program stores meanwhile
  std::string told;                           // empty: no message
};

class ShipEditorAfterWrite : public ::testing::TestWithParam<OtherProgramCase> {};

TEST_P(ShipEditorAfterWrite, ShowsWhatTheFileHoldsAndNamesFieldsChangedByAnotherProgram) {
  const auto& c = GetParam();
  CraftSession s;
  test::WriteFileBytes(BackupPath(s.gameFile()), s.gameBytes());  // no backup note
  s.editor.SetSpinValue(kTagLaser2, 4);
  CraftAttributes inFile = s.rawInFile(kCraft);
  for (const auto& [field, value] : c.theirs) inFile.set(field, value);
  Bytes bytes = s.gameBytes();
  EncodeFields(inFile, std::span(bytes).subspan(static_cast<std::size_t>(OffsetOf(kCraft)), kBlockSize));
  test::WriteFileBytes(s.gameFile(), bytes);

  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
  CraftAttributes expected = inFile;
  expected.set(Field::Laser2, 4);
  EXPECT_EQ(s.rawInFile(kCraft), expected);
  EXPECT_EQ(s.editor.values(), ToDisplayUnits(expected));
  EXPECT_EQ(s.view.spins[kTagRoll], expected.get(Field::Roll));
  EXPECT_EQ(s.view.spins[kTagLaser2], 4);
  EXPECT_EQ(s.view.ticked[kTagHyperdriveBox], expected.get(Field::Hyperdrive) == 1);
  EXPECT_EQ(s.view.panels[Panel::TotalMissile], std::to_string(ToDisplayUnits(expected).totalMissiles()));
  // Nothing is left to write: the file holds what is shown.
  EXPECT_TRUE(s.editor.CloseQuery());
  if (c.told.empty()) {
    EXPECT_TRUE(s.view.messages.empty());
  } else {
    const Message told = s.onlyMessage(MessageKind::Warning);
    EXPECT_EQ(told.title, "Changed by another program");
    EXPECT_TRUE(Contains(told.text, c.told)) << told.text;
    EXPECT_TRUE(Contains(told.text, DisplayPath(s.gameFile()))) << told.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShipEditorAfterWrite,
    ::testing::Values(
        OtherProgramCase{"NothingElseChanged", {}, ""},
        OtherProgramCase{"OneField", {{Field::Roll, 99}}, "Roll was changed by another program"},
        OtherProgramCase{"TwoFields", {{Field::Laser1, 8}, {Field::Roll, 99}},
                         "Roll and Laser1 were changed by another program"},
        OtherProgramCase{"ThreeFieldsWithABox",
                         {{Field::Hyperdrive, 0}, {Field::Roll, 99}, {Field::MissileCapacity, 9}},
                         "Hyperdrive, Roll and MissileCapacity were changed by another program"}),
    test::CaseName{});

}  // namespace
}  // namespace vellmora
