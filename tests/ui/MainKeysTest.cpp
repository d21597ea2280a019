// The window's commands by key and by menu as a keyboard and screen-reader
// user meets them: each command's key from every control, a value box
// included; the entries read with their keys; a menu opened from the
// keyboard on its first entry; disabled entries reached, and doing nothing.

#include "tests/ui/MainWindowFixture.h"

namespace vellmora::ui {
namespace main_window_fixture {
namespace {

class MainKeysTest : public MainWindowTest {
 protected:
  // How often each command ran.
  std::map<Command, int> runs_;

  void countRuns() {
    for (const Command command : {Command::OpenGameFolder, Command::ExportChanges, Command::ApplyModFile})
      QObject::connect(form_->commandAction(command), &QAction::triggered, form_.get(),
                       [this, command] { ++runs_[command]; });
  }
};

TEST_F(MainKeysTest, EachCommandsKeyRunsItFromEveryControlAValueBoxIncluded) {
  open();
  chooseByKeyboard(1);
  countRuns();
  // Every file dialog answered with nothing: only the runs count here.
  const std::pair<Command, QKeyCombination> keys[] = {{Command::OpenGameFolder, Qt::CTRL | Qt::Key_O},
                                                      {Command::ExportChanges, Qt::CTRL | Qt::Key_E},
                                                      {Command::ApplyModFile, Qt::CTRL | Qt::Key_M}};
  QWidget* const controls[] = {form_->CboSelect, form_->PnlPower, form_->PnlSpeedRate, form_->ChkEqShield};
  for (QWidget* control : controls) {
    runs_.clear();
    SCOPED_TRACE(control->objectName().toStdString());
    for (const auto& [command, key] : keys) {
      // Each command offered anew: the one before may have changed what is.
      form_->setCommandAvailable(command, true, "");
      control->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), control);
      QTest::keyClick(control, key.key(), key.keyboardModifiers());
    }
    for (const auto& [command, key] : keys) EXPECT_EQ(runs_[command], 1) << static_cast<int>(command);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  }
}

TEST_F(MainKeysTest, AMenuOpenedByKeyStartsOnItsFirstEntryReadWithItsKeyAndReachesDisabledEntries) {
  open();
  chooseByKeyboard(1);
  form_->setCommandAvailable(Command::ExportChanges, false, "Nothing changed since the backup.");
  form_->CboSelect->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form_->CboSelect, Qt::Key_Menu);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->activeAction(), menu->actions().constFirst());

  // The entries as a screen reader reads them: each with its key.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(menu);
  ASSERT_NE(read, nullptr);
  QStringList names;
  for (int i = 0; i < read->childCount(); ++i) names << read->child(i)->text(QAccessible::Name);
  EXPECT_TRUE(names.contains(QStringLiteral("Open game folder...\tCtrl+O"))) << names.join('|').toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("Export changes...\tCtrl+E"))) << names.join('|').toStdString();

  // Down reaches the disabled Export, whose Enter does nothing.
  int exports = 0;
  QObject::connect(form_->commandAction(Command::ExportChanges), &QAction::triggered, form_.get(), [&] { ++exports; });
  QTest::keyClick(menu, Qt::Key_Down);
  ASSERT_EQ(menu->activeAction(), form_->commandAction(Command::ExportChanges));
  EXPECT_FALSE(menu->activeAction()->isEnabled());
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_EQ(exports, 0);
  EXPECT_TRUE(dialogs_.isEmpty());
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// The write button disables itself once pressed: the focus goes back to the
// value box the player was in, not on to the tab row.
TEST_F(MainKeysTest, AfterAWriteTheFocusGoesBackToTheValueBoxFocusedLast) {
  open();
  chooseByKeyboard(1);
  for (QWidget* last : {static_cast<QWidget*>(form_->PnlPower), static_cast<QWidget*>(nullptr)}) {
    if (last != nullptr) last->setFocus(Qt::TabFocusReason);
    click(form_->UDPower->upArrow());
    form_->BtnUpdate->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form_->BtnUpdate, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_->BtnUpdate->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), last != nullptr ? last : form_->PnlPower)
        << "the box focused last before the button, the same one the second time";
  }
}

}  // namespace
}  // namespace main_window_fixture
}  // namespace vellmora::ui
