// Typing a row's value in the window: F2, a double click or "Set value..."
// opens the row's input, driven here by real key and mouse events over the
// program's own event table and a demo game folder.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/EventTable.h"
#include "craft/GameFile.h"
#include "editor/ShipEditor.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestApp.h"
#include "tools/DemoGame.h"
#include "ui/Main.h"
#include "ui/ValueInput.h"

// Stands outside the namespaces below because argument-dependent lookup searches the namespace of
// QString itself. GoogleTest then prints strings readably, also inside a vector.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vellmora::ui {
namespace {

// Gives the first craft whose shield flag matches, where any flag other than 1 counts as no
// shield. If none matches it falls back to the first craft, so the tests depend on the demo game
// holding both kinds.
const DemoCraft& CraftWithShield(bool shield) {
  for (const DemoCraft& craft : BuildDemoGame().crafts)
    if ((craft.raw.get(Field::ShieldEquipped) == 1) == shield) return craft;
  return BuildDemoGame().crafts.front();
}

// What an input showed when it opened.
struct Shown {
  QString title;
  QString prompt;
  QString value;
  QString selected;
};

class ValueInputTest : public ::testing::Test {
 protected:
  ValueInputTest() { test::QtTestApp(); }

  void open(FileSystem& fs = OsFileSystem()) {
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok());
    form_ = std::make_unique<TMainFrm>();
    form_->setMessageHandler([this](MessageKind, const QString& title, const QString&) { messages_.push_back(title); });
    // Questions (a game file that cannot be written) are answered Cancel.
    form_->setQuestionHandler([this](QMessageBox& box) {
      messages_.push_back(box.windowTitle());
      return QMessageBox::Cancel;
    });
    form_->setSettings(
        std::make_unique<QSettings>(PathToQString(settings_.path() / "settings.ini"), QSettings::IniFormat));
    form_->setValueInputHandler([this](ValueInput& input) {
      shown_.push_back({input.windowTitle(), input.Prompt->text(), input.Value->text(), input.Value->selectedText()});
      input.show();
      QApplication::setActiveWindow(&input);
      EXPECT_TRUE(QTest::qWaitForWindowActive(&input));
      if (typing_) typing_(input);
      return input.result();
    });
    editor_ = std::make_unique<ShipEditor>(*form_, fs, folder_.path());
    events_ = std::make_unique<app::MainFrmEvents>(*form_, *editor_);
    events_->FormCreate();
    form_->show();
    activate();
  }

