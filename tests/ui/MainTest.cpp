// The window through real events: start, picking, editing, the Tab order and the window's size.
#include "tests/ui/MainWindowFixture.h"

namespace vellmora::ui {
namespace {
using namespace main_window_fixture;  // NOLINT: the shared fixture by name

TEST_F(MainWindowTest, StartsOnTheShipPageWithTheCatalogueListedAndTheGroupsDisabled) {
  open();
  EXPECT_EQ(form_->windowHandle()->title(), QStringLiteral("Vellmora Editor"));
  EXPECT_FALSE(form_->windowIcon().isNull());
  EXPECT_EQ(form_->PageControl1->currentWidget(), form_->TbShipEd);
  const QStringList pages = {"Pilot Editor", "Ship Editor", "Mission Editor", "About"};
  // Must hold before the loop, which indexes the expected names by the page number.
  ASSERT_EQ(form_->PageControl1->count(), pages.size());
  for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(form_->PageControl1->tabText(i), pages[i]);
  // The focus starts on the page tabs and not in the selector; the Tab order test begins from the
  // same place.
  EXPECT_EQ(focused(), form_->PageControl1);

  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("None"));
  EXPECT_EQ(form_->PnlFound->caption(), QStringLiteral("None"));
  EXPECT_EQ(form_->PnlOffset->caption(), QStringLiteral("None"));
  EXPECT_FALSE(form_->PnlMultiplierGroup->isEnabled());
  EXPECT_FALSE(form_->PnlGameValues->isEnabled());
  EXPECT_FALSE(form_->GBAdditional->isEnabled());
  EXPECT_FALSE(form_->BtnUpdate->isEnabled());
  // The shield arrows are checked on their own because they also depend on the shield box, not
  // just on their group.
  EXPECT_FALSE(form_->UDShield->isEnabled());
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_FALSE(form_->ChkEqShield->isChecked());
  EXPECT_FALSE(form_->ChkEqHyperdrive->isChecked());
  // Both the number behind the arrows and the text in the box must be zero; they are separate and
  // could disagree.
  for (const UpDown* spin : form_->spinControls()) {
    EXPECT_EQ(spin->position(), 0);
    EXPECT_EQ(spin->buddy()->text(), QStringLiteral("0"));
  }

  ASSERT_EQ(form_->CboSelect->count(), kCatalogueEntries);
  // No entry is current at the start, so picking even the first one counts as a change.
  EXPECT_EQ(form_->CboSelect->currentIndex(), -1);
  // The index in the list equals the position in the catalogue. The other tests rely on this when
  // they pick a craft by its position.
  for (int position = 0; position < kCatalogueEntries; ++position)
    EXPECT_EQ(form_->CboSelect->itemText(position), CatalogueName(position)) << position;
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MainWindowTest, PickingACraftWithTheMouseShowsItsValuesAndTheStatusTexts) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByMouse(craft.position);
  expectCraftShown(craft);
  // Looking at a craft is not an edit: the selector stays usable and there is nothing to write
  // yet.
  EXPECT_EQ(editor_->mode(), ShipEditor::Mode::Browsing);
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_FALSE(form_->BtnUpdate->isEnabled());
}

TEST_F(MainWindowTest, EveryKeyboardStepOfTheSelectorChoosesThatEntry) {
  open();
  // A craft without hyperdrive, so the unticked state of that box is covered too; the mouse test
  // above uses one that has it.
  const DemoCraft& withoutHyperdrive = FindCraft(true, false);
  chooseByKeyboard(withoutHyperdrive.position);
  expectCraftShown(withoutHyperdrive);
  // A single key press is enough: the neighbouring entry is searched for at once, without opening
  // the list or pressing Enter.
  QTest::keyClick(form_->CboSelect, Qt::Key_Up);
  const int previous = withoutHyperdrive.position - 1;
  // The entry above has to be a real craft, since a non-craft entry would show "None" and leave
  // the prefix empty.
  ASSERT_FALSE(isNonCraft(previous));
  EXPECT_EQ(form_->PnlPrefix->caption(), CatalogueKey(previous));
  EXPECT_EQ(form_->PnlFound->caption(), QStringLiteral("Found"));
}

