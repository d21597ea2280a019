// The window through real events: closing and Esc, questions, start-up without the game files, and the game folder
// opened and remembered.
#include "tests/ui/MainWindowFixture.h"

namespace vellmora::ui {
namespace {
using namespace main_window_fixture;  // NOLINT: the shared fixture by name

TEST_F(MainWindowTest, ClosingTheWindowClosesTheGameFileAndKeepsUnwrittenEditsOut) {
  const std::filesystem::path game = gameFile();
  faultyFs_.faults.failClose = [game](const std::filesystem::path& path) { return path == game; };
  open(faultyFs_);
  chooseByKeyboard(FindCraft(true, true).position);
  const Bytes before = test::ReadFileBytes(game);
  click(form_->UDSpeed->upArrow());
  form_->close();
  EXPECT_EQ(test::ReadFileBytes(game), before);
  // Asked once and answered Discard; the close went through FormClose to the
  // editor, whose report shows here.
  EXPECT_EQ(questions_.size(), 1u);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, MessageKind::Error);
}

TEST_F(MainWindowTest, EscapeDiscardsTheEditAndClosingAsksAboutAnUnwrittenOne) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  const Bytes before = test::ReadFileBytes(gameFile());
  EXPECT_TRUE(form_->BtnUpdate->toolTip().contains(QStringLiteral("Esc discards the changes")));
  // Browsing: Escape changes nothing.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Search Done"));

  click(form_->UDSpeed->upArrow());
  click(form_->UDMiss1->upArrow());
  click(form_->ChkEqHyperdrive);
  ASSERT_FALSE(form_->CboSelect->isEnabled());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  const QString undone = QStringLiteral("Edit undone");
  expectCraftShown(craft, undone);
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_FALSE(form_->BtnUpdate->isEnabled());
  // Whole in the status panel, inside its one-pixel bevel, at the window's font.
  EXPECT_LE(QFontMetrics(form_->PnlStatus->font()).horizontalAdvance(undone), form_->PnlStatus->width() - 2);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), before);
  EXPECT_FALSE(std::filesystem::exists(BackupPath(gameFile())));

  // Closing with an unwritten edit asks with Write, Discard and Stay; Stay stays.
  click(form_->UDLaser1->upArrow());
  answer_ = QMessageBox::Cancel;
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), before);

  answer_ = QMessageBox::Save;
  EXPECT_TRUE(form_->close());
  EXPECT_EQ(questions_.size(), 2u);
  Bytes expected = before;
  expected.at(static_cast<std::size_t>(craft.offset + FieldInfoOf(Field::Laser1).offset)) =
      static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 1);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), before);
}

// A catalogue name is data, not markup: the box shows it as written.
TEST_F(MainWindowTest, AQuestionShowsACatalogueNameWithMarkupAsWritten) {
  const DemoCraft& craft = FindCraft(true, true);
  const std::filesystem::path catalogueFile = CataloguePath(folder_.path());
  CraftCatalogue catalogue = CraftCatalogue::parse(test::ReadFileBytes(catalogueFile));
  const std::string name = "<b>Sparrow</b> <i>Mk II";
  catalogue.setEntry(craft.position, {name, catalogue.key(craft.position)});
  test::WriteFileBytes(catalogueFile, catalogue.serialize());
  open();
  chooseByKeyboard(craft.position);
  const Bytes before = test::ReadFileBytes(gameFile());
  click(form_->UDSpeed->upArrow());
  answer_ = QMessageBox::Cancel;
  EXPECT_FALSE(form_->close());
  EXPECT_EQ(test::ReadFileBytes(gameFile()), before);
  EXPECT_FALSE(std::filesystem::exists(BackupPath(gameFile())));
  ASSERT_EQ(questionTexts_.size(), 1u);
  EXPECT_TRUE(questionTexts_[0].first.contains(QString::fromStdString(name))) << questionTexts_[0].first.toStdString();
  EXPECT_EQ(questionTexts_[0].second, Qt::PlainText);
}

TEST_F(MainWindowTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  faultyFs_.faults.failWrite = [](const std::filesystem::path&, std::uint64_t) -> bool {
    throw std::runtime_error("the disk caught fire");
  };
  open(faultyFs_);
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDSpeed->upArrow());
  click(form_->BtnUpdate);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back().kind, MessageKind::Error);
  EXPECT_EQ(messages_.back().text, QStringLiteral("the disk caught fire"));
  // The window still answers.
  chooseByKeyboard(craft.position + 1);
  EXPECT_EQ(form_->PnlPrefix->caption(), CatalogueKey(craft.position + 1));
}

TEST_F(MainWindowTest, StartingWithoutTheGameFilesShowsTheMessagesWithoutBlocking) {
  std::filesystem::remove(gameFile());
  std::filesystem::remove(CataloguePath(folder_.path()));
  start_.given = folder_.path();
  open();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].kind, MessageKind::Error);
  EXPECT_EQ(messages_[1].kind, MessageKind::Error);
  EXPECT_EQ(form_->CboSelect->count(), 0);
}

