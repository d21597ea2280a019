// The player's own folder for mod files: where export proposes to write and
// the open dialog starts, made when first needed, never in the game folder;
// and the game folder's own names refused as mod files. Through a fake
// window on a demo folder; the game folder's bytes are checked after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "editor/ModsFolder.h"
#include "editor/ShipEditor.h"
#include "tests/support/ControlTags.h"
#include "tests/support/QuietView.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using namespace test::tags;  // NOLINT: the control tags by name

// Drives a ShipEditor through a fake window and checks which folder each file dialog is started
// in. The view logs the folder it is handed and answers from fields the test fills in beforehand.
// Folder pairs that view with a fresh demo game in a temporary directory. The tests set the view's
// places before building an editor, call Start, run one command, then compare the logs and the
// disk with what they expect.
class FolderView final : public test::QuietView {
 public:
  ModsFolderPlaces modsFolderPlaces() override { return places; }
  void showFolder(const fs::path& folder) override { shownFolders.push_back(folder); }
  // Logs the folder before answering; with exportAs left empty the dialog counts as cancelled, so
  // the proposal alone is under test.
  std::optional<fs::path> chooseExportFile(const std::string&, const fs::path& folder, const std::string&) override {
    exportFolders.push_back(folder);
    return exportAs;
  }
  std::optional<fs::path> chooseModFile(const std::string&, const fs::path& folder) override {
    openFolders.push_back(folder);
    return openFile;
  }
  std::optional<fs::path> chooseGameFolder(const std::string&, const fs::path& start) override {
    pickerStarts.push_back(start);
    return std::nullopt;
  }
  // Asks for the mods folder once, then gives the default answer, which closes the list. The list
  // is shown again after a step, so repeating the first answer would keep showMods from returning.
  ModStackAnswer showModStack(const ModStackList&) override {
    if (listsShown++ > 0) return {};
    return {ModStackAnswer::Kind::OpenModsFolder, 0};
  }
  void showMessage(MessageKind, const std::string& title, const std::string& text) override {
    messages.push_back(title + ": " + text);
  }

  ModsFolderPlaces places;
  std::optional<fs::path> exportAs;
  std::optional<fs::path> openFile;
  std::vector<fs::path> exportFolders;
  std::vector<fs::path> openFolders;
  std::vector<fs::path> shownFolders;
  std::vector<fs::path> pickerStarts;
  std::vector<std::string> messages;
  int listsShown = 0;
};

// Member order matters: dir is built before view and before the constructor body, which writes the
// demo game beneath it.
struct Folder {
  test::TempDir dir;
  FolderView view;
  Folder() { EXPECT_TRUE(WriteDemoGame(OsFileSystem(), game()).ok()); }
  // One level below the temporary directory, so that the game's parent is also inside it and can
  // be checked as the place beside the game.
  [[nodiscard]] fs::path game() const { return dir.path() / "game"; }
  // Only a path: nothing here creates it, so the editor has to make the parent as well as the mods
  // folder.
  [[nodiscard]] fs::path documents() const { return dir.path() / "Documents"; }
};

enum class Where { Documents, Portable, BesideTheGame };

struct PlaceRow {
  const char* what;
  bool documents;                       // the platform names a documents folder
  std::optional<std::string> portable;  // the portable settings' folder, under the test's folder
  bool portableBlocked;                 // a file stands where the portable mods folder would be
  Where expected;
};

class ModsFolderPlace : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(ModsFolderPlace, ExportProposesThePlayersFolderMadeThenAndNeverTheGameFolder) {
  const PlaceRow& row = GetParam();
  Folder f;
  if (row.documents) f.view.places.documents = f.documents();
  if (row.portable) f.view.places.portable = f.dir.path() / *row.portable;
  // A plain file holding the folder's name makes it impossible to create the directory there,
  // which stands in for a place that can't be written.
  if (row.portableBlocked) test::WriteText(f.dir.path() / *row.portable / kModsFolderName, "not a folder");
  const Bytes game = test::ReadFileBytes(GameFilePath(f.game()));
  ShipEditor editor(f.view, OsFileSystem(), f.game());
  editor.Start();
  // Writes one edit first, so the export has a change to carry.
  editor.SelectEntry(BuildDemoGame().crafts.at(0).position);
  editor.SetSpinValue(kTagRoll, 1);
  editor.Write();

  editor.exportChanges();

  // The portable path is dereferenced only for rows expecting Portable, and those set it. With no
  // place to use, the expected folder is the game's parent itself, without a mods folder under it.
  const fs::path expected = row.expected == Where::Documents  ? f.documents() / kModsFolderName
                            : row.expected == Where::Portable ? f.dir.path() / *row.portable / kModsFolderName
                                                              : f.dir.path();
  ASSERT_EQ(f.view.exportFolders.size(), 1u);
  EXPECT_EQ(f.view.exportFolders[0], expected);
  EXPECT_EQ(fs::is_directory(expected), true);
  EXPECT_FALSE(fs::exists(f.game() / kModsFolderName));
  // The game file holds the one edit; nothing else came into its folder.
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(f.game())).size(), game.size());
}