  // QApplication::focusWidget() names a widget only while a window of the program is active. The
  // main window is therefore made active again after an input has closed, before a test looks at
  // the focus.
  void activate() {
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // Chooses a craft by the Down key, as a user would. The loop moves down only, so the craft must
  // not lie above the current row, and its position must be one the list can reach. From row 0 to
  // position 3 takes three presses.
  void pick(const DemoCraft& craft) {
    form_->CboSelect->setFocus(Qt::TabFocusReason);
    while (form_->CboSelect->currentIndex() < craft.position) QTest::keyClick(form_->CboSelect, Qt::Key_Down);
    ASSERT_EQ(form_->PnlFound->caption(), QStringLiteral("Found"));
  }

  // The user types `text` into the input and presses Enter.
  void typeAndEnter(const QString& text) {
    // The text is captured by value because the lambda runs later, when the input opens and the
    // caller's string may be gone. The typed keys replace the old value, since the input opens
    // with all of it selected.
    typing_ = [text](ValueInput& input) {
      QTest::keyClicks(input.Value, text);
      QTest::keyClick(input.Value, Qt::Key_Return);
    };
  }

  // F2 on the box, with the focus in it.
  void pressF2(QLineEdit* box) {
    box->setFocus(Qt::TabFocusReason);
    // The handler runs inside this key press, so the input has been filled in and answered by the
    // time activate() is called.
    QTest::keyClick(box, Qt::Key_F2);
    activate();
  }

  // The box's context menu, as a right click opens it.
  [[nodiscard]] QMenu* openMenu(QLineEdit* box) {
    // sendEvent() handles the event before it returns, so the menu is already the active popup on
    // the next line. The result is null if no menu opened, and a caller that gets one has to close
    // it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), box->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(box, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }

  // Formats a number with the system's separator, so the expected texts hold under any locale the
  // tests run in.
  [[nodiscard]] QString grouped(int value) const { return FormatPosition(value, QLocale::system().groupSeparator()); }

  test::TempDir folder_;
  test::TempDir settings_;
  std::vector<QString> messages_;
  std::vector<Shown> shown_;
  std::function<void(ValueInput&)> typing_;
  // The order matters for destruction, which runs backwards: event table, editor, form, and the
  // two folders at the end.
  std::unique_ptr<TMainFrm> form_;
  std::unique_ptr<ShipEditor> editor_;
  std::unique_ptr<app::MainFrmEvents> events_;
};

TEST_F(ValueInputTest, F2OnAFocusedBoxSaysTheRowAndSetsTheTypedValueInOneStep) {
  open();
  const DemoCraft& craft = CraftWithShield(true);
  pick(craft);
  // The craft holds raw values while the row shows display units, so the value is converted before
  // it is compared with the input.
  const int hull = ToDisplayUnits(craft.raw).get(Field::HullRating);
  // The typed value has to differ from the present one, or no edit would begin: a hull of 200
  // takes 201, any other takes 200.
  const int typed = hull == 200 ? 201 : 200;
  std::vector<int> clicks;
  QObject::connect(form_->UDHull, &UpDown::clicked, [&](int position) { clicks.push_back(position); });
  typeAndEnter(QString::number(typed));
  pressF2(form_->PnlHullRate);

  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(shown_[0].title.contains(QStringLiteral("Hull Rating"))) << shown_[0].title.toStdString();
  EXPECT_TRUE(shown_[0].prompt.contains(QStringLiteral("from 0 to 255"))) << shown_[0].prompt.toStdString();
  EXPECT_TRUE(shown_[0].prompt.contains(QStringLiteral("Factor 105"))) << shown_[0].prompt.toStdString();
  EXPECT_EQ(shown_[0].value, QString::number(hull));
  EXPECT_EQ(shown_[0].selected, shown_[0].value);

  EXPECT_EQ(form_->UDHull->position(), typed);
  EXPECT_EQ(form_->PnlHullRate->text(), QString::number(typed));
  EXPECT_EQ(editor_->values().get(Field::HullRating), typed);
  // No arrow was clicked on the way.
  EXPECT_TRUE(clicks.empty());
  // An open edit locks the choice of craft, so a disabled craft box shows that typing began an
  // edit just as an arrow click does.
  EXPECT_FALSE(form_->CboSelect->isEnabled());
  EXPECT_TRUE(form_->BtnUpdate->isEnabled());
  EXPECT_TRUE(form_->isWindowModified());
  EXPECT_EQ(QApplication::focusWidget(), form_->PnlHullRate);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ValueInputTest, EscInTheInputClosesOnlyTheInputAndTheFocusGoesBackToTheBox) {
  open();
  const DemoCraft& craft = CraftWithShield(true);
  pick(craft);
  // An edit is begun on another row first. If Esc travelled past the input to the window, that
  // edit would be the one to suffer, which the checks on speed, mode and status would show.
  QTest::mouseClick(form_->UDSpeed->upArrow(), Qt::LeftButton);
  const int speed = form_->UDSpeed->position();
  const int power = form_->UDPower->position();
  ASSERT_FALSE(form_->CboSelect->isEnabled());
  typing_ = [](ValueInput& input) {
    QTest::keyClicks(input.Value, QStringLiteral("5"));
    QTest::keyClick(input.Value, Qt::Key_Escape);
    EXPECT_FALSE(input.isVisible());
  };
  pressF2(form_->PnlPower);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(form_->UDPower->position(), power);
  // The edit the arrow began is still open, with its value.
  EXPECT_EQ(form_->UDSpeed->position(), speed);
  EXPECT_EQ(editor_->mode(), ShipEditor::Mode::Editing);
  EXPECT_FALSE(form_->CboSelect->isEnabled());
  EXPECT_NE(form_->PnlStatus->caption(), QStringLiteral("Edit undone"));
  EXPECT_EQ(QApplication::focusWidget(), form_->PnlPower);
}

TEST_F(ValueInputTest, ADoubleClickTakesThousandsAsTheBoxShowsThem) {
  open();
  pick(CraftWithShield(true));
  // The text typed is the box's own form, such as 1,234 where the separator is a comma, so the
  // input has to read back what the box displays.
  typeAndEnter(grouped(1234));
  QTest::mouseDClick(form_->PnlPower, Qt::LeftButton);
  // This test opens the input without pressF2(), so it has to make the main window active itself
  // before the focus is checked.
  activate();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(form_->UDPower->position(), 1234);
  EXPECT_EQ(form_->PnlPower->text(), grouped(1234));
  EXPECT_EQ(QApplication::focusWidget(), form_->PnlPower);
}

TEST_F(ValueInputTest, AValueOutsideTheRangeIsRefusedInTheInputWithItsReason) {
  open();
  const DemoCraft& craft = CraftWithShield(true);
  pick(craft);
  const int hull = form_->UDHull->position();
  typing_ = [](ValueInput& input) {
    QTest::keyClicks(input.Value, QStringLiteral("300"));
    EXPECT_FALSE(input.BtnOk->isEnabled());
    EXPECT_TRUE(input.Problem->isVisible());
    EXPECT_TRUE(input.Problem->text().contains(QStringLiteral("from 0 to 255"))) << input.Problem->text().toStdString();
    // Enter must not get round the disabled OK button: the input stays open with 300 in it.
    QTest::keyClick(input.Value, Qt::Key_Return);
    EXPECT_TRUE(input.isVisible());
    // A value in range takes again.
    input.Value->selectAll();
    // Without selecting all first, the digits would be added to the old ones and give 30012.
    QTest::keyClicks(input.Value, QStringLiteral("12"));
    EXPECT_TRUE(input.BtnOk->isEnabled());
    EXPECT_FALSE(input.Problem->isVisible());
    // The input is left by Esc although 12 would be accepted, so the row must keep its old hull
    // and no edit may have begun.
    QTest::keyClick(input.Value, Qt::Key_Escape);
  };
  pressF2(form_->PnlHullRate);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(form_->UDHull->position(), hull);
  EXPECT_EQ(editor_->mode(), ShipEditor::Mode::Browsing);
  EXPECT_TRUE(form_->CboSelect->isEnabled());
}

TEST_F(ValueInputTest, EnterOnTheValueAsItIsChangesNothing) {
  open();
  pick(CraftWithShield(true));
  // Enter alone accepts the value the input opened with. Setting a row to what it already holds
  // must not begin an edit, so the craft box stays free and the window unmodified.
  typing_ = [](ValueInput& input) { QTest::keyClick(input.Value, Qt::Key_Return); };
  pressF2(form_->PnlRoll);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(editor_->mode(), ShipEditor::Mode::Browsing);
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_FALSE(form_->isWindowModified());
}

TEST_F(ValueInputTest, TheBoxMenuKeepsCopyAndSelectAllBesideSetValue) {
  open();
  pick(CraftWithShield(true));
  QMenu* menu = openMenu(form_->PnlLaser1);
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  QAction* setValue = nullptr;
  for (QAction* action : menu->actions()) {
    texts << action->text();
    if (action->text() == QStringLiteral("Set value...\tF2")) setValue = action;
  }
  EXPECT_TRUE(texts.filter(QStringLiteral("Copy")).size() == 1) << texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(texts.filter(QStringLiteral("Select All")).size() == 1)
      << texts.join(QStringLiteral(" | ")).toStdString();
  ASSERT_NE(setValue, nullptr);
  EXPECT_TRUE(setValue->isEnabled());
  typeAndEnter(QStringLiteral("7"));
  setValue->trigger();
  menu->close();
  activate();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(form_->UDLaser1->position(), 7);
  EXPECT_EQ(QApplication::focusWidget(), form_->PnlLaser1);
}

TEST_F(ValueInputTest, TheShieldRowTakesAValueOnlyWhileItsBoxIsTicked) {
  open();
  pick(CraftWithShield(false));
  // Set before the first F2, although no input should open then: typing_ stays in place and serves
  // the second F2, after the box is ticked.
  typeAndEnter(QStringLiteral("9"));
  pressF2(form_->PnlShield);
  EXPECT_TRUE(shown_.empty());
  QMenu* menu = openMenu(form_->PnlShield);
  ASSERT_NE(menu, nullptr);
  for (QAction* action : menu->actions()) {
    if (action->text() == QStringLiteral("Set value...")) {
      EXPECT_FALSE(action->isEnabled());
    }
  }
  menu->close();
  // Ticking the box enables the shield's control, and with it the same key that did nothing before
  // now opens the input.
  QTest::mouseClick(form_->ChkEqShield, Qt::LeftButton);
  ASSERT_TRUE(form_->UDShield->isEnabled());
  pressF2(form_->PnlShield);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(form_->UDShield->position(), 9);
}

TEST_F(ValueInputTest, BrowsingAReadOnlyGameFileOffersNoInput) {
  test::FaultyFileSystem files;
  const std::filesystem::path game = GameFilePath(folder_.path());
  // Just opening the game file for update fails. Reading still works, so the crafts load and can
  // be browsed. The path is captured by value because the function is called later, from inside
  // the editor.
  files.faults.failOpen = [game](const std::filesystem::path& path, OpenMode mode) {
    return path == game && mode == OpenMode::Update;
  };
  open(files);
  // Shows that the fault was met while opening, so the refusals below come from a file known to be
  // read-only.
  ASSERT_EQ(messages_, std::vector<QString>{QStringLiteral("Game file cannot be changed")});
  pick(CraftWithShield(true));
  const int speed = form_->UDSpeed->position();
  // Were an input to open after all, it would set 9, so the unchanged speed is a second check
  // beside the empty shown_.
  typeAndEnter(QStringLiteral("9"));
  pressF2(form_->PnlSpeedRate);
  QTest::mouseDClick(form_->PnlSpeedRate, Qt::LeftButton);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(form_->UDSpeed->position(), speed);
  EXPECT_TRUE(form_->CboSelect->isEnabled());
}

TEST_F(ValueInputTest, EveryValueBoxTipSaysHowToTypeAValue) {
  open();
  for (const UpDown* spin : form_->spinControls()) {
    // Names the box in a failure, since the expectations in the loop are the same for every
    // control.
    SCOPED_TRACE(spin->buddy()->objectName().toStdString());
    EXPECT_TRUE(spin->buddy()->toolTip().contains(QStringLiteral("F2")));
    EXPECT_TRUE(spin->buddy()->toolTip().contains(QStringLiteral("Set value...")));
  }
}

}  // namespace
}  // namespace vellmora::ui
