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

// Long enough for a result to appear.
constexpr int kAnnounced = 600;

class AccessibilityTest : public ::testing::Test {
 protected:
  AccessibilityTest() { test::QtTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok());
    form_ = std::make_unique<TMainFrm>();
    form_->setMessageHandler([this](MessageKind, const QString& title, const QString&) { titles_.push_back(title); });
    form_->setSettings(
        std::make_unique<QSettings>(PathToQString(folder_.path() / "settings.ini"), QSettings::IniFormat));
    editor_ = std::make_unique<ShipEditor>(*form_, OsFileSystem(), folder_.path());
    events_ = std::make_unique<app::MainFrmEvents>(*form_, *editor_);
    events_->FormCreate();
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  void TearDown() override {
    // A menu left open by a failed check would otherwise catch the keys of the next test.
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
    // No popup, or one that is not a menu, gives an empty list, so the comparison fails with a
    // readable difference instead of a crash.
    if (menu == nullptr) return {};
    QStringList entries;
    // An action text of "&Copy\tCtrl+C" comes out as "Copy": the ampersand goes first, then
    // everything from the tab on.
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) entries << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    return entries;
  }

  // Declared first and so destroyed last, after the window and the settings file that live in it.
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
  // Qt calls the filter only while this object lives, so it counts appearances from its creation
  // to the end of its scope.
  explicit Appearances(QWidget& watched) { watched.installEventFilter(this); }
  std::vector<QString> names;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The name is read at the moment of the Show event. A name set after showing would be missed
    // here, as it could be by a screen reader. The cast holds because the constructor accepts
    // nothing but a widget.
    if (event->type() == QEvent::Show) names.push_back(static_cast<QWidget*>(watched)->accessibleName());
    // Lets the event go on to the widget; true would swallow it.
    return false;
  }
};

const QStringList kCommands = {"Open game folder...",
                               "Export changes...",
                               "Apply mod file...",
                               "Mods...",
                               "All craft...",
                               "Revert this craft",
                               "Restore the original game file..."};

TEST_F(AccessibilityTest, TheMenuKeyAndShiftF10OpenTheCommandsFromEveryControlAndAValueBoxKeepsCopyAndSelectAll) {
  pickFirstCraft();
  QWidget* const controls[] = {form_->PageControl1->tabBar(), form_->CboSelect,  form_->PnlPower, form_->PnlMissCap,
                               form_->ChkEqHyperdrive,        form_->ChkEqShield};
  for (QWidget* control : controls) {
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::SHIFT | Qt::Key_F10)}) {
      SCOPED_TRACE(control->objectName().toStdString() + " " + QKeySequence(key).toString().toStdString());
      control->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), control);
      QTest::keyClick(control, key.key(), key.keyboardModifiers());
      const bool valueBox = qobject_cast<ValueBox*>(control) != nullptr;
      EXPECT_EQ(openMenuEntries(),
                (valueBox ? QStringList{"Copy", "Select All", "Set value..."} : QStringList()) + kCommands);
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
  }
}

TEST_F(AccessibilityTest, ResultsAppearAsANotificationNamedWithTheTextAndNothingIsMadeForThemAtStart) {
  EXPECT_EQ(form_->findChild<QWidget*>(QStringLiteral("Announcement")), nullptr);
  pickFirstCraft();
  // A result appears a moment after its step, once the step's other changes are told.
  QWidget* note = form_->announcer().notification();
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisible());
  QTest::qWait(kAnnounced);
  ASSERT_NE(note, nullptr);
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(note);
  EXPECT_EQ(node->role(), QAccessible::Notification);
  EXPECT_TRUE(note->isVisible());
  // The craft picked is said with the result: readers drop the selector's change of name.
  EXPECT_EQ(node->text(QAccessible::Name), form_->CboSelect->currentText() + QStringLiteral(": Search Done"));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Search Done"));
  EXPECT_TRUE(note->size().isEmpty()) << "takes no room";
  EXPECT_EQ(note->focusPolicy(), Qt::NoFocus);

  // A step under way takes the last result away; the next result appears.
  const Appearances appeared(*note);
  QTest::mouseClick(form_->UDSpeed->upArrow(), Qt::LeftButton);
  QTest::mouseClick(form_->BtnUpdate, Qt::LeftButton);
  QTest::qWait(kAnnounced);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
  EXPECT_EQ(appeared.names, std::vector<QString>{QStringLiteral("Write Done")});
  // The same result twice appears twice.
  QTest::mouseClick(form_->UDSpeed->upArrow(), Qt::LeftButton);
  QTest::mouseClick(form_->BtnUpdate, Qt::LeftButton);
  QTest::qWait(kAnnounced);
  EXPECT_EQ(appeared.names, (std::vector<QString>{QStringLiteral("Write Done"), QStringLiteral("Write Done")}));
}

TEST_F(AccessibilityTest, ACraftNotFoundIsSaidWithItsNameBeforeTheResult) {
  // The first craft's key gone from the game file.
  const std::filesystem::path game = folder_.path() / "z_vlm__.exe";
  Bytes bytes = test::ReadFileBytes(game);
  const auto key = static_cast<std::size_t>(BuildDemoGame().crafts.front().offset);
  for (std::size_t at = key; at < key + 4; ++at) bytes[at] = 0;
  test::WriteFileBytes(game, bytes);
  pickFirstCraft();
  QTest::qWait(kAnnounced);
  EXPECT_EQ(form_->PnlFound->caption(), QStringLiteral("Not Found"));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Search Done"));
  ASSERT_NE(form_->announcer().notification(), nullptr);
  EXPECT_EQ(form_->announcer().notification()->accessibleName(),
            form_->CboSelect->currentText() + QStringLiteral(": Not Found, Search Done"));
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
    const QString described = box->text(QAccessible::Description);
    EXPECT_TRUE(described.endsWith(QStringLiteral("From 0 to %1. F2 sets a value.").arg(spin->maximum())))
        << described.toStdString();
    // The arrow keys do nothing in a box: its description does not send the player to them.
    EXPECT_FALSE(described.contains(QStringLiteral("arrow"))) << described.toStdString();
  }
  // Where the game cannot be written, the boxes say so and why, and promise no change.
  form_->showBrowseOnly(std::string("z_vlm__.exe cannot be written: permission denied."));
  const QString browsed = QAccessible::queryAccessibleInterface(form_->PnlPower)->text(QAccessible::Description);
  EXPECT_TRUE(
      browsed.endsWith(QStringLiteral("Values cannot be changed: z_vlm__.exe cannot be written: permission "
                                      "denied.")))
      << browsed.toStdString();
  EXPECT_FALSE(browsed.contains(QStringLiteral("F2"))) << browsed.toStdString();
  form_->showBrowseOnly(std::nullopt);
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
    if (entry->text() == QStringLiteral("Open game folder...\tCtrl+O")) entry->trigger();
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace vellmora::ui