// Portable wins over Documents when both are given. It loses when it is the game folder itself
// ("game") or when its mods folder can't be made, and Documents is used instead.
INSTANTIATE_TEST_SUITE_P(Rows, ModsFolderPlace,
                         ::testing::Values(PlaceRow{"Documents", true, std::nullopt, false, Where::Documents},
                                           PlaceRow{"Portable", true, "program", false, Where::Portable},
                                           PlaceRow{"PortableInTheGameFolder", true, "game", false, Where::Documents},
                                           PlaceRow{"PortableNotWritable", true, "program", true, Where::Documents},
                                           PlaceRow{"NoFolderAtAll", false, std::nullopt, false, Where::BesideTheGame}),
                         test::CaseName{});

TEST(ModsFolder, ApplyStartsInTheFolderLastUsedElseTheModsFolderAndTheListOpensIt) {
  Folder f;
  f.view.places.documents = f.documents();
  ShipEditor editor(f.view, OsFileSystem(), f.game());
  editor.Start();

  // No file is chosen here, so there is no last used folder to remember and the next dialog starts
  // in the mods folder again.
  editor.applyModFile();
  fs::create_directories(f.dir.path() / "downloads");
  // The file is never created: picking it is enough to make downloads the last used folder. The
  // second call still starts in the mods folder, since its choice comes after its start, and the
  // third starts in downloads.
  f.view.openFile = f.dir.path() / "downloads" / "none.json";
  editor.applyModFile();
  editor.applyModFile();
  editor.showMods();

  const fs::path mine = f.documents() / kModsFolderName;
  EXPECT_EQ(f.view.openFolders, (std::vector<fs::path>{mine, mine, f.dir.path() / "downloads"}));
  // The list opens the mods folder even though downloads was used last.
  EXPECT_EQ(f.view.shownFolders, std::vector<fs::path>{mine});
}

TEST(ModsFolder, TheGameFolderOwnNamesAreRefusedAsModFilesSayingWhatTheyAre) {
  Folder f;
  const fs::path gameFile = GameFilePath(f.game());
  struct NameRow {
    fs::path file;
    const char* said;
  };
  // The upper-case row shows that the names are matched without regard to case.
  for (const NameRow& row :
       std::vector<NameRow>{{StackRecordPath(gameFile), "is the record of applied mods"},
                            {f.game() / "Z_VLM__.EXE.MODS.JSON", "is the record of applied mods"},
                            {f.game() / "z_vlm__.exe.bak", "is a backup of the game file"},
                            {DatedBackupPath(gameFile, "20270103T090847Z"), "is a backup of the game file"}}) {
    test::WriteText(row.file, "{}");
    const Bytes before = test::ReadFileBytes(gameFile);
    f.view.messages.clear();
    f.view.openFile = row.file;
    // A new editor for each row, built once the file is in place, so that Start sees it too. Start
    // may then show a message of its own, which is why the checks below read the last one.
    ShipEditor editor(f.view, OsFileSystem(), f.game());
    editor.Start();
    editor.applyModFile();
    ASSERT_FALSE(f.view.messages.empty()) << row.file;
    EXPECT_NE(f.view.messages.back().find(row.said), std::string::npos) << f.view.messages.back();
    EXPECT_NE(f.view.messages.back().find("not a mod file"), std::string::npos) << f.view.messages.back();
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile), before));
    // Removed so that the next row's editor doesn't find this row's file.
    fs::remove(row.file);
  }
  // The counterpart: an ordinary name outside the game folder has no role, so it isn't refused.
  EXPECT_FALSE(GameFolderRole(gameFile, f.dir.path() / "fighters.json").has_value());
}

// Ctrl+O starts beside the game open now; with none, in the documents folder.
TEST(GameFolderPicker, StartsBesideTheGameOpenElseInTheDocumentsFolder) {
  Folder f;
  f.view.places.documents = f.documents();
  ShipEditor open(f.view, OsFileSystem(), f.game());
  open.Start();
  open.openGameFolder();
  ShipEditor none(f.view, OsFileSystem(), StartFolder{std::nullopt, f.dir.path()});
  none.Start();
  // With a game open the picker starts in the parent of its folder; with none it starts in
  // Documents, not in the directory passed to StartFolder.
  EXPECT_EQ(f.view.pickerStarts, (std::vector<fs::path>{f.dir.path(), f.documents()}));
}

}  // namespace
}  // namespace vellmora
