// The window's layout: every control's parent, place, caption, font, look, tag and state as designed.
#include "tests/ui/MainLayoutFixture.h"

namespace vellmora::ui {
namespace {
using namespace main_layout_fixture;  // NOLINT: the shared fixture by name

// Walks the layout table row by row and looks each control up by its name. A failed EXPECT lets
// the other checks go on, while a failed ASSERT ends the whole test, so the rows after it go
// unchecked.
TEST_F(MainLayoutTest, EveryControlHasItsDesignedParentPlaceCaptionFontLookAndStacking) {
  show();
  for (const Row& row : Layout()) {
    SCOPED_TRACE(row.name);
    const QWidget* widget = control(row.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(IsKind(*widget, row.kind));
    EXPECT_EQ(ParentName(*widget), QString::fromLatin1(row.parent));
    // Shown whenever its page is; of the pages only the current one is.
    if (row.kind != Kind::Page) {
      EXPECT_FALSE(widget->isHidden());
    }
    // A row whose rectangle has no positive width and height skips this exact comparison.
    if (row.geometry.isValid()) {
      EXPECT_EQ(widget->geometry(), row.geometry);
    }
    // Label6 is held to its designed corner only; its size must equal its own size hint, which
    // follows its text and font.
    if (row.name == QStringLiteral("Label6")) {
      EXPECT_EQ(widget->pos(), row.geometry.topLeft());
      EXPECT_EQ(widget->size(), widget->sizeHint());
    }
    EXPECT_EQ(Caption(*widget, row.kind), QString::fromLatin1(row.caption));
    const QFont font = DrawnFont(*widget, row.kind);
    // pixelSize() is -1 for a font set in points, so this also demands that the size was given in
    // pixels.
    EXPECT_EQ(font.pixelSize(), row.type.pixels);
    EXPECT_EQ(font.bold(), row.type.bold);
    EXPECT_EQ(font.underline(), row.type.underline);
    EXPECT_EQ(TextColour(*widget, row.kind), row.colour);
    if (row.kind == Kind::Panel) {
      ASSERT_TRUE(row.look.has_value());
      const PanelLook& look = static_cast<const BevelPanel*>(widget)->look();
      EXPECT_EQ(look.outer, row.look->outer);
      EXPECT_EQ(look.inner, row.look->inner);
      EXPECT_EQ(look.framed, row.look->framed);
      EXPECT_EQ(look.alignment, row.look->alignment);
    }
    if (row.kind == Kind::Label) {
      EXPECT_EQ(static_cast<const QLabel*>(widget)->alignment(), row.alignment);
      // A label lies beneath every other control of its parent.
      for (const QWidget* sibling : Siblings(*widget)) {
        // Labels are not compared with each other here.
        if (qobject_cast<const QLabel*>(sibling) == nullptr) {
          EXPECT_LT(StackIndex(*widget), StackIndex(*sibling)) << sibling->objectName().toStdString();
        }
      }
    }
    for (const char* beneath : row.over) {
      const QWidget* sibling = control(beneath);
      ASSERT_NE(sibling, nullptr) << beneath;
      // Stacking order means something only among children of one parent, so a shared parent is
      // required before the indices are compared.
      ASSERT_EQ(sibling->parentWidget(), widget->parentWidget()) << beneath;
      EXPECT_GT(StackIndex(*widget), StackIndex(*sibling)) << beneath;
    }
  }
}

// The reverse of the table walk: starts from the window's real children and looks for each in the
// table.
TEST_F(MainLayoutTest, TheWindowHoldsNoControlTheLayoutDoesNotList) {
  show();
  QSet<QString> listed;
  for (const Row& row : Layout()) listed.insert(QString::fromLatin1(row.name));
  int seenControls = 0;
  for (const QWidget* widget : form_->findChildren<QWidget*>()) {
    // findChildren also descends into child widgets that are windows of their own, which are left
    // out here.
    if (widget->window() != form_.get() || !IsDesignedKind(*widget)) continue;
    ++seenControls;
    EXPECT_TRUE(listed.contains(widget->objectName()))
        << widget->metaObject()->className() << " \"" << widget->objectName().toStdString() << "\" in "
        << ParentName(*widget).toStdString();
  }
  // The set lookup alone would accept two controls with the same listed name; the count catches
  // the second one.
  EXPECT_EQ(seenControls, static_cast<int>(Layout().size()));
}

TEST_F(MainLayoutTest, EveryControlHasItsTagAndIsUsableAsDesignedAtStartAndAfterPickingACraftWithoutAShield) {
  start();
  show();
  // The member pointer chooses which flag of the row's use is expected, so one loop serves both
  // moments.
  const auto expectUsable = [&](bool Use::*when) {
    for (const Row& row : Layout()) {
      SCOPED_TRACE(row.name);
      const QWidget* widget = control(row.name);
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(TagOf(widget), row.use.tag);
      EXPECT_EQ(widget->isEnabled(), row.use.*when);
    }
  };
  {
    // The inner braces end this trace before the pick, so later failures are not labelled as being
    // at start.
    SCOPED_TRACE("at start");
    expectUsable(&Use::atStart);
  }
  const auto& crafts = BuildDemoGame().crafts;
  const auto shieldless = std::find_if(
      crafts.begin(), crafts.end(), [](const DemoCraft& craft) { return craft.raw.get(Field::ShieldEquipped) == 0; });
  ASSERT_NE(shieldless, crafts.end());
  // One keyboard step onto it from the entry above, shown but not picked:
  // leaving a craft with a shield would disable UDShield on the way.
  form_->CboSelect->setFocus(Qt::TabFocusReason);
  // QComboBox emits activated for a key press but not for setCurrentIndex. For position 3, index 2
  // is set silently and Down then picks 3.
  form_->CboSelect->setCurrentIndex(shieldless->position - 1);
  QTest::keyClick(form_->CboSelect, Qt::Key_Down);
  ASSERT_EQ(form_->CboSelect->currentIndex(), shieldless->position);
  ASSERT_EQ(form_->PnlFound->caption(), QStringLiteral("Found"));
  SCOPED_TRACE("after picking a craft without a shield");
  expectUsable(&Use::afterPick);
}

}  // namespace
}  // namespace vellmora::ui
