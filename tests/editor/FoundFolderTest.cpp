// The start when neither the command line, the working directory nor the
// folder remembered leads to the game: the folders the search found are
// opened or offered before the picker is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "craft/Catalogue.h"
#include "editor/GameFolderSetting.h"
#include "editor/ShipEditor.h"
#include "tests/support/QuietView.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

// Checks which game folder the editor opens at its start when a search callback can supply
// candidates, and how the stored folder setting is formed and read back. The view stands in for
// the window: it answers the editor's questions from values the test sets beforehand and records
// what was asked, told and shown. Each table row builds demo games in a temporary folder, starts
// an editor over them and compares the record with the row. The answers must be set before the
// start, because the editor asks its questions while it is starting.
class SearchView final : public test::QuietView {
 public:
  void setPanelText(Panel panel, const std::string& text, Paint) override {
    if (panel == Panel::Status) status = text;
  }
  void appendSelectorItem(const std::string&) override { ++items; }
  void showMessage(MessageKind, const std::string& title, const std::string&) override { titles.push_back(title); }
  std::optional<fs::path> chooseGameFolder(const std::string& title, const fs::path&) override {
    asked.push_back("picker: " + title);
    return picked;
  }
  FoundFolderAnswer chooseFoundGameFolder(const std::string& title, const std::vector<FoundFolderChoice>& found,
                                          const std::vector<std::string>& notesShown) override {
    asked.push_back("list: " + title);
    choices = found;
    notes = notesShown;
    return answer;
  }
  // The same field is read at the start and overwritten by the next method, so after the start it
  // holds the folder kept for the next run, not the one the test put in.
  std::optional<fs::path> rememberedGameFolder() override { return remembered; }
  void rememberGameFolder(const fs::path& folder) override { remembered = folder; }
  void showGameFolder(const std::string&, const std::string& fullPath) override { folderTip = fullPath; }

  std::string status;
  int items = 0;
  std::vector<std::string> titles;
  std::vector<std::string> asked;
  // An empty value is the answer of a cancelled picker.
  std::optional<fs::path> picked;
  std::vector<FoundFolderChoice> choices;
  std::vector<std::string> notes;
  FoundFolderAnswer answer;
  std::optional<fs::path> remembered;
  std::string folderTip;
};

// Gone is a remembered path that does not exist on disk, which the editor must tell apart from
// having none remembered.
enum class Remembered { Nothing, Gone };

struct SearchRow {
  std::string what;
  Remembered remembered;
  int found;                 // how many game folders the search finds
  FoundFolderAnswer answer;  // to the list, if shown
  bool picks;                // the picker, if shown, gets a game folder (else Cancel)
  std::vector<std::string> asked;
  std::vector<std::string> told;  // the titles of the messages shown
  std::string opened;             // "found0", "found1", "picked", or "" (stopped)
  std::string status;             // the status after the start
};

using Kind = FoundFolderAnswer::Kind;

// In SeveralAreListed the answer's index 1 picks the second folder found, so found1 opens and its
// store, GOG, reaches the status. CancelInTheListStops also gives the picker a folder, so a picker
// opened after the cancel would show up both in the questions asked and in the folder opened.
const SearchRow kRows[] = {
    {"OneFoundIsOpened", Remembered::Nothing, 1, {}, false, {}, {}, "found0", "Found in Steam"},
    {"OneFoundReplacesAFolderGone", Remembered::Gone, 1, {}, false, {}, {}, "found0", "Found in Steam"},
    {"SeveralAreListed",
     Remembered::Nothing,
     3,
     {Kind::Folder, 1},
     false,
     {"list: Choose the game folder"},
     {},
     "found1",
     "Found in GOG"},
    {"AFolderGoneIsToldBeforeTheList",
     Remembered::Gone,
     2,
     {Kind::Folder, 0},
     false,
     {"list: Choose the game folder"},
     {"Game folder gone"},
     "found0",
     "Found in Steam"},
    {"ChooseAnotherOpensThePicker",
     Remembered::Nothing,
     2,
     {Kind::ChooseAnother, 0},
     true,
     {"list: Choose the game folder", "picker: Choose the game folder"},
     {},
     "picked",
     "None"},
    {"CancelInTheListStops",
     Remembered::Nothing,
     2,
     {Kind::Cancel, 0},
     true,
     {"list: Choose the game folder"},
     {"No game opened"},
     "",
     ""},
    {"NoneFoundAsksAsBefore",
     Remembered::Gone,
     0,
     {},
     true,
     {"picker: Choose the game folder"},
     {"Game folder gone"},
     "picked",
     "None"},
    {"NoneFoundAndCancelledStops",
     Remembered::Nothing,
     0,
     {},
     false,
     {"picker: Choose the game folder"},
     {"No game opened"},
     "",
     ""},
};

