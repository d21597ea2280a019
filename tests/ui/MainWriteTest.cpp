// The window through real events: waiting for another editor, what the file holds after a write, read-only and held
// game files.
#include "tests/ui/MainWindowFixture.h"

namespace vellmora::ui {
namespace {
using namespace main_window_fixture;  // NOLINT: the shared fixture by name

// Runs the event loop until `done` holds, for at most `limit`.
template <class Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limit.count()) QTest::qWait(20);
  return done();
}

std::size_t FieldAt(const DemoCraft& craft, Field field) {
  return static_cast<std::size_t>(craft.offset + FieldInfoOf(field).offset);
}

// Another editor holds the lock; the click on the write button returns at
// once, and the window goes on painting and taking input while it waits.
class MainWindowLockWaitTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    open();
    chooseByKeyboard(craft_.position);
    before_ = test::ReadFileBytes(gameFile());
    click(form_->UDLaser1->upArrow());
    auto other = GameFile::open(OsFileSystem(), gameFile());
    ASSERT_TRUE(other.ok()) << other.error().describe();
    other_.emplace(std::move(other).value());
    lock_.emplace(other_->lockForWriting().value());
    click(form_->BtnUpdate);
  }
  void expectWaiting() {
    EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Waiting for another editor..."));
    EXPECT_TRUE(form_->TmrLockWait->isActive());
    EXPECT_FALSE(form_->PnlGameValues->isEnabled());
    EXPECT_FALSE(form_->BtnUpdate->isEnabled());
    EXPECT_FALSE(form_->CboSelect->isEnabled());
    EXPECT_EQ(test::ReadFileBytes(gameFile()), before_);
  }

  const DemoCraft& craft_ = FindCraft(true, true);
  Bytes before_;
  std::optional<GameFile> other_;
  std::optional<GameFileLock> lock_;
};

TEST_F(MainWindowLockWaitTest, TheWindowAnswersWhileItWaitsThenWrites) {
  expectWaiting();
  // Whole in the narrow status panel, inside its one-pixel bevel.
  EXPECT_LE(QFontMetrics(form_->PnlStatus->captionFont()).horizontalAdvance(form_->PnlStatus->caption()),
            form_->PnlStatus->width() - 2);
  // Input is handled and the status painted while the other editor writes.
  PaintedCaptions recorder(*form_->PnlStatus);
  const QStringList& painted = recorder.captions;
  QTest::mouseClick(form_->PageControl1->tabBar(), Qt::LeftButton, {},
                    form_->PageControl1->tabBar()->tabRect(3).center());
  EXPECT_EQ(form_->PageControl1->currentWidget(), form_->TabSheet1);
  QTest::mouseClick(form_->PageControl1->tabBar(), Qt::LeftButton, {},
                    form_->PageControl1->tabBar()->tabRect(1).center());
  form_->PnlStatus->update();
  QTest::qWait(300);
  EXPECT_TRUE(painted.contains(QStringLiteral("Waiting for another editor..."))) << painted.join(", ").toStdString();
  expectWaiting();

  lock_.reset();
  ASSERT_TRUE(WaitUntil([this] { return form_->PnlStatus->caption() == QStringLiteral("Write Done"); }))
      << form_->PnlStatus->caption().toStdString();
  EXPECT_FALSE(form_->TmrLockWait->isActive());
  EXPECT_TRUE(form_->PnlGameValues->isEnabled());
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  Bytes expected = before_;
  expected.at(FieldAt(craft_, Field::Laser1)) = static_cast<std::uint8_t>(craft_.raw.get(Field::Laser1) + 1);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), before_);
}

TEST_F(MainWindowLockWaitTest, EscapeEndsTheWaitAndWritesNothing) {
  expectWaiting();
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Edit undone"));
  EXPECT_FALSE(form_->TmrLockWait->isActive());
  EXPECT_EQ(form_->UDLaser1->position(), craft_.raw.get(Field::Laser1));
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  lock_.reset();
  QTest::qWait(300);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Edit undone"));
  EXPECT_EQ(test::ReadFileBytes(gameFile()), before_);
  EXPECT_FALSE(std::filesystem::exists(BackupPath(gameFile())));
}

TEST_F(MainWindowTest, AfterAWriteTheWindowShowsWhatAnotherProgramChanged) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDLaser1->upArrow());
  // Another program changes the craft's Roll meanwhile.
  Bytes theirs = test::ReadFileBytes(gameFile());
  const auto roll = static_cast<std::uint8_t>(craft.raw.get(Field::Roll) + 7);
  theirs.at(FieldAt(craft, Field::Roll)) = roll;
  test::WriteFileBytes(gameFile(), theirs);
  click(form_->BtnUpdate);

  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
  EXPECT_EQ(form_->UDRoll->position(), roll);
  EXPECT_EQ(form_->PnlRoll->text(), QString::number(roll));
  Bytes expected = theirs;
  expected.at(FieldAt(craft, Field::Laser1)) = static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 1);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  ASSERT_EQ(messages_.size(), 2u);  // this, then the backup note
  EXPECT_EQ(messages_[0].kind, MessageKind::Warning);
  EXPECT_EQ(messages_[0].title, QStringLiteral("Changed by another program"));
  EXPECT_TRUE(messages_[0].text.contains(QStringLiteral("Roll was changed by another program")))
      << messages_[0].text.toStdString();
  EXPECT_EQ(messages_[1].title, QStringLiteral("Backup made"));
}

