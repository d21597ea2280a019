// The window's commands as the ship editor runs them: finding and opening the game folder, through a fake window.
#include "tests/editor/CommandsFixture.h"

namespace vellmora {
namespace {

// Returns a reference into the demo game, so it relies on BuildDemoGame handing out an object that
// outlives the call.
const DemoCraft& SomeCraft() { return BuildDemoGame().crafts.front(); }

// Folders a test can name: the working directory and two others, each a game
// folder, a folder with only one of the two files, or an empty one.
enum class Holds { Game, CatalogueOnly, GameFileOnly, Nothing };

// Writes the whole demo game and then removes the file that should be missing, so the file left
// over is a real one. For Nothing the folder exists but stays empty.
void Fill(const fs::path& folder, Holds holds) {
  fs::create_directories(folder);
  if (holds == Holds::Nothing) return;
  // A failed ASSERT leaves only this helper, not the test that called it; the test is still marked
  // as failed.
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
  std::vector<std::string> told;  // parts of the warnings shown, in order
  bool rememberedAfter;           // whether the opened folder is the one kept for the next run
};

std::vector<FolderRow> FolderRows() {
  return {
      {"GameInTheWorkingDirectory", Holds::Game, Holds::Game, {}, "working", {}, false},
      {"RememberedFolder", Holds::Nothing, Holds::Game, {}, "remembered", {}, false},
      {"NothingRememberedPicked", Holds::CatalogueOnly, {}, {Holds::Game}, "picked0", {}, true},
      {"RememberedButGonePicked",
       Holds::Nothing,
       Holds::GameFileOnly,
       {Holds::Game},
       "picked0",
       {"holds no data/Ship.dat now"},
       true},
      {"WrongFolderSaysWhatIsMissingAndAsksAgain",
       Holds::Nothing,
       {},
       {Holds::CatalogueOnly, Holds::Nothing, Holds::Game},
       "picked2",
       {"holds no z_vlm__.exe", "holds neither data/Ship.dat nor z_vlm__.exe"},
       true},
      // A cancelled picker says before the program ends that nothing was opened, and how to start again.
      {"CancelledStops", Holds::Nothing, {}, {}, "", {"Nothing was opened: no game folder was chosen. Start"}, false},
      {"CancelledAfterAWrongFolderStops",
       Holds::GameFileOnly,
       {},
       {Holds::GameFileOnly},
       "",
       {"holds no data/Ship.dat", "Nothing was opened"},
       false},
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
    // The catalogue's path as the platform writes paths: data\Ship.dat on Windows.
    std::string told = row.told[i];
    if (const std::size_t at = told.find("data/Ship.dat"); at != std::string::npos)
      told.replace(at, 13, DisplayPath(fs::path("data") / "Ship.dat"));
    EXPECT_NE(view.messages[i].text.find(told), std::string::npos) << view.messages[i].text;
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
  // Only a folder shown to hold the game is kept; otherwise what was kept stays.
  if (row.rememberedAfter) {
    EXPECT_EQ(view.remembered, dir / row.opened);
  } else if (row.remembered) {
    EXPECT_EQ(view.remembered, dir / "remembered");
  } else {
    EXPECT_EQ(view.remembered, std::nullopt);
  }
  editor.CloseEditor();
  // Looking for the game changes no file.
  EXPECT_EQ(test::SnapshotFolder(dir.path()), before);
}

// These cases are registered under the prefix Rows/, so the plain TEST below can use the same
// suite name without clashing with this fixture.
INSTANTIATE_TEST_SUITE_P(Rows, FolderAtStart, ::testing::ValuesIn(FolderRows()), test::CaseName{});

// A folder named on the command line is used as it is, and problems with it are told as before.
TEST(FolderAtStart, AGivenFolderIsUsedWithoutAsking) {
  test::TempDir dir;
  Fill(dir / "given", Holds::CatalogueOnly);
  FlowView view;
  // The working directory passed here is the parent folder, which has no game files of its own.
  // Anything that is loaded must come from the given folder.
  ShipEditor editor(view, OsFileSystem(), StartFolder{dir / "given", dir.path()});
  view.attach(editor);
  editor.Start();
  EXPECT_FALSE(editor.stopped());
  EXPECT_TRUE(view.pickerTitles.empty());
  // Without the game file the editor still runs: the status says what is missing, the catalogue
  // fills the list, and another folder can be opened.
  EXPECT_EQ(view.panels[Panel::Status], "No game file");
  EXPECT_EQ(view.items.size(), std::size_t{kCatalogueEntries});
  EXPECT_TRUE(view.commands[Command::OpenGameFolder].first);
}

struct SwitchRow {
  const char* what;
  bool edited;
  UnwrittenAnswer answer;
  bool pick;  // the picker answers with the other game folder (else it is cancelled)
  bool switched;
  bool firstWritten;  // the edit reached the first folder's game file
};

// In the last row the picker has a folder ready, which shows that Stay ends the command before the
// picker is reached.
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
  if (row.edited) editor.SetSpinValue(kTagLaser1, craft.raw.get(Field::Laser1) + 1);
  view.answer = row.answer;
  if (row.pick) view.folders.push_back(dir / "second");

  editor.openGameFolder();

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
    expected.at(static_cast<std::size_t>(craft.offset + FieldInfoOf(Field::Laser1).offset)) =
        static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 1);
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
