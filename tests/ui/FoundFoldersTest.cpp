// The list of game folders found, in the folder picker's place, driven with
// real clicks and keys; and the settings file of a portable program folder.

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QListWidget>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/EditorSettings.h"
#include "app/EventTable.h"
#include "editor/ShipEditor.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestApp.h"
#include "tools/DemoGame.h"
#include "ui/FoundFoldersDialog.h"
#include "ui/Main.h"

namespace vellmora::ui {
namespace {

namespace fs = std::filesystem;

// Plays out how the editor comes to its game folder and keeps it. choose() has the window show the
// list of found folders, notes what the list held and lets the test's act end it; the answer is a
// kind, with an index into the folders when one was picked. One test runs the whole start with a
// search that finds two demo games. The tests without the fixture go through OpenEditorSettings,
// with a settings file beside the program, and check what is stored and what is found again.
class FoundFoldersTest : public ::testing::Test {
 protected:
  FoundFoldersTest() {
    test::QtTestApp();
    form_ = std::make_unique<TMainFrm>();
  }

  // Runs the list through the window with `act` doing what the user does.
  FoundFolderAnswer choose(const std::function<void(FoundFoldersDialog&)>& act,
                           const std::vector<std::string>& notes = {}) {
    // Holds act by reference, so it is good only while choose() runs; each call sets a new one.
    form_->setFoundFoldersHandler([&](QDialog& dialog) {
      auto& list = static_cast<FoundFoldersDialog&>(dialog);
      shown_ = list.Folders->count();
      // The dialog is not shown yet, so isVisible() would be false whatever its state.
      // isVisibleTo() tells whether the notes will appear along with it.
      notesShown_ = list.Notes->isVisibleTo(&list);
      // Needs at least two folders in the list; kFound has three.
      itemText_ = list.Folders->item(1)->text();
      dialog.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      act(list);
      // Whatever the act did, by key or button, reaches the window only through this result.
      return dialog.result();
    });
    return form_->chooseFoundGameFolder("Choose the game folder", kFound, notes);
  }

  const std::vector<FoundFolderChoice> kFound = {{"/games/one", "the Steam library /games"},
                                                 {"/other/two", "GOG's list of installed games"},
                                                 {"/wine/three", "the Wine prefix /wine"}};
  std::unique_ptr<TMainFrm> form_;
  int shown_ = 0;
  bool notesShown_ = false;
  QString itemText_;
};

TEST_F(FoundFoldersTest, OpenGivesTheFolderPicked) {
  const FoundFolderAnswer answer = choose([](FoundFoldersDialog& list) {
    // One step down from the first row, so the list has to open with its first folder current for
    // index 1 to be the answer.
    QTest::keyClick(list.Folders, Qt::Key_Down);
    QTest::mouseClick(list.BtnOpen, Qt::LeftButton);
  });
  EXPECT_EQ(shown_, 3);
  // The path stands on the first line and the place it was found on a second, indented one.
  EXPECT_EQ(itemText_, QStringLiteral("/other/two\n    Found in GOG's list of installed games"));
  EXPECT_FALSE(notesShown_);
  EXPECT_EQ(answer.kind, FoundFolderAnswer::Kind::Folder);
  EXPECT_EQ(answer.index, 1U);
}

TEST_F(FoundFoldersTest, EnterOnAFolderOpensIt) {
  const FoundFolderAnswer answer = choose([](FoundFoldersDialog& list) {
    list.Folders->setFocus();
    // End goes to the last of the three folders, which is index 2.
    QTest::keyClick(list.Folders, Qt::Key_End);
    QTest::keyClick(list.Folders, Qt::Key_Return);
  });
  EXPECT_EQ(answer.kind, FoundFolderAnswer::Kind::Folder);
  EXPECT_EQ(answer.index, 2U);
}

TEST_F(FoundFoldersTest, ChooseAnotherAndCancelSayNoFolder) {
  FoundFolderAnswer answer = choose(
      [](FoundFoldersDialog& list) {
        EXPECT_EQ(list.BtnChooseAnother->text(), QStringLiteral("&Choose another folder..."));
        QTest::mouseClick(list.BtnChooseAnother, Qt::LeftButton);
      },
      {"the Steam library /mnt/net did not answer within 3 s; not searched"});
  // The one note given here makes the notes appear; the earlier test gives none and expects them
  // hidden.
  EXPECT_TRUE(notesShown_);
  EXPECT_EQ(answer.kind, FoundFolderAnswer::Kind::ChooseAnother);
  // Many notes (a slow disk, prefix after prefix) are cut short.
  const std::vector<std::string> many(10, "the Proton prefix /p did not answer within 3 s; not searched");
  QString notes;
  answer = choose(
      [&](FoundFoldersDialog& list) {
        notes = list.Notes->text();
        // Esc has an answer of its own, so the caller can tell giving up from asking for another
        // folder.
        QTest::keyClick(&list, Qt::Key_Escape);
      },
      many);
  EXPECT_EQ(answer.kind, FoundFolderAnswer::Kind::Cancel);
  EXPECT_EQ(notes.count(QLatin1Char('\n')), 5) << notes.toStdString();
  EXPECT_TRUE(notes.endsWith(QStringLiteral("\nand 6 more"))) << notes.toStdString();
}

// The whole start: the editor's search finds two games and the list picks one.
TEST_F(FoundFoldersTest, TheStartOpensTheFolderPickedAndKeepsIt) {
  test::TempDir dir;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir / "one").ok());
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir / "two").ok());
  // A folder that exists but holds no game, so the start has to turn to the search.
  fs::create_directories(dir / "empty");
  const QString settings = PathToQString(dir / "settings.ini");
  form_->setSettings(std::make_unique<QSettings>(settings, QSettings::IniFormat));
  // Replaced here without choose(), because in this test the editor itself asks for the list.
  form_->setFoundFoldersHandler([](QDialog& dialog) {
    auto& list = static_cast<FoundFoldersDialog&>(dialog);
    list.Folders->setCurrentRow(1);
    dialog.show();
    QTest::mouseClick(list.BtnOpen, Qt::LeftButton);
    return dialog.result();
  });
  // The search is passed in as a function, so the test answers at once with two folders and does
  // not look through the machine's disks.
  StartFolder start{std::nullopt, dir / "empty", [&] {
                      return GameSearchResult{{{dir / "one", "Steam", "the Steam library a", std::nullopt},
                                               {dir / "two", "Proton", "the Proton prefix b", std::nullopt}},
                                              {},
                                              {}};
                    }};
  ShipEditor editor(*form_, OsFileSystem(), start);
  app::MainFrmEvents events(*form_, editor);
  // The start runs here, so the settings and the list's handler have to be in place by now.
  events.FormCreate();
  EXPECT_EQ(editor.gameFolder(), dir / "two");
  // The panel has room for the short store word only; the tip further down gives the longer
  // description and the folder.
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Found in Proton"));
  // The longest of the store words still fits the narrow status panel.
  EXPECT_LE(QFontMetrics(form_->PnlStatus->font()).horizontalAdvance(form_->PnlStatus->caption()),
            form_->PnlStatus->contentsRect().width());
  EXPECT_EQ(form_->Panel30->toolTip(), QStringLiteral("Game folder: ") + PathToQString(dir / "two") +
                                           QStringLiteral("\nFound in the Proton prefix b"));
  EXPECT_EQ(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("gameFolder")).toString(),
            PathToQString(dir / "two"));
  // The fixture has no TearDown that closes an editor, so the test does it while the window still
  // exists.
  editor.CloseEditor();
}

