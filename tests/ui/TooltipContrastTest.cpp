// The tips the window shows are read as easily as its text: at least 4.5:1
// between their text and their background (WCAG's measure), whatever palette
// the platform gave the application before the window was made.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "tests/ui/QtTestApp.h"
#include "ui/Main.h"

namespace vellmora::ui {
namespace {

double Luminance(const QColor& color) {
  const auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double lighter = std::max(Luminance(a), Luminance(b));
  const double darker = std::min(Luminance(a), Luminance(b));
  return (lighter + 0.05) / (darker + 0.05);
}

TEST(TooltipContrast, TheWindowsTipsReadAtLeastFourAndAHalfToOne) {
  test::QtTestApp();
  // A platform palette of light grey tips on white, as measured under wine.
  QPalette faint = QToolTip::palette();
  faint.setColor(QPalette::ToolTipBase, QColor(255, 255, 255));
  faint.setColor(QPalette::ToolTipText, QColor(150, 150, 150));
  QToolTip::setPalette(faint);
  ASSERT_LT(Contrast(faint.color(QPalette::ToolTipText), faint.color(QPalette::ToolTipBase)), 4.5);

  TMainFrm form;
  const QPalette tips = QToolTip::palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const double ratio = Contrast(tips.color(group, QPalette::ToolTipText), tips.color(group, QPalette::ToolTipBase));
    EXPECT_GE(ratio, 4.5) << "group " << group;
  }
}

}  // namespace
}  // namespace vellmora::ui
