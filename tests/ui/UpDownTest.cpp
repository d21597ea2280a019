#include "ui/UpDown.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <numeric>
#include <ostream>
#include <vector>

#include "tests/ui/QtTestApp.h"

namespace vellmora::ui {
namespace {

struct Step {
  int position;
  QString buddyText;  // what the buddy showed when clicked() arrived
  // Lets a test compare a whole vector of steps with EXPECT_EQ.
  bool operator==(const Step&) const = default;
};

void PrintTo(const Step& step, std::ostream* out) {
  *out << step.position << " \"" << step.buddyText.toStdString() << '"';
}

class UpDownTest : public ::testing::Test {
 protected:
  UpDownTest() {
    host_.resize(200, 60);
    buddy_ = new QLineEdit(&host_);
    buddy_->setReadOnly(true);
    buddy_->setGeometry(5, 5, 80, 21);
    spin_ = new UpDown(&host_);
    spin_->setGeometry(85, 5, 15, 21);
    spin_->setMaximum(255);
    spin_->setBuddy(buddy_);
    // The text is copied while the signal is being delivered. If the event came before the display
    // was updated, a click from 10 would be recorded as {11, "10"}.
    QObject::connect(spin_, &UpDown::clicked, [this](int position) { steps_.push_back({position, buddy_->text()}); });
    host_.show();
  }

  // Drops the texts, for tests that care about the moves alone.
  [[nodiscard]] std::vector<int> positions() const {
    std::vector<int> moved;
    for (const Step& step : steps_) moved.push_back(step.position);
    return moved;
  }

  void clickUp() { QTest::mouseClick(spin_->upArrow(), Qt::LeftButton); }
  void clickDown() { QTest::mouseClick(spin_->downArrow(), Qt::LeftButton); }

  // Declared first because members are built in this order: the QApplication must exist before
  // host_, which is a QWidget.
  QApplication& app_ = test::QtTestApp();
  QWidget host_;
  // The buddy and the control are children of host_, which deletes them, so these pointers own
  // nothing.
  QLineEdit* buddy_;
  UpDown* spin_;
  std::vector<Step> steps_;
};

TEST_F(UpDownTest, ClickMovesByOneAndTheBuddyShowsItBeforeTheEvent) {
  spin_->setPosition(10);
  clickUp();
  clickUp();
  clickDown();
  EXPECT_EQ(steps_, (std::vector<Step>{{11, "11"}, {12, "12"}, {11, "11"}}));
  EXPECT_EQ(spin_->position(), 11);
}

// Since setPosition() raises nothing, an empty record at the end covers both clicks: 255 does not
// become 0 or 256, and 0 does not become -1.
TEST_F(UpDownTest, AClickAtABoundNeitherWrapsNorRaisesTheEvent) {
  spin_->setPosition(255);
  clickUp();
  EXPECT_EQ(spin_->position(), 255);
  spin_->setPosition(0);
  clickDown();
  EXPECT_EQ(spin_->position(), 0);
  EXPECT_EQ(buddy_->text(), QStringLiteral("0"));
  EXPECT_TRUE(steps_.empty());
}

TEST_F(UpDownTest, SettingThePositionShowsItAndRaisesNothing) {
  spin_->setPosition(42);
  EXPECT_EQ(buddy_->text(), QStringLiteral("42"));
  EXPECT_EQ(spin_->position(), 42);
  EXPECT_TRUE(steps_.empty());
}

TEST_F(UpDownTest, AHeldValueOutsideTheRangeIsShownAndAClickBringsItToTheNearestBound) {
  struct Case {
    int held;
    bool clickUpArrow;
    int expected;
  };
  // The direction of the arrow makes no difference outside the range. Down from 300 gives 255
  // rather than 299, and up from -5 gives 0 rather than -4.
  const Case cases[] = {{300, true, 255}, {300, false, 255}, {-5, true, 0}, {-5, false, 0}};
  for (const Case& c : cases) {
    steps_.clear();
    spin_->setPosition(c.held);
    EXPECT_EQ(buddy_->text(), QString::number(c.held)) << c.held;
    c.clickUpArrow ? clickUp() : clickDown();
    EXPECT_EQ(positions(), std::vector<int>{c.expected}) << c.held;
  }
  // Later clicks go on from the bound.
  steps_.clear();
  spin_->setPosition(300);
  clickUp();
  clickUp();
  clickDown();
  // Three clicks give two events: 300 goes to 255, the second click up is already at the bound and
  // raises nothing, and the click down goes to 254.
  EXPECT_EQ(positions(), (std::vector<int>{255, 254}));
}

TEST_F(UpDownTest, ArrowKeysDoNothing) {
  spin_->setPosition(7);
  EXPECT_EQ(spin_->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(spin_->upArrow()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(spin_->downArrow()->focusPolicy(), Qt::NoFocus);
  host_.activateWindow();
  buddy_->setFocus();
  // keyClick delivers to the widget it names whether or not that has the focus, so the control is
  // shown to ignore the keys themselves, beyond merely refusing focus.
  for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
    QTest::keyClick(buddy_, key);
    QTest::keyClick(spin_, key);
  }
  EXPECT_EQ(spin_->position(), 7);
  EXPECT_EQ(buddy_->text(), QStringLiteral("7"));
  EXPECT_TRUE(steps_.empty());
}

TEST_F(UpDownTest, ADisabledControlIgnoresClicks) {
  spin_->setPosition(5);
  spin_->setEnabled(false);
  clickUp();
  clickDown();
  EXPECT_EQ(spin_->position(), 5);
  EXPECT_TRUE(steps_.empty());
}

TEST_F(UpDownTest, HoldingAnArrowRepeatsStepsOfOneAtTheStyleRate) {
  QToolButton* up = spin_->upArrow();
  EXPECT_TRUE(up->autoRepeat());
  EXPECT_EQ(up->autoRepeatDelay(), spin_->style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold));
  EXPECT_EQ(up->autoRepeatInterval(), spin_->style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate));