// "Searching..." during the scan and "Writing..." during the write are drawn
// before the work that blocks the window.
TEST_F(MainWindowTest, SearchingAndWritingArePaintedWhileTheWorkRuns) {
  open();
  // Attached once the window is open and before the pick. It collects the texts as they are drawn,
  // because the panel's current caption has moved on by the time the call returns.
  PaintedCaptions recorder(*form_->PnlStatus);
  QStringList& painted = recorder.captions;
  chooseByKeyboard(FindCraft(true, true).position);
  EXPECT_TRUE(painted.contains(QStringLiteral("Searching..."))) << painted.join(", ").toStdString();
  click(form_->UDSpeed->upArrow());
  // `painted` refers to the recorder's own list, so clearing it here leaves just what the write
  // draws.
  painted.clear();
  click(form_->BtnUpdate);
  EXPECT_TRUE(painted.contains(QStringLiteral("Writing..."))) << painted.join(", ").toStdString();
  EXPECT_TRUE(painted.contains(QStringLiteral("Write Done"))) << painted.join(", ").toStdString();
}

TEST_F(MainWindowTest, OneSpinArrowClickLocksTheSelectorAndEnablesTheButton) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  // Read before the click, so the checks follow the craft's own value rather than a fixed number.
  const int speed = form_->UDSpeed->position();
  click(form_->UDSpeed->upArrow());
  EXPECT_EQ(form_->UDSpeed->position(), speed + 1);
  EXPECT_EQ(form_->PnlSpeedRate->text(), QString::number(speed + 1));
  EXPECT_FALSE(form_->CboSelect->isEnabled());
  EXPECT_TRUE(form_->BtnUpdate->isEnabled());
  EXPECT_EQ(editor_->mode(), ShipEditor::Mode::Editing);
  // The editor's values follow the arrow at once, before anything is written, and they use the
  // same display units as the box.
  EXPECT_EQ(editor_->values().get(Field::SpeedRating), speed + 1);
}

TEST_F(MainWindowTest, TheFirstArrowClickMovesTheFocusFromTheSelectorToThatSpinsBoxUnselected) {
  struct Case {
    // A pointer to member, because the table is built before open(); the control is looked up in
    // the current window in each pass.
    UpDown* TMainFrm::*spin;
    bool up;
  };
  // Both directions are covered, since a step down must begin an edit just as a step up does.
  const Case cases[] = {{&TMainFrm::UDHull, true},     {&TMainFrm::UDMiss1, true},  {&TMainFrm::UDMiss2, true},
                        {&TMainFrm::UDCounter, false}, {&TMainFrm::UDShield, true}, {&TMainFrm::UDPower, false}};
  const DemoCraft& craft = FindCraft(true, true);
  for (const Case& c : cases) {
    open();
    UpDown* spin = (*form_).*c.spin;
    SCOPED_TRACE(spin->objectName().toStdString());
    chooseByKeyboard(craft.position);
    // The move means something only if the focus was in the selector. The click locks the
    // selector, which then cannot keep the focus, so it has to go somewhere definite.
    ASSERT_EQ(focused(), form_->CboSelect);
    click(c.up ? spin->upArrow() : spin->downArrow());
    ASSERT_FALSE(form_->CboSelect->isEnabled());
    EXPECT_EQ(focused(), spin->buddy());
    EXPECT_FALSE(spin->buddy()->hasSelectedText());
  }
}

TEST_F(MainWindowTest, TheMouseWheelOverThePageTabsLeavesThePageAsItIs) {
  open();
  QTabBar* tabs = form_->PageControl1->tabBar();
  // One notch of a common wheel is 120, so this tries one and three notches both ways.
  for (const int delta : {120, -120, 360, -360}) {
    // Tab 1 is the Ship Editor, which has neighbours on both sides, so a turn in either direction
    // would show if the tabs reacted to it.
    const QPointF at = tabs->tabRect(1).center();
    QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &wheel);
    EXPECT_EQ(form_->PageControl1->currentWidget(), form_->TbShipEd) << delta;
  }
}