class FoundAtStart : public ::testing::TestWithParam<SearchRow> {};

TEST_P(FoundAtStart, OpensOffersOrAsks) {
  const SearchRow& row = GetParam();
  test::TempDir dir;
  fs::create_directories(dir / "working");
  GameSearchResult search;
  // Indexed by the number of the folder found, so a row can have at most three.
  const char* stores[] = {"Steam", "GOG", "Proton"};
  for (int i = 0; i < row.found; ++i) {
    const fs::path folder = dir / ("found" + std::to_string(i));
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder).ok());
    search.found.push_back({folder, stores[i], "the library " + std::to_string(i), std::nullopt});
  }
  // Given in every row, but compared only where the list is shown.
  search.notes = {"the Steam library /mnt/net did not answer within 3 s; not searched"};
  // Written in every row but left out of the search result, so it can be opened only through the
  // picker.
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir / "picked").ok());
  SearchView view;
  // This path is never created.
  if (row.remembered == Remembered::Gone) view.remembered = dir / "gone";
  if (row.picks) view.picked = dir / "picked";
  view.answer = row.answer;
  int searches = 0;
  // The working folder exists but holds no game, and no folder is given, so neither can end the
  // start before the search. The callback counts its calls and returns the result by copy, which
  // leaves the original for the comparisons below.
  StartFolder start{std::nullopt, dir / "working", [&] {
                      ++searches;
                      return search;
                    }};

  ShipEditor editor(view, OsFileSystem(), start);
  editor.Start();

  EXPECT_EQ(searches, 1);
  EXPECT_EQ(view.asked, row.asked);
  EXPECT_EQ(view.titles, row.told);
  // With more than one folder the list is shown. Entry 1 is checked because it exists in all such
  // rows and differs from the first.
  if (row.found > 1) {
    ASSERT_EQ(view.choices.size(), std::size_t(row.found));
    EXPECT_EQ(view.choices[1].folder, DisplayPath(dir / "found1"));
    EXPECT_EQ(view.choices[1].where, "the library 1");
    EXPECT_EQ(view.notes, search.notes);
  }
  EXPECT_EQ(editor.stopped(), row.opened.empty());
  // A stopped editor has no folder, selector items or tip to check.
  if (row.opened.empty()) return;
  const fs::path opened = dir / row.opened;
  EXPECT_EQ(editor.gameFolder(), opened);
  EXPECT_EQ(view.items, kCatalogueEntries);
  EXPECT_EQ(view.status, row.status);
  // The folder opened is the one kept for the next run.
  EXPECT_EQ(view.remembered, opened);
  const bool found = row.opened.starts_with("found");
  // The last character is the folder's number, "1" for "found1". For "picked" it is a letter,
  // which the next line does not use.
  const std::string index = row.opened.substr(row.opened.size() - 1);
  EXPECT_EQ(view.folderTip, DisplayPath(opened) + (found ? "\nFound in the library " + index : ""));
  editor.CloseEditor();
}

INSTANTIATE_TEST_SUITE_P(Rows, FoundAtStart, ::testing::ValuesIn(kRows), test::CaseName());