// The context menu opened by a real event, its command clicked; then the shortcut.
TEST_F(MainWindowTest, TheContextMenuAndItsShortcutOpenAnotherGameFolder) {
  test::TempDir other;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), other.path()).ok());
  open();
  const QPoint at(40, 100);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, form_->GroupBox1->mapToGlobal(at));
  QApplication::sendEvent(form_->GroupBox1, &event);
  QMenu* menu = form_->contextMenu();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QAction* open = form_->commandAction(Command::OpenGameFolder);
  ASSERT_TRUE(menu->actions().contains(open));
  EXPECT_TRUE(open->isEnabled());
  // The key after a tab: the menu shows it there, and a screen reader reads it with the entry.
  EXPECT_EQ(open->text(), QStringLiteral("Open game folder...\tCtrl+O"));
  EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
  EXPECT_TRUE(open->toolTip().endsWith(QStringLiteral("(Ctrl+O)"))) << open->toolTip().toStdString();
  dialogAnswers_ = {PathToQString(other.path())};
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
  EXPECT_EQ(dialogs_, QStringList{QStringLiteral("Choose the game folder")});
  const QString name = PathToQString(other.path().filename());
  // The platform's one dash, the one it puts in the dialogs' titles.
  EXPECT_EQ(form_->windowHandle()->title(), name + TitleSeparator() + QStringLiteral("Vellmora Editor"));
  EXPECT_TRUE(form_->Panel30->toolTip().contains(PathToQString(other.path())));
  EXPECT_EQ(form_->CboSelect->count(), kCatalogueEntries);
  EXPECT_EQ(rememberedFolder(), PathToQString(other.path()));
  // Ctrl+O wherever the focus is; cancelled, the folder stays.
  form_->CboSelect->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form_->CboSelect, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs_.size(), 2);
  EXPECT_EQ(editor_->gameFolder(), other.path());
}

// Started away from the game (from a desktop menu), the folder kept in the settings.
TEST_F(MainWindowTest, StartedAwayFromTheGameItOpensTheRememberedFolder) {
  test::TempDir home;
  start_ = StartFolder{std::nullopt, home.path()};
  QSettings(settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("gameFolder"), PathToQString(folder_.path()));
  open();
  EXPECT_TRUE(dialogs_.isEmpty());
  EXPECT_EQ(editor_->gameFolder(), folder_.path());
  EXPECT_EQ(form_->CboSelect->count(), kCatalogueEntries);
  EXPECT_TRUE(messages_.empty());
}

// A folder is kept for the next run only once it is shown to hold the game:
// a wrong one picked and then cancelled leaves nothing kept.
TEST_F(MainWindowTest, AFolderIsRememberedOnlyOnceItHoldsTheGame) {
  test::TempDir home;
  test::TempDir wrong;
  start_ = StartFolder{std::nullopt, home.path()};
  dialogAnswers_ = {PathToQString(wrong.path())};
  open();
  EXPECT_TRUE(editor_->stopped());
  EXPECT_EQ(dialogs_.size(), 2);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].title, QStringLiteral("Not the game folder"));
  EXPECT_EQ(messages_[1].title, QStringLiteral("No game opened"));
  EXPECT_TRUE(rememberedFolder().isEmpty()) << rememberedFolder().toStdString();

  // A wrong one, then the game's: that one is kept.
  messages_.clear();
  dialogs_.clear();
  dialogAnswers_ = {PathToQString(wrong.path()), PathToQString(folder_.path())};
  open();
  EXPECT_FALSE(editor_->stopped());
  EXPECT_EQ(editor_->gameFolder(), folder_.path());
  EXPECT_EQ(rememberedFolder(), PathToQString(folder_.path()));
}

// The folder kept from the last run is checked before it is used: gone, it
// is said so and the user picks again.
TEST_F(MainWindowTest, ARememberedFolderThatNoLongerHoldsTheGameIsNotUsed) {
  test::TempDir home;
  test::TempDir gone;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), gone.path()).ok());
  std::filesystem::remove(GameFilePath(gone.path()));
  start_ = StartFolder{std::nullopt, home.path()};
  QSettings(settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("gameFolder"), PathToQString(gone.path()));
  dialogAnswers_ = {PathToQString(folder_.path())};
  open();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, MessageKind::Warning);
  EXPECT_EQ(messages_[0].title, QStringLiteral("Game folder gone"));
  EXPECT_TRUE(messages_[0].text.contains(PathToQString(gone.path()))) << messages_[0].text.toStdString();
  EXPECT_EQ(dialogs_, QStringList{QStringLiteral("Choose the game folder")});
  EXPECT_EQ(editor_->gameFolder(), folder_.path());
  EXPECT_EQ(form_->CboSelect->count(), kCatalogueEntries);
  EXPECT_EQ(rememberedFolder(), PathToQString(folder_.path()));
}

}  // namespace
}  // namespace vellmora::ui