TEST_F(MainWindowTest, TheMissileArrowsUpdateTheTotal) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDMiss1->upArrow());
  click(form_->UDMiss2->upArrow());
  // The total is the product of both boxes after one step each: a capacity of 4 and a multiplier
  // of 2 become 5 times 3, so 15.
  const int total = (craft.raw.get(Field::MissileCapacity) + 1) * (craft.raw.get(Field::MissileMultiplier) + 1);
  EXPECT_EQ(form_->PnlTotalMissile->caption(), QString::number(total));
}

TEST_F(MainWindowTest, PressingTheButtonWritesExactlyTheEditedFields) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  const Bytes before = test::ReadFileBytes(gameFile());

  // Three kinds of field in one write: a scaled 16-bit value, an unscaled 16-bit value and a
  // single byte.
  click(form_->UDSpeed->upArrow());
  click(form_->UDPower->downArrow());
  click(form_->ChkEqHyperdrive);
  // The craft was chosen with a hyperdrive, so one click unticks the box. The zero expected in the
  // file below depends on it.
  ASSERT_FALSE(form_->ChkEqHyperdrive->isChecked());
  click(form_->BtnUpdate);

  CraftAttributes display = ToDisplayUnits(craft.raw);
  Bytes expected = before;
  // Puts a value into the expected file as two bytes, low byte first: 258 becomes 2 and then 1.
  const auto put16 = [&](int fieldOffset, int value) {
    const auto at = static_cast<std::size_t>(craft.offset + fieldOffset);
    expected[at] = static_cast<std::uint8_t>(value & 0xFF);
    expected[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  };
  // The arrow moves the displayed speed by one, so the step is added in display units and
  // converted to the stored scale afterwards. Adding one to the raw value would expect the wrong
  // bytes.
  put16(FieldInfoOf(Field::SpeedRating).offset, ToStored(Scale::Speed, display.get(Field::SpeedRating) + 1));
  put16(FieldInfoOf(Field::Power).offset, craft.raw.get(Field::Power) - 1);
  expected[static_cast<std::size_t>(craft.offset + FieldInfoOf(Field::Hyperdrive).offset)] = 0;

  // The whole file is compared, so rewriting an untouched field with a different value, for
  // instance through rounding, would be noticed.
  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), before);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_FALSE(form_->BtnUpdate->isEnabled());
  // The first write tells where the backup went, through the window's message box.
  ASSERT_EQ(messages_.size(), 1u);
  // The message is reached by index only after the count has been asserted.
  EXPECT_EQ(messages_[0].kind, MessageKind::Information);
}

TEST_F(MainWindowTest, ANonCraftEntryClearsAndDisables) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  // A craft is shown first so that there are values to clear; on a fresh window the checks below
  // would hold without any clearing.
  chooseByKeyboard(craft.position);
  QTest::keyClick(form_->CboSelect, Qt::Key_Home);
  ASSERT_EQ(form_->CboSelect->currentIndex(), 0);
  ASSERT_TRUE(isNonCraft(0));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("None"));
  EXPECT_EQ(form_->PnlFound->caption(), QStringLiteral("None"));
  EXPECT_EQ(form_->PnlOffset->caption(), QStringLiteral("None"));
  // The prefix and the missile total become empty, while the three status panels go back to the
  // word "None".
  EXPECT_EQ(form_->PnlPrefix->caption(), QString());
  EXPECT_EQ(form_->PnlTotalMissile->caption(), QString());
  EXPECT_FALSE(form_->ChkEqShield->isChecked());
  EXPECT_FALSE(form_->ChkEqHyperdrive->isChecked());
  for (const UpDown* spin : form_->spinControls()) EXPECT_EQ(spin->buddy()->text(), QStringLiteral("0"));
  EXPECT_FALSE(form_->PnlMultiplierGroup->isEnabled());
  EXPECT_FALSE(form_->PnlGameValues->isEnabled());
  EXPECT_FALSE(form_->GBAdditional->isEnabled());
  // Arrows of a disabled group do nothing.
  click(form_->UDSpeed->upArrow());
  // The click is a real mouse event on a disabled control, so the position must stay at zero and
  // no edit may begin.
  EXPECT_EQ(form_->UDSpeed->position(), 0);
  EXPECT_TRUE(form_->CboSelect->isEnabled());
}

