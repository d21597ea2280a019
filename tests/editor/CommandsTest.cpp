// The window's commands as the ship editor runs them: finding and opening the
// game folder, each flow through a fake window, each checking the bytes of the
// game files afterwards.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "editor/ShipEditor.h"
#include "tests/support/QuietView.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

struct Shown {
  MessageKind kind;
  std::string title;
  std::string text;
};

// Answers the folder picker from a list, then cancels; keeps what it shows.
class FlowView : public test::QuietView {
 public:
  void attach(ShipEditor& editor) { editor_ = &editor; }

  void setPanelText(Panel panel, const std::string& text, Paint) override { panels[panel] = text; }
  void setEquipmentTicked(int tag, bool ticked) override {
    if (std::exchange(ticks_[tag], ticked) != ticked) editor_->SetEquipment(tag, ticked);
  }
  void appendSelectorItem(const std::string& text) override { items.push_back(text); }
  void clearSelector() override { items.clear(); }
  void showMessage(MessageKind kind, const std::string& title, const std::string& text) override {
    messages.push_back({kind, title, text});
  }
  UnwrittenAnswer askAboutUnwrittenEdits(const std::string&, const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  std::optional<fs::path> chooseGameFolder(const std::string& title) override {
    pickerTitles.push_back(title);
    if (folders.empty()) return std::nullopt;
    fs::path chosen = folders.front();
    folders.erase(folders.begin());
    return chosen;
  }
  std::optional<fs::path> rememberedGameFolder() override { return remembered; }
  void rememberGameFolder(const fs::path& folder) override { remembered = folder; }
  void showGameFolder(const std::string& name, const std::string& fullPath) override {
    folderName = name;
    folderPath = fullPath;
  }
  void setCommandAvailable(Command command, bool available, const std::string& reason) override {
    commands[command] = {available, reason};
  }

  std::map<Panel, std::string> panels;
  std::vector<std::string> items;
  std::vector<Shown> messages;
  std::vector<std::string> questions;
  UnwrittenAnswer answer = UnwrittenAnswer::Stay;
  std::vector<fs::path> folders;
  std::vector<std::string> pickerTitles;
  std::optional<fs::path> remembered;
  std::string folderName;
  std::string folderPath;
  std::map<Command, std::pair<bool, std::string>> commands;

 private:
  ShipEditor* editor_ = nullptr;
  std::map<int, bool> ticks_;
};

const DemoCraft& SomeCraft() { return BuildDemoGame().crafts.front(); }

// Folders a test can name: the working directory and two others, each a game
// folder, a folder with only one of the two files, or an empty one.
enum class Holds { Game, CatalogueOnly, GameFileOnly, Nothing };

void Fill(const fs::path& folder, Holds holds) {
  fs::create_directories(folder);
  if (holds == Holds::Nothing) return;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder).ok());
  if (holds == Holds::CatalogueOnly) fs::remove(GameFilePath(folder));
  if (holds == Holds::GameFileOnly) fs::remove(CataloguePath(folder));
}

struct FolderRow {
  const char* what;
  Holds working;
  std::optional<Holds> remembered;  // none: nothing remembered
  std::vector<Holds> picked;        // the answers to the picker, in order; then Cancel
  // Which folder is opened: "working", "remembered", "picked0", "picked1"..., or "" (stopped).
  std::string opened;
  std::vector<std::string> told;   // parts of the warnings shown, in order
  bool rememberedAfter;            // whether the opened folder is the one kept for the next run
};

std::vector<FolderRow> FolderRows() {
  return {
      {"GameInTheWorkingDirectory", Holds::Game, Holds::Game, {}, "working", {}, false},
      {"RememberedFolder", Holds::Nothing, Holds::Game, {}, "remembered", {}, false},
      {"NothingRememberedPicked", Holds::CatalogueOnly, {}, {Holds::Game}, "picked0", {}, true},
      {"RememberedButGonePicked", Holds::Nothing, Holds::GameFileOnly, {Holds::Game}, "picked0",
       {"holds no data/Ship.dat now"}, true},
      {"WrongFolderSaysWhatIsMissingAndAsksAgain", Holds::Nothing, {},
       {Holds::CatalogueOnly, Holds::Nothing, Holds::Game}, "picked2",
       {"holds no z_vlm__.exe", "holds neither data/Ship.dat nor z_vlm__.exe"}, true},
      {"CancelledStops", Holds::Nothing, {}, {}, "", {}, false},
      {"CancelledAfterAWrongFolderStops", Holds::GameFileOnly, {}, {Holds::GameFileOnly}, "",
       {"holds no data/Ship.dat"}, false},
  };
}

class FolderAtStart : public ::testing::TestWithParam<FolderRow> {};

