#pragma once
// The fake view and the demo game folders the ship editor's tests share.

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

inline std::string PanelName(Panel panel) {
  switch (panel) {
    case Panel::Status: return "Status";
    case Panel::Found: return "Found";
    case Panel::Offset: return "Offset";
    case Panel::Prefix: return "Prefix";
    case Panel::TotalMissile: return "TotalMissile";
  }
  return "?";
}

inline std::string ControlName(Control control) {
  switch (control) {
    case Control::MultiplierGroup: return "MultiplierGroup";
    case Control::GameValues: return "GameValues";
    case Control::Additional: return "Additional";
    case Control::UDShield: return "UDShield";
    case Control::BtnUpdate: return "BtnUpdate";
    case Control::CboSelect: return "CboSelect";
    case Control::SpinArrows: return "SpinArrows";
    case Control::EquipmentBoxes: return "EquipmentBoxes";
    case Control::PnlStatus: return "PnlStatus";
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

inline const DemoGame& Demo() { return BuildDemoGame(); }

inline RecordOffset OffsetOf(int position) {
  const auto& crafts = Demo().crafts;
  const auto it =
      std::find_if(crafts.begin(), crafts.end(), [&](const DemoCraft& c) { return c.position == position; });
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

inline GameFolder Shaped(const std::function<void(GameFolder&)>& shape, GameFolder folder = GameFolder()) {
  shape(folder);
  return folder;
}

inline bool IsGameFile(const fs::path& path) { return path.filename() == kGameFileName; }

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
inline constexpr int kCraft = 2;
inline constexpr int kOtherCraft = 3;

// Stored values that read as round display values.
inline CraftAttributes SampleRaw() {
  CraftAttributes raw;
  raw.set(Field::Hyperdrive, 1);
  raw.set(Field::ShieldEquipped, 1);
  raw.set(Field::ShieldRating, 150);  // 3
  raw.set(Field::HullRating, 210);    // 2
  raw.set(Field::Power, 700);
  raw.set(Field::SpeedRating, 9);    // 4
  raw.set(Field::Acceleration, 18);  // 8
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
inline CraftAttributes SampleRawWith(std::initializer_list<std::pair<Field, int>> changes) {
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

inline Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What the view hears when the spin controls show `display`: every control,
// in tag order, as many as the field table gives.
inline Calls SpinCalls(const CraftAttributes& display) {
  Calls calls;
  for (int tag = 1; tag <= ControlCount(EditedWith::SpinControl); ++tag) {
    const Field field = *FieldOfControl(EditedWith::SpinControl, tag);
    calls.push_back("spin " + std::to_string(tag) + " " + std::to_string(display.get(field)));
  }
  return calls;
}

inline const Calls kClearedTexts = {"text Status \"None\"", "text Found \"None\"", "text Offset \"None\"",
                                    "text TotalMissile \"\"", "text Prefix \"\""};
// Boxes that were unticked already raise nothing.
inline const Calls kClearedDisplay = Join({kClearedTexts, {"tick 1 off", "tick 2 off"}});
// After a craft with both boxes ticked: unticking the shield box disables UDShield.
inline const Calls kClearedAfterEquipped = Join({kClearedTexts, {"tick 1 off", "disable UDShield", "tick 2 off"}});
inline const Calls kResetControls = Join({
    SpinCalls(CraftAttributes{}),
    {"disable MultiplierGroup", "disable GameValues", "disable Additional"},
});
inline const Calls kEnableGroups = {"enable MultiplierGroup", "enable GameValues", "enable Additional"};
inline const Calls kSearchStarts = {"text Status \"Searching...\" at once", "text Found \"\" at once",
                                    "text Offset \"\" at once"};
inline const Calls kWriteStarts = {"disable BtnUpdate", "enable CboSelect", "unwritten off"};

// Parameterised cases print as their name instead of their bytes.
template <class Case>
requires requires(const Case& c) { c.what; }
inline void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace
}  // namespace vellmora
