// The list of applied mods in the window, driven with real keys and clicks:
// opened by its shortcut, read by a screen reader, a layer taken off after
// the question, on the screen at every scale the desktops use.

#include "tests/ui/ModStackFixture.h"

namespace vellmora::ui {
namespace {

namespace fs = std::filesystem;
using namespace modstack_test;  // NOLINT: the fixture

TEST_F(ModStackWindowTest, CtrlLListsTheLayersWithTheCoveredFieldMarkedAndAScreenReaderReadsIt) {
  QAction* mods = form_->commandAction(Command::ShowMods);
  EXPECT_TRUE(mods->isEnabled());
  EXPECT_TRUE(mods->toolTip().endsWith(QStringLiteral("(Ctrl+L)"))) << mods->toolTip().toStdString();
  EXPECT_TRUE(form_->contextMenu()->actions().contains(mods));
  // The expectations inside act_ would be skipped silently if the shortcut opened nothing, so the
  // openings are counted and checked at the end.
  int shown = 0;
  act_ = [&](ModStackDialog& dialog) {
    ++shown;
    ASSERT_EQ(dialog.Layers->topLevelItemCount(), 2);
    QTreeWidgetItem* low = dialog.Layers->topLevelItem(0);
    EXPECT_EQ(low->text(0), QStringLiteral("1. Low"));
    EXPECT_EQ(dialog.Layers->topLevelItem(1)->text(0), QStringLiteral("2. High"));
    // The covered field is marked by an icon, not only said.
    ASSERT_EQ(low->childCount(), 1);
    EXPECT_FALSE(low->icon(0).isNull());
    EXPECT_FALSE(low->child(0)->icon(0).isNull());
    // Both layers set Pitch and layer 2 was applied later, so the row under Low names High as its
    // cover, while High itself carries no icon.
    EXPECT_EQ(low->child(0)->text(2), QStringLiteral("covered by layer 2, High"));
    EXPECT_TRUE(dialog.Layers->topLevelItem(1)->icon(0).isNull());
    // The element type is spelled out because the controls have different pointer types, from
    // which no common list type could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.Layers, dialog.OwnEdits, dialog.BtnApplyModFile,
                                                            dialog.BtnTakeOff, dialog.BtnClose})
      EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    // On the screen it opened on.
    const QRect screen = dialog.screen()->availableGeometry();
    // frameGeometry() includes the window frame, so a title bar off the screen would fail as well.
    const QRect frame = dialog.frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height() << " on " << screen.width() << "x" << screen.height();
    // Nothing chosen, nothing to take off; Escape closes.
    EXPECT_FALSE(dialog.BtnTakeOff->isEnabled());
    EXPECT_TRUE(dialog.BtnApplyModFile->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
  };
  // The key goes to the craft box, which shows that the shortcut works from there and not just
  // from the menu. The dialog handler runs inside this call, so the count is final when it
  // returns.
  QTest::keyClick(form_->CboSelect, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(shown, 1);
}

// Open the mods folder (its mnemonic its own) shows the player's folder
// beside the portable settings, made then, in the file manager; the list
// comes back, and the game folder gets nothing.
TEST_F(ModStackWindowTest, OpenTheModsFolderMakesItOutsideTheGameFolderAndShowsIt) {
  test::TempDir program;
  form_->setSettings(
      std::make_unique<QSettings>(PathToQString(program.path() / "vellmora-editor.ini"), QSettings::IniFormat),
      program.path());
  QStringList opened;
  form_->setFolderOpener([&](const QString& folder) { opened << folder; });
  int shown = 0;
  act_ = [&](ModStackDialog& dialog) {
    ++shown;
    if (shown == 1) {
      EXPECT_EQ(dialog.BtnOpenModsFolder->text(), QStringLiteral("Open the mods &folder"));
      // Each mnemonic of the dialog's buttons and captions is its own.
      QStringList keys;
      for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        keys << QKeySequence::mnemonic(button->text()).toString();
      for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy() != nullptr) keys << QKeySequence::mnemonic(label->text()).toString();
      keys.removeAll(QString());
      EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()) << keys.join(' ').toStdString();
      QTest::mouseClick(dialog.BtnOpenModsFolder, Qt::LeftButton);
      return;
    }
    QTest::keyClick(&dialog, Qt::Key_Escape);
  };
  QTest::keyClick(form_->CboSelect, Qt::Key_L, Qt::ControlModifier);
  const fs::path mine = program.path() / "Vellmora mods";
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(opened, QStringList{PathToQString(mine)});
  EXPECT_TRUE(fs::is_directory(mine));
  EXPECT_FALSE(fs::exists(folder_.path() / "Vellmora mods"));
}

TEST_F(ModStackWindowTest, TakeOffByKeyboardAsksWithWhatGoesBackThenTakesTheLayerOff) {
  const int pitch = First().raw.get(Field::Pitch);
  int shown = 0;
  act_ = [&](ModStackDialog& dialog) {
    ++shown;
    // After a layer is taken off the list opens again, so act_ runs a second time and must close
    // the dialog there.
    if (shown == 2) {
      ASSERT_EQ(dialog.Layers->topLevelItemCount(), 1);
      EXPECT_EQ(dialog.Layers->topLevelItem(0)->text(0), QStringLiteral("1. Low"));
      QTest::mouseClick(dialog.BtnClose, Qt::LeftButton);
      return;
    }
    // The list has the focus: the last layer by the keys, then Tab to Take off and Space.
    ASSERT_EQ(QApplication::focusWidget(), dialog.Layers);
    QTest::keyClick(dialog.Layers, Qt::Key_End);
    ASSERT_TRUE(dialog.BtnTakeOff->isEnabled());
    // chosenLayer() counts from zero, so the row labelled "2. High" is 1.
    EXPECT_EQ(dialog.chosenLayer(), std::optional<std::size_t>(1));
    // The limit of six tabs turns a button that cannot be reached into a failed assertion below
    // instead of an endless loop.
    for (int tab = 0; tab < 6 && QApplication::focusWidget() != dialog.BtnTakeOff; ++tab)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.BtnTakeOff);
    QTest::keyClick(dialog.BtnTakeOff, Qt::Key_Space);
  };
  form_->commandAction(Command::ShowMods)->trigger();
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("Take layer 2 (High) off"))) << questions_[0].toStdString();
  // What goes back is High's change alone: from pitch + 2 to the pitch + 1 that Low had set, not
  // to the original pitch.
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("Pitch %1 -> %2").arg(pitch + 2).arg(pitch + 1)))
      << questions_[0].toStdString();
  EXPECT_EQ(pitchHeld(), pitch + 1);
  // Low is still applied, so the record of the stack has to stay on disk.
  EXPECT_TRUE(fs::exists(StackRecordPath(GameFilePath(folder_.path()))));
}

}  // namespace
}  // namespace vellmora::ui
