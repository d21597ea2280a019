// The window's design in numbers. This is the one test that writes them: the
// other tests take their counts from the field table (kFields) and the
// window's rows, so a field added to the table changes this test alone.

#include <gtest/gtest.h>

#include "editor/ShipEditorView.h"

namespace vellmora {
namespace {

TEST(DesignCounts, FourteenFieldsTwelveSpinControlsTwoCheckBoxes) {
  EXPECT_EQ(kFieldCount, 14u);
  EXPECT_EQ(ControlCount(EditedWith::SpinControl), 12);
  EXPECT_EQ(ControlCount(EditedWith::CheckBox), 2);
  EXPECT_EQ(ControlCount(EditedWith::NotShown), 0);
}

}  // namespace
}  // namespace vellmora