  spin_->setPosition(100);
  QTest::mousePress(up, Qt::LeftButton);
  // Held until the repeat has stepped twice, however late a loaded machine
  // runs the timer; the rate itself is the style's, checked above.
  const bool repeated = QTest::qWaitFor([&] { return steps_.size() >= 2; }, 10000);
  // The button is released before the assertion, which would otherwise leave the test with the
  // arrow still held down.
  QTest::mouseRelease(up, Qt::LeftButton);
  ASSERT_TRUE(repeated);
  // How many repeats arrive depends on timing, so the expected run is built to the length
  // recorded: three steps must be 101, 102, 103 and leave the position at 103.
  std::vector<int> consecutive(steps_.size());
  std::iota(consecutive.begin(), consecutive.end(), 101);
  EXPECT_EQ(positions(), consecutive);
  EXPECT_EQ(spin_->position(), 100 + static_cast<int>(steps_.size()));
}

TEST_F(UpDownTest, TheBuddyGroupsThousandsWithTheSystemSeparator) {
  spin_->setMaximum(32767);
  spin_->setPosition(999);
  EXPECT_EQ(buddy_->text(), QStringLiteral("999"));
  spin_->setPosition(1234);
  EXPECT_EQ(buddy_->text(), QStringLiteral("1") + QLocale::system().groupSeparator() + QStringLiteral("234"));
}

TEST(FormatPositionTest, GroupsEveryThreeDigitsFromOneThousand) {
  struct Case {
    int position;
    QString separator;
    QString expected;
  };
  const Case cases[] = {
      {0, ",", "0"},          {999, ",", "999"},      {1000, ",", "1,000"}, {1234, ".", "1.234"},
      {32767, " ", "32 767"}, {-1234, ",", "-1,234"}, {-12, ",", "-12"},    {1234567, ",", "1,234,567"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPosition(c.position, c.separator), c.expected) << c.position;
}

}  // namespace
}  // namespace vellmora::ui