TEST_F(MainWindowTest, SpinBoundsAndTheThousandsSeparator) {
  open();
  chooseByKeyboard(FindCraft(true, true).position);
  // Positions as the ship editor sets them, then real clicks at the bounds.
  form_->setSpinPosition(kTagPower, 999);
  // Three digits need no separator; 1234 is the first value here that does. The expected separator
  // comes from the system's locale, so the test does not depend on the machine's language.
  EXPECT_EQ(form_->PnlPower->text(), QStringLiteral("999"));
  form_->setSpinPosition(kTagPower, 1234);
  EXPECT_EQ(form_->PnlPower->text(), QStringLiteral("1") + QLocale::system().groupSeparator() + QStringLiteral("234"));
  // Each control is put exactly on its limit and then clicked outwards: power and speed upwards,
  // hull downwards from zero.
  form_->setSpinPosition(kTagPower, 32767);
  click(form_->UDPower->upArrow());
  form_->setSpinPosition(kTagSpeed, 255);
  click(form_->UDSpeed->upArrow());
  form_->setSpinPosition(kTagHull, 0);
  click(form_->UDHull->downArrow());
  EXPECT_EQ(form_->UDPower->position(), 32767);
  EXPECT_EQ(form_->UDSpeed->position(), 255);
  EXPECT_EQ(form_->UDHull->position(), 0);
  // None of these clicks moved anything, so none began an edit.
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  // This also shows that setSpinPosition does not begin an edit by itself, although it changed the
  // values several times.
  EXPECT_EQ(editor_->mode(), ShipEditor::Mode::Browsing);
  EXPECT_EQ(form_->UDMiss1->maximum(), 255);
  EXPECT_EQ(form_->UDPower->maximum(), 32767);
}

TEST_F(MainWindowTest, TheMissileCapacityArrowsStandLeftOfTheirBuddyAndTheOthersRight) {
  open();
  for (const UpDown* spin : form_->spinControls()) {
    const QRect buddy = spin->buddy()->geometry();
    // QRect::right() is the last column inside the rectangle, so one more is the first column
    // beside it: left 10 and width 5 give a right of 14, and the neighbour starts at 15.
    if (spin == form_->UDMiss1)
      EXPECT_EQ(spin->geometry().right() + 1, buddy.left());
    else
      EXPECT_EQ(buddy.right() + 1, spin->geometry().left()) << spin->objectName().toStdString();
    // Geometry is relative to the parent, so the comparison above has meaning only when arrows and
    // box share one.
    EXPECT_EQ(spin->parentWidget(), spin->buddy()->parentWidget());
  }
}

TEST_F(MainWindowTest, ClickingABoxEntersItBeforeTheClick) {
  open();
  chooseByKeyboard(FindCraft(true, true).position);
  std::vector<std::string> events;
  // Both signals feed one list, so it records their order as well as the fact that they came.
  QObject::connect(form_->ChkEqHyperdrive, &CheckBox::entered, [&] { events.push_back("entered"); });
  QObject::connect(form_->ChkEqHyperdrive, &CheckBox::toggled, [&](bool) { events.push_back("toggled"); });
  click(form_->ChkEqHyperdrive);
  // A mouse click has to give the same sequence as the keyboard, where a box is entered before it
  // can be toggled.
  EXPECT_EQ(events, (std::vector<std::string>{"entered", "toggled"}));
  EXPECT_EQ(editor_->values().get(Field::Hyperdrive), 0);
  EXPECT_FALSE(form_->CboSelect->isEnabled());
  EXPECT_TRUE(form_->BtnUpdate->isEnabled());
  // Unticking the shield box disables its spin control.
  click(form_->ChkEqShield);
  // The shield arrows depend on the box in the middle of an edit too, before anything is written.
  EXPECT_FALSE(form_->UDShield->isEnabled());
  EXPECT_EQ(editor_->values().get(Field::ShieldEquipped), 0);
}

// The object names of `widgets`, so that a failure says which control is where.
std::vector<std::string> NamesOf(const std::vector<QWidget*>& widgets) {
  // A null widget becomes "(none)", so a step that left nothing focused shows up in the comparison
  // instead of crashing it.
  std::vector<std::string> names;
  for (const QWidget* widget : widgets)
    names.push_back(widget == nullptr ? "(none)" : widget->objectName().toStdString());
  return names;
}