TEST_F(MainWindowTest, BrowsingAReadOnlyGameFileDisablesTheArrowsBoxesAndButtonWithATip) {
  const std::filesystem::path game = gameFile();
  faultyFs_.faults.failOpen = [game](const std::filesystem::path& path, OpenMode mode) {
    return path == game && mode == OpenMode::Update;
  };
  open(faultyFs_);
  // Asked once, with Retry; answered Cancel, it browses.
  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], QMessageBox::Retry | QMessageBox::Cancel);
  EXPECT_EQ(questionTitles_[0], QStringLiteral("Game file cannot be changed"));
  EXPECT_TRUE(questionTexts_[0].first.contains(QStringLiteral("nothing will be written")));
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  expectCraftShown(craft, QStringLiteral("Search Done"), false);
  const Bytes before = test::ReadFileBytes(game);
  // Said where the user looks: the title (the program's name last) and the status bar's tip.
  EXPECT_EQ(form_->windowHandle()->title(),
            QStringLiteral("(read-only)") + TitleSeparator() + QStringLiteral("Vellmora Editor"));
  EXPECT_TRUE(form_->Panel30->toolTip().contains(QStringLiteral("Read-only")))
      << form_->Panel30->toolTip().toStdString();
  EXPECT_TRUE(form_->Panel30->toolTip().contains(QStringLiteral("Permission denied")));
  // The arrows are drawn as disabled arrows are, not as live ones.
  UpDown live(form_->PnlGameValues);
  live.setGeometry(form_->UDLaser1->geometry());
  live.show();
  EXPECT_NE(form_->UDLaser1->grab().toImage(), live.grab().toImage());

  std::vector<QWidget*> locked(form_->spinControls().begin(), form_->spinControls().end());
  locked.insert(locked.end(), form_->equipmentBoxes().begin(), form_->equipmentBoxes().end());
  locked.push_back(form_->BtnUpdate);
  for (QWidget* widget : locked) {
    EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_TRUE(widget->toolTip().contains(QStringLiteral("Permission denied"))) << widget->objectName().toStdString();
  }
  // The tip shows over a disabled arrow too.
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), form_->UDLaser1->upArrow()->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(form_->UDLaser1->upArrow(), &help);
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Values can only be browsed")))
      << QToolTip::text().toStdString();
  QToolTip::hideText();

  click(form_->UDLaser1->upArrow());
  click(form_->ChkEqHyperdrive);
  EXPECT_EQ(form_->UDLaser1->position(), craft.raw.get(Field::Laser1));
  EXPECT_TRUE(form_->ChkEqHyperdrive->isChecked());
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_EQ(test::ReadFileBytes(game), before);
  EXPECT_FALSE(std::filesystem::exists(BackupPath(game)));
}

// Made writable while the question is open, the file opens for writing on Retry.
TEST_F(MainWindowTest, RetryOpensAGameFileMadeWritableMeanwhile) {
  const std::filesystem::path game = gameFile();
  faultyFs_.faults.failOpen = [game](const std::filesystem::path& path, OpenMode mode) {
    return path == game && mode == OpenMode::Update;
  };
  answer_ = QMessageBox::Retry;
  beforeAnswer_ = [this] { faultyFs_.faults.failOpen = nullptr; };
  open(faultyFs_);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(form_->windowHandle()->title(), QStringLiteral("Vellmora Editor"));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("None"));
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  expectCraftShown(craft);
  click(form_->UDLaser1->upArrow());
  click(form_->BtnUpdate);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
}