TEST(EditorSettings, AnIniBesideTheProgramKeepsTheSettingsAndTheFolderRelative) {
  test::QtTestApp();
  test::TempDir dir;
  const QString program = PathToQString(dir / "vellmora-editor");
  QDir().mkpath(program);
  // No file, no portable folder: the window opens the user's settings itself.
  app::EditorSettings none = app::OpenEditorSettings(program);
  EXPECT_FALSE(none.settings);
  EXPECT_FALSE(none.note);

  // An empty file is enough: that it is there makes the program folder portable.
  test::WriteText(dir / "vellmora-editor" / app::kPortableSettingsName, "");
  // The game lies beside the program's folder and not in it, so the relative path has to climb one
  // level first.
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir / "Games" / "Vellmora").ok());
  {
    app::EditorSettings portable = app::OpenEditorSettings(program);
    ASSERT_TRUE(portable.settings);
    EXPECT_FALSE(portable.note);
    TMainFrm form;
    // The window gets the portable folder along with the settings, as the base that makes a game
    // folder relative.
    form.setSettings(std::move(portable.settings), portable.portableFolder);
    form.rememberGameFolder(dir / "Games" / "Vellmora");
  }
  // Read after the block above has ended and destroyed the window with its settings, so the value
  // has been written out.
  const QString kept =
      QSettings(PathToQString(dir / "vellmora-editor" / app::kPortableSettingsName), QSettings::IniFormat)
          .value(QStringLiteral("gameFolder"))
          .toString();
  EXPECT_EQ(QStringToPath(kept), fs::path("..") / "Games" / "Vellmora");
  // The folder moved as a whole (another drive letter, another mount point) finds the game again.
  fs::create_directories(dir / "stick");
  // Both folders move together, so "../Games/Vellmora" still leads from the program to the game
  // although every full path has changed.
  fs::rename(dir / "vellmora-editor", dir / "stick" / "vellmora-editor");
  fs::rename(dir / "Games", dir / "stick" / "Games");
  app::EditorSettings moved = app::OpenEditorSettings(PathToQString(dir / "stick" / "vellmora-editor"));
  ASSERT_TRUE(moved.settings);
  TMainFrm form;
  form.setSettings(std::move(moved.settings), moved.portableFolder);
  EXPECT_EQ(form.rememberedGameFolder(), dir / "stick" / "Games" / "Vellmora");
}

TEST(EditorSettings, AReadOnlyProgramFolderFallsBackWithANote) {
  test::QtTestApp();
  test::TempDir dir;
  test::WriteText(dir / app::kPortableSettingsName, "[General]\ngameFolder=x\n");
  // The function passed in answers whether the file can be written. Saying no here needs no change
  // of permissions, which some accounts could write past anyway.
  const app::EditorSettings readOnly =
      app::OpenEditorSettings(PathToQString(dir.path()), [](const QString&) { return false; });
  EXPECT_FALSE(readOnly.settings);
  EXPECT_FALSE(readOnly.portableFolder);
  // An ASSERT because the lines below read through the note.
  ASSERT_TRUE(readOnly.note);
  EXPECT_NE(readOnly.note->find("cannot be written"), std::string::npos) << *readOnly.note;
  EXPECT_NE(readOnly.note->find(app::kPortableSettingsName), std::string::npos) << *readOnly.note;
  // The game folder it held, whole, since the user's settings may open another.
  const std::string held = QDir::toNativeSeparators(PathToQString(dir / "x")).toStdString();
  // The file says only "x". The note gives it as a full path, resolved against the program's
  // folder, so a reader can find it.
  EXPECT_NE(readOnly.note->find("It names the game folder " + held + ";"), std::string::npos) << *readOnly.note;
}

}  // namespace
}  // namespace vellmora::ui