TEST(FoundAtStart, NoSearchWhereTheGameIsAlreadyKnownAndNoWordOfItLater) {
  test::TempDir dir;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir / "game").ok());
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir / "other").ok());
  fs::create_directories(dir / "empty");
  int searches = 0;
  // Returns a different game from the one expected, so a search that ran would show in the folder
  // opened as well as in the count.
  const auto search = [&] {
    ++searches;
    return GameSearchResult{{{dir / "other", "Steam", "the Steam library x", std::nullopt}}, {}, {}};
  };
  struct Known {
    std::optional<fs::path> given;
    fs::path working;
    std::optional<fs::path> remembered;
  };
  // The game is reached in turn by the folder given, the working folder and the remembered folder;
  // the other sources are empty or hold no game.
  for (const Known& known :
       {Known{dir / "game", dir / "empty", std::nullopt}, Known{std::nullopt, dir / "game", std::nullopt},
        Known{std::nullopt, dir / "empty", dir / "game"}}) {
    SearchView view;
    view.remembered = known.remembered;
    ShipEditor editor(view, OsFileSystem(), StartFolder{known.given, known.working, search});
    editor.Start();
    EXPECT_EQ(editor.gameFolder(), dir / "game");
    EXPECT_EQ(view.status, "None");
    editor.CloseEditor();
  }
  // Must come before the second half, which does search.
  EXPECT_EQ(searches, 0);

  // Found at the start, the next folder opened is told as chosen.
  SearchView view;
  // A fresh view remembers nothing, so this start has to use the search.
  ShipEditor editor(view, OsFileSystem(), StartFolder{std::nullopt, dir / "empty", search});
  editor.Start();
  ASSERT_EQ(editor.gameFolder(), dir / "other");
  // Set only after the start, so that the picker's answer belongs to the later command.
  view.picked = dir / "game";
  editor.openGameFolder();
  EXPECT_EQ(editor.gameFolder(), dir / "game");
  EXPECT_EQ(view.folderTip, DisplayPath(dir / "game"));
  EXPECT_EQ(view.status, "None");
  editor.CloseEditor();
}

TEST(GameFolderSetting, RelativeOnTheProgramsDriveWholeElsewhere) {
#ifdef _WIN32
  const fs::path program = "C:\\Tools\\vellmora-editor";
  // The drive letters differ only in case and still count as the same drive. Two steps up from the
  // program's folder reach the root of the drive.
  EXPECT_EQ(GameFolderSetting("c:\\Games\\Vellmora", program), fs::path("..\\..\\Games\\Vellmora"));
  EXPECT_EQ(GameFolderSetting("D:\\Games\\Vellmora", program), fs::path("D:\\Games\\Vellmora"));
  EXPECT_EQ(GameFolderSetting("\\\\server\\share\\Vellmora", program), fs::path("\\\\server\\share\\Vellmora"));
  EXPECT_EQ(GameFolderFromSetting("D:\\Games\\Vellmora", program), fs::path("D:\\Games\\Vellmora"));
  // The relative setting follows the program to another drive: the same text that meant C: now
  // leads to E:.
  EXPECT_EQ(GameFolderFromSetting("..\\..\\Games\\Vellmora", "E:\\Tools\\vellmora-editor"),
            fs::path("E:\\Games\\Vellmora"));
#else
  const fs::path program = "/opt/vellmora-editor";
  EXPECT_EQ(GameFolderSetting("/opt/Games/Vellmora", program), fs::path("../Games/Vellmora"));
  // The program's own folder is stored as a dot, not as an empty path.
  EXPECT_EQ(GameFolderSetting(program, program), fs::path("."));
  EXPECT_EQ(GameFolderFromSetting("../Games/Vellmora", "/media/stick/vellmora-editor"),
            fs::path("/media/stick/Games/Vellmora"));
  EXPECT_EQ(GameFolderFromSetting("/srv/Vellmora", program), fs::path("/srv/Vellmora"));
#endif
}

}  // namespace
}  // namespace vellmora