TEST_F(MainWindowTest, TabOrderSkipsDisabledGroupsBothWays) {
  open();
  QWidget* const pageTabs = form_->PageControl1;
  // Presses Tab the given number of times from wherever the focus is and returns the names of the
  // stops. The focus is not reset between calls, so each walk starts where the last one ended.
  const auto walk = [&](Qt::KeyboardModifiers modifiers, std::size_t steps) {
    std::vector<QWidget*> visited;
    for (std::size_t i = 0; i < steps; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
      visited.push_back(focused());
    }
    return NamesOf(visited);
  };
  // At start the three groups and the button are disabled.
  EXPECT_EQ(walk(Qt::NoModifier, 2), NamesOf({form_->CboSelect, pageTabs}));
  // With just two stops left, forwards and backwards give the same list.
  EXPECT_EQ(walk(Qt::ShiftModifier, 2), NamesOf({form_->CboSelect, pageTabs}));

  chooseByKeyboard(FindCraft(true, true).position);
  // Picking a craft leaves the focus in the selector; moving it to the page tabs gives the long
  // walk a known start.
  pageTabs->setFocus(Qt::TabFocusReason);
  // Entering a check box begins an edit: the selector locks, the button frees.
  const std::vector<QWidget*> forwards = {
      form_->CboSelect,   form_->PnlMissMult, form_->PnlMissCap,  form_->PnlSpeedRate,    form_->PnlAccelerate,
      form_->PnlHullRate, form_->PnlPower,    form_->PnlPitch,    form_->PnlRoll,         form_->PnlLaser2,
      form_->PnlLaser1,   form_->PnlCounter,  form_->ChkEqShield, form_->ChkEqHyperdrive, form_->PnlShield,
      form_->BtnUpdate,   pageTabs,           form_->PnlMissMult};
  // The selector is the first stop but is missing after the page tabs, where the multiplier box
  // follows directly: passing through the shield box began an edit, which locked it. For the same
  // reason the write button, disabled at the start, is now a stop.
  EXPECT_EQ(walk(Qt::NoModifier, forwards.size()), NamesOf(forwards));

  // Starts from the multiplier box, where the forward walk ended, so the page tabs come first and
  // again last. The edit is still open, so the selector is passed over in this direction too.
  const std::vector<QWidget*> backwards = {pageTabs,
                                           form_->BtnUpdate,
                                           form_->PnlShield,
                                           form_->ChkEqHyperdrive,
                                           form_->ChkEqShield,
                                           form_->PnlCounter,
                                           form_->PnlLaser1,
                                           form_->PnlLaser2,
                                           form_->PnlRoll,
                                           form_->PnlPitch,
                                           form_->PnlPower,
                                           form_->PnlHullRate,
                                           form_->PnlAccelerate,
                                           form_->PnlSpeedRate,
                                           form_->PnlMissCap,
                                           form_->PnlMissMult,
                                           pageTabs};
  EXPECT_EQ(walk(Qt::ShiftModifier, backwards.size()), NamesOf(backwards));
}

TEST_F(MainWindowTest, TheWindowHasAFixedSizeAndNoMaximiseButton) {
  open();
  EXPECT_EQ(form_->size(), QSize(kClientWidth, kClientHeight));
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  // With equal minimum and maximum sizes, a resize from code must be ignored as well.
  form_->resize(500, 700);
  EXPECT_EQ(form_->size(), QSize(kClientWidth, kClientHeight));
  const Qt::WindowFlags flags = form_->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(form_->PageControl1->geometry(), QRect(0, 0, 370, 540));
  const QPoint offCentre = form_->frameGeometry().center() - form_->screen()->availableGeometry().center();
  // One pixel of leeway, counted over both axes together, since halving an odd size cannot hit the
  // centre exactly.
  EXPECT_LE(offCentre.manhattanLength(), 1);
  // The ship page holds its status bar whole.
  const QRect statusBar = form_->Panel30->geometry();
  // bottom() is the last row inside the rectangle, so on a page 100 high the bar may reach row 99.
  EXPECT_LE(statusBar.bottom(), form_->TbShipEd->height() - 1);
}

}  // namespace
}  // namespace vellmora::ui
