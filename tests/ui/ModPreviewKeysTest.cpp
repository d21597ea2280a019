// The mod preview by keyboard: the arrow keys move through its rows, Tab
// leaves the table for the buttons (and Shift+Tab comes back), and the
// dialog's description, which a screen reader reads when it opens, gives
// the keys that hold for that preview.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "tests/ui/QtTestApp.h"
#include "ui/ModPreviewDialog.h"

namespace vellmora::ui {
namespace {

// The flags change nothing in the rows. The reason text is filled whenever canApply is false, so
// also when canForce is true.
ModPreview Preview(bool canApply, bool canForce) {
  ModPreview preview{"Apply fighters.json",
                     "Changes 3 fields of 2 craft.",
                     {},
                     canApply,
                     canForce,
                     canApply ? "" : "Apply is not available: starting values differ."};
  // Three rows, so that row 1, where one Down from the top lands, has a row on each side.
  for (const char* value : {"101", "102", "103"})
    preview.rows.push_back(
        {"craft 1 (Sparrowhawk)", "SpeedRating", "100", value, "Will change", PreviewVerdict::WillChange, ""});
  return preview;
}

TEST(ModPreviewKeys, TheArrowsMoveThroughTheRowsAndTabLeavesTheTableForTheButtons) {
  test::QtTestApp();
  ModPreviewDialog dialog(Preview(true, false), nullptr);
  dialog.show();
  // Active, not merely exposed: Qt gives keyboard focus only within the active window, and
  // focusWidget() is checked below.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTableWidget& fields = *dialog.Fields;
  fields.setFocus(Qt::TabFocusReason);
  fields.setCurrentCell(0, 0);
  QTest::keyClick(&fields, Qt::Key_Down);
  QTest::keyClick(&fields, Qt::Key_Right);
  EXPECT_EQ(fields.currentRow(), 1);
  EXPECT_EQ(fields.currentColumn(), 1);

  // A table view by default takes Tab as a step to the next cell, so the current cell must stay at
  // (1, 1) to show that the key left the table instead.
  QTest::keyClick(&fields, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), &fields);
  EXPECT_NE(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), nullptr);
  EXPECT_EQ(fields.currentRow(), 1);
  EXPECT_EQ(fields.currentColumn(), 1);
  // Qt reports Shift+Tab as Key_Backtab; it is sent to whichever button took the focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), &fields);
}

struct KeysCase {
  bool canApply;
  bool canForce;
  const char* said;
};

TEST(ModPreviewKeys, TheDescriptionGivesTheKeysThatHoldForThePreview) {
  test::QtTestApp();
  const KeysCase cases[] = {
      {true, false, "Arrow keys move through the rows; Tab goes to the buttons; Alt+A applies; Esc cancels."},
      {false, true, "Arrow keys move through the rows; Tab goes to the buttons; Alt+A applies anyway; Esc cancels."},
      {false, false, "Arrow keys move through the rows; Tab goes to the buttons; Esc cancels."},
  };
  for (const KeysCase& keys : cases) {
    // The dialog is not shown here: the description must be complete once the constructor ends.
    const ModPreviewDialog dialog(Preview(keys.canApply, keys.canForce), nullptr);
    EXPECT_EQ(dialog.accessibleDescription().toStdString(), keys.said);
  }
}

}  // namespace
}  // namespace vellmora::ui
