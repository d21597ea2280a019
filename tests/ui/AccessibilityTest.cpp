// What the window tells screen readers and how the keyboard reaches its
// commands, in the process: the notification of results, the value boxes'
// interfaces, the selector's name and label, and the menus of the Menu key
// and Shift+F10. The same seen from outside over AT-SPI is tests/a11y.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <memory>
#include <vector>

#include "app/EventTable.h"
#include "os/FileSystem.h"
#include "editor/ShipEditor.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestApp.h"
#include "tools/DemoGame.h"
#include "ui/CommandMenus.h"
#include "ui/Main.h"

namespace vellmora::ui {
namespace {

class AccessibilityTest : public ::testing::Test {
 protected:
  AccessibilityTest() { test::QtTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok());
    form_ = std::make_unique<TMainFrm>();
    form_->setMessageHandler([this](MessageKind, const QString& title, const QString&) { titles_.push_back(title); });
    form_->setSettings(std::make_unique<QSettings>(PathToQString(folder_.path() / "settings.ini"), QSettings::IniFormat));
    editor_ = std::make_unique<ShipEditor>(*form_, OsFileSystem(), folder_.path());
    events_ = std::make_unique<app::MainFrmEvents>(*form_, *editor_);
    events_->FormCreate();
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  // The first craft after the list's heading, picked with the keyboard.
  void pickFirstCraft() {
    form_->CboSelect->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form_->CboSelect, Qt::Key_Down);
    QTest::keyClick(form_->CboSelect, Qt::Key_Down);
  }

  // The entries of the menu open now, without separators and accelerators.
  [[nodiscard]] static QStringList openMenuEntries() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return {};
    QStringList entries;
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) entries << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    return entries;
  }

  test::TempDir folder_;
  std::unique_ptr<TMainFrm> form_;
  std::unique_ptr<ShipEditor> editor_;
  std::unique_ptr<app::MainFrmEvents> events_;
  std::vector<QString> titles_;
};

// The names an object had each time it appeared: Qt tells screen readers
// of each appearance (ObjectShow).
class Appearances : public QObject {
 public:
  explicit Appearances(QWidget& watched) { watched.installEventFilter(this); }
  std::vector<QString> names;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) names.push_back(static_cast<QWidget*>(watched)->accessibleName());
    return false;
  }
};

const QStringList kCommands = {"Open game folder...", "Export changes...", "Apply mod file...", "Mods...", "All craft...", "Revert this craft",
                               "Restore the original game file..."};

TEST_F(AccessibilityTest, TheMenuKeyAndShiftF10OpenTheCommandsFromEveryControlAndAValueBoxKeepsCopyAndSelectAll) {
  pickFirstCraft();
  QWidget* const controls[] = {form_->PageControl1->tabBar(), form_->CboSelect, form_->PnlPower, form_->PnlMissCap,
                               form_->ChkEqHyperdrive, form_->ChkEqShield};
  for (QWidget* control : controls) {
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::SHIFT | Qt::Key_F10)}) {
      SCOPED_TRACE(control->objectName().toStdString() + " " + QKeySequence(key).toString().toStdString());
      control->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), control);
      QTest::keyClick(control, key.key(), key.keyboardModifiers());
      const bool valueBox = qobject_cast<ValueBox*>(control) != nullptr;
      EXPECT_EQ(openMenuEntries(), (valueBox ? QStringList{"Copy", "Select All", "Set value..."} : QStringList()) + kCommands);
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
  }
}

TEST_F(AccessibilityTest, ResultsAppearAsANotificationNamedWithTheTextAndNothingIsMadeForThemAtStart) {
  EXPECT_EQ(form_->findChild<QWidget*>(QStringLiteral("Announcement")), nullptr);
  pickFirstCraft();
  QWidget* note = form_->announcer().notification();
  ASSERT_NE(note, nullptr);
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(note);
  EXPECT_EQ(node->role(), QAccessible::Notification);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Search Done"));
  EXPECT_TRUE(note->size().isEmpty()) << "takes no room";
  EXPECT_EQ(note->focusPolicy(), Qt::NoFocus);

  // A step under way takes the last result away; the next result appears.
  const Appearances appeared(*note);
  QTest::mouseClick(form_->UDSpeed->upArrow(), Qt::LeftButton);
  QTest::mouseClick(form_->BtnUpdate, Qt::LeftButton);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
  EXPECT_EQ(appeared.names, std::vector<QString>{QStringLiteral("Write Done")});
  // The same result twice appears twice.
  QTest::mouseClick(form_->UDSpeed->upArrow(), Qt::LeftButton);
  QTest::mouseClick(form_->BtnUpdate, Qt::LeftButton);
  EXPECT_EQ(appeared.names, (std::vector<QString>{QStringLiteral("Write Done"), QStringLiteral("Write Done")}));
}

TEST_F(AccessibilityTest, AValueBoxIsItsRowsReadOnlyValueWithItsRangeAndTheSelectorThePickedCraftLabelledCraft) {
  pickFirstCraft();
  for (const UpDown* spin : form_->spinControls()) {
    SCOPED_TRACE(spin->objectName().toStdString());
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(spin->buddy());
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_TRUE(box->state().readOnly);
    EXPECT_FALSE(box->state().editable);
    EXPECT_EQ(box->editableTextInterface(), nullptr);
    ASSERT_NE(box->valueInterface(), nullptr);
    EXPECT_EQ(box->valueInterface()->currentValue().toInt(), spin->position());
    EXPECT_EQ(box->valueInterface()->minimumValue().toInt(), 0);
    EXPECT_EQ(box->valueInterface()->maximumValue().toInt(), spin->maximum());
    ASSERT_NE(box->textInterface(), nullptr);
    EXPECT_EQ(box->textInterface()->text(0, box->textInterface()->characterCount()), spin->buddy()->text());
    EXPECT_TRUE(box->text(QAccessible::Description).contains(QStringLiteral("From 0 to %1").arg(spin->maximum())));
  }
  QAccessibleInterface* selector = QAccessible::queryAccessibleInterface(form_->CboSelect);
  EXPECT_EQ(selector->text(QAccessible::Name), form_->CboSelect->currentText());
  EXPECT_FALSE(form_->CboSelect->currentText().isEmpty());
  const auto labels = selector->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.front().first->text(QAccessible::Name), QStringLiteral("Craft"));
}

TEST_F(AccessibilityTest, AValueBoxsMenuTakesTheEntriesForItsRowBetweenItsOwnAndTheCommands) {
  pickFirstCraft();
  ValueBox* asked = nullptr;
  form_->commandMenus().setRowEntries([&](QMenu& menu, ValueBox& box) {
    asked = &box;
    menu.addAction(QStringLiteral("An entry for the row"));
  });
  form_->PnlHullRate->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form_->PnlHullRate, Qt::Key_Menu);
  EXPECT_EQ(asked, form_->PnlHullRate);
  EXPECT_EQ(openMenuEntries(), QStringList({"Copy", "Select All", "An entry for the row"}) + kCommands);
  // An entry of the menu runs its command.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  int opened = 0;
  QObject::connect(form_->commandAction(Command::OpenGameFolder), &QAction::triggered, [&] { ++opened; });
  form_->setFileDialogHandler([](QFileDialog&) { return QStringList(); });
  for (QAction* entry : menu->actions())
    if (entry->text() == QStringLiteral("Open game folder...")) entry->trigger();
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace vellmora::ui