// Browsed, then made writable: opening the game folder again picks it up.
TEST_F(MainWindowTest, OpeningTheFolderAgainPicksUpAGameFileMadeWritable) {
  const std::filesystem::path game = gameFile();
  faultyFs_.faults.failOpen = [game](const std::filesystem::path& path, OpenMode mode) {
    return path == game && mode == OpenMode::Update;
  };
  answer_ = QMessageBox::Cancel;
  open(faultyFs_);
  const QString ownTip = QStringLiteral("Writes the values shown into the game file. Esc discards the changes.");
  ASSERT_NE(form_->BtnUpdate->toolTip(), ownTip);
  faultyFs_.faults.failOpen = nullptr;
  dialogAnswers_ = {PathToQString(folder_.path())};
  form_->commandAction(Command::OpenGameFolder)->trigger();
  ASSERT_EQ(dialogs_.size(), 1);
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_FALSE(form_->windowHandle()->title().contains(QStringLiteral("read-only")))
      << form_->windowHandle()->title().toStdString();
  EXPECT_FALSE(form_->Panel30->toolTip().contains(QStringLiteral("Read-only")));
  EXPECT_EQ(form_->BtnUpdate->toolTip(), ownTip);
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  expectCraftShown(craft);
  for (const UpDown* spin : form_->spinControls()) {
    EXPECT_TRUE(spin->isEnabled()) << spin->objectName().toStdString();
    EXPECT_TRUE(spin->toolTip().isEmpty()) << spin->objectName().toStdString();
  }
  click(form_->UDLaser1->upArrow());
  click(form_->BtnUpdate);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
}

// While "Write failed" is open, the window already is as its advice says:
// the edit open, so the button retries.
TEST_F(MainWindowTest, AfterAFailedWriteTheEditIsOpenWhileTheMessageIsReadAndTheButtonRetries) {
  const std::filesystem::path game = gameFile();
  open(faultyFs_);
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDLaser1->upArrow());
  faultyFs_.faults.failWrite = [game](const std::filesystem::path& path, std::uint64_t) { return path == game; };
  struct Seen {
    QString title;
    bool button;
    bool selector;
    bool marked;
  };
  std::vector<Seen> seen;
  form_->setMessageHandler([&](MessageKind, const QString& title, const QString&) {
    seen.push_back({title, form_->BtnUpdate->isEnabled(), form_->CboSelect->isEnabled(), form_->isWindowModified()});
  });
  click(form_->BtnUpdate);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].title, QStringLiteral("Write failed"));
  EXPECT_TRUE(seen[0].button);
  EXPECT_FALSE(seen[0].selector);
  EXPECT_TRUE(seen[0].marked);
  faultyFs_.faults.failWrite = nullptr;
  click(form_->BtnUpdate);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
  EXPECT_EQ(test::ReadFileBytes(game).at(static_cast<std::size_t>(craft.offset + FieldInfoOf(Field::Laser1).offset)),
            craft.raw.get(Field::Laser1) + 1);
}

class MainWindowInUseTest : public MainWindowTest {
 protected:
  // The one question of a start with the game file in use: Retry or Cancel,
  // naming the file with its folder and what happened, and no other message.
  void expectAskedOnceAboutAFileInUse() {
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], QMessageBox::Retry | QMessageBox::Cancel);
    EXPECT_EQ(questionTitles_[0], QStringLiteral("Game file in use"));
    const QString& text = questionTexts_[0].first;
    EXPECT_TRUE(text.contains(QString::fromStdString(DisplayPath(gameFile())))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("in use by another program"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("game's folder"))) << text.toStdString();
    EXPECT_TRUE(messages_.empty());
  }

  // Once opened, a click on a Laser1 arrow and the write button reach the file.
  void expectALaser1ClickWritten() {
    const DemoCraft& craft = FindCraft(true, true);
    chooseByKeyboard(craft.position);
    const Bytes before = test::ReadFileBytes(gameFile());
    click(form_->UDLaser1->upArrow());
    click(form_->BtnUpdate);
    EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
    Bytes expected = before;
    expected.at(FieldAt(craft, Field::Laser1)) = static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 1);
    EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
    EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), before);
  }
};

TEST_F(MainWindowInUseTest, AGameFileInUseAtStartOffersRetryAndOpensOnceLetGo) {
  const std::filesystem::path game = gameFile();
  auto refused = std::make_shared<int>(0);
  // Held by another program for the first attempt: even reading refused.
  faultyFs_.faults.inUse = [game, refused](const std::filesystem::path& path, OpenMode) {
    if (path != game || *refused >= 1) return false;
    ++*refused;
    return true;
  };
  answer_ = QMessageBox::Retry;
  open(faultyFs_);
  expectAskedOnceAboutAFileInUse();
  expectALaser1ClickWritten();
}

#ifdef _WIN32
// The game (here a handle that shares nothing) holds the file as the editor
// starts; the user closes it and presses Retry.
TEST_F(MainWindowInUseTest, AGameFileHeldByAWindowsProgramAtStartOpensOnRetry) {
  const std::filesystem::path game = gameFile();
  HANDLE holder = CreateFileW(game.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  beforeAnswer_ = [&holder] {
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(holder, INVALID_HANDLE_VALUE));
  };
  answer_ = QMessageBox::Retry;
  open();
  beforeAnswer_();
  expectAskedOnceAboutAFileInUse();
  expectALaser1ClickWritten();
}
#endif

}  // namespace
}  // namespace vellmora::ui