TEST_P(FolderAtStart, OpensTheRightFolderOrStops) {
  const FolderRow& row = GetParam();
  test::TempDir dir;
  const fs::path working = dir / "working";
  Fill(working, row.working);
  FlowView view;
  if (row.remembered) {
    Fill(dir / "remembered", *row.remembered);
    view.remembered = dir / "remembered";
  }
  for (std::size_t i = 0; i < row.picked.size(); ++i) {
    const fs::path picked = dir / ("picked" + std::to_string(i));
    Fill(picked, row.picked[i]);
    view.folders.push_back(picked);
  }
  const auto before = test::SnapshotFolder(dir.path());

  ShipEditor editor(view, OsFileSystem(), StartFolder{std::nullopt, working});
  view.attach(editor);
  editor.Start();

  EXPECT_EQ(editor.stopped(), row.opened.empty());
  // Asked once per folder picked, and once more when cancelled; never when the game was found.
  const bool found = row.opened == "working" || row.opened == "remembered";
  EXPECT_EQ(view.pickerTitles.size(), found ? 0 : row.picked.size() + (row.opened.empty() ? 1 : 0));
  for (const std::string& title : view.pickerTitles) EXPECT_EQ(title, "Choose the game folder");
  ASSERT_EQ(view.messages.size(), row.told.size());
  for (std::size_t i = 0; i < row.told.size(); ++i) {
    EXPECT_EQ(view.messages[i].kind, MessageKind::Warning);
    EXPECT_NE(view.messages[i].text.find(row.told[i]), std::string::npos) << view.messages[i].text;
  }
  if (row.opened.empty()) {
    EXPECT_TRUE(view.items.empty());
  } else {
    const fs::path opened = dir / row.opened;
    EXPECT_EQ(editor.gameFolder(), opened);
    EXPECT_EQ(view.items.size(), std::size_t{kCatalogueEntries});
    EXPECT_EQ(view.folderPath, DisplayPath(opened));
    // Started in the game folder, the title stays as it was.
    EXPECT_EQ(view.folderName, row.opened == "working" ? "" : row.opened);
    editor.SelectEntry(SomeCraft().position);
    EXPECT_EQ(view.panels[Panel::Found], "Found");
  }
  if (row.rememberedAfter) {
    EXPECT_EQ(view.remembered, dir / row.opened);
  }
  editor.CloseEditor();
  // Looking for the game changes no file.
  EXPECT_EQ(test::SnapshotFolder(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, FolderAtStart, ::testing::ValuesIn(FolderRows()), test::CaseName{});

// A folder named on the command line is used as it is, and problems with it are told as before.
TEST(FolderAtStart, AGivenFolderIsUsedWithoutAsking) {
  test::TempDir dir;
  Fill(dir / "given", Holds::CatalogueOnly);
  FlowView view;
  ShipEditor editor(view, OsFileSystem(), StartFolder{dir / "given", dir.path()});
  view.attach(editor);
  editor.Start();
  EXPECT_FALSE(editor.stopped());
  EXPECT_TRUE(view.pickerTitles.empty());
  EXPECT_EQ(view.panels[Panel::Status], "No game file");
  EXPECT_EQ(view.items.size(), std::size_t{kCatalogueEntries});
  EXPECT_TRUE(view.commands[Command::OpenGameFolder].first);
}

struct SwitchRow {
  const char* what;
  bool edited;
  UnwrittenAnswer answer;
  bool pick;              // the picker answers with the other game folder (else it is cancelled)
  bool switched;
  bool firstWritten;      // the edit reached the first folder's game file
};

std::vector<SwitchRow> SwitchRows() {
  return {
      {"NoEdits", false, UnwrittenAnswer::Stay, true, true, false},
      {"NoEditsCancelled", false, UnwrittenAnswer::Stay, false, false, false},
      {"EditsWritten", true, UnwrittenAnswer::Write, true, true, true},
      {"EditsDiscarded", true, UnwrittenAnswer::Discard, true, true, false},
      {"EditsKeptByStaying", true, UnwrittenAnswer::Stay, true, false, false},
  };
}

class OpenGameFolder : public ::testing::TestWithParam<SwitchRow> {};

TEST_P(OpenGameFolder, AsksAboutUnwrittenEditsThenSwitches) {
  const SwitchRow& row = GetParam();
  test::TempDir dir;
  Fill(dir / "first", Holds::Game);
  Fill(dir / "second", Holds::Game);
  const Bytes original = test::ReadFileBytes(GameFilePath(dir / "first"));
  FlowView view;
  ShipEditor editor(view, OsFileSystem(), StartFolder{std::nullopt, dir / "first"});
  view.attach(editor);
  editor.Start();
  const DemoCraft& craft = SomeCraft();
  editor.SelectEntry(craft.position);
  if (row.edited) editor.SetSpinValue(kTagLaser1, craft.raw.Laser1 + 1);
  view.answer = row.answer;
  if (row.pick) view.folders.push_back(dir / "second");

  editor.OpenGameFolder();

  EXPECT_EQ(view.questions.size(), row.edited ? 1u : 0u);
  EXPECT_EQ(view.pickerTitles.size(), row.edited && row.answer == UnwrittenAnswer::Stay ? 0u : 1u);
  EXPECT_EQ(editor.gameFolder(), row.switched ? dir / "second" : dir / "first");
  if (row.switched) {
    EXPECT_EQ(editor.mode(), ShipEditor::Mode::Browsing);
    EXPECT_FALSE(editor.record().has_value());
    EXPECT_EQ(view.items.size(), std::size_t{kCatalogueEntries});
    EXPECT_EQ(view.folderName, "second");
    EXPECT_EQ(view.remembered, dir / "second");
  } else {
    EXPECT_EQ(editor.mode(), row.edited ? ShipEditor::Mode::Editing : ShipEditor::Mode::Browsing);
  }
  editor.CloseEditor();
  Bytes expected = original;
  if (row.firstWritten)
    expected.at(static_cast<std::size_t>(craft.offset + fieldInfo(Field::Laser1).offset)) =
        static_cast<std::uint8_t>(craft.raw.Laser1 + 1);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(GameFilePath(dir / "first")), expected));
  EXPECT_EQ(fs::exists(BackupPath(GameFilePath(dir / "first"))), row.firstWritten);
  if (row.firstWritten) {
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(GameFilePath(dir / "first"))), original));
  }
  EXPECT_FALSE(fs::exists(BackupPath(GameFilePath(dir / "second"))));
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenGameFolder, ::testing::ValuesIn(SwitchRows()), test::CaseName{});

}  // namespace
}  // namespace vellmora
