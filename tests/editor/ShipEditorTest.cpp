// The ship editor through a fake view: start-up, picking a craft and editing its values.
#include "tests/editor/ShipEditorFixture.h"

namespace vellmora {
namespace {

// --- start-up and picking -------------------------------------------------------

TEST(ShipEditorStart, ClearsDisablesAndListsAllEntries) {
  // The catalogue stores names in a single-byte encoding: byte E9 must reach the view as the UTF-8
  // pair C3 A9, which a plain copy of the bytes would not give.
  Session s(GameFolder().entry(5, "Caf\xE9 Racer", "VKCAF"));
  Calls expected = Join({kClearedDisplay, kResetControls});
  for (int position = 0; position < kCatalogueEntries; ++position)
    expected.push_back("item " + (position == 5 ? std::string("Caf\xC3\xA9 Racer") : Demo().catalogue.name(position)));
  // The whole call log is compared, so a start-up that goes well may neither reorder these calls
  // nor add one, such as a status text after the list.
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.view.items.size(), 71u);
  EXPECT_FALSE(s.view.isEnabled(Control::UDShield));
  EXPECT_TRUE(s.view.messages.empty());
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
}

TEST(ShipEditorSelect, FoundCraftShowsItsBlockInOrder) {
  CraftAttributes shown = SampleRaw();
  shown.set(Field::Hyperdrive, 0);  // the box stays unticked, so only the shield box calls back
  Session s(GameFolder().craft(kOtherCraft, SampleRaw()).craft(kCraft, shown).entry(kCraft, "Tessel Dart", "VK\xE9Z"));
  // Picking another craft first leaves values, ticks and enabled groups behind, so the log below
  // shows them being cleared before the search. The log must be empty again after this pick,
  // because the comparison covers the second selection alone.
  s.pick(kOtherCraft);
  s.editor.SelectEntry(kCraft);
  const std::string offset = std::to_string(OffsetOf(kCraft));
  // The order matters: the old display is cleared before the search starts, and the spin positions
  // arrive last, after "Search Done". Ticking the shield box calls the editor back, which is where
  // "enable UDShield" comes from.
  const Calls expected = Join({
      kEnableGroups,
      kClearedAfterEquipped,
      kSearchStarts,
      {"text Prefix \"VK\xC3\xA9Z\"", "text Found \"Found\" at once", "text Offset \"" + offset + "\" at once",
       "text TotalMissile \"15\"", "tick 2 off", "tick 1 on", "enable UDShield", "text Status \"Search Done\""},
      SpinCalls(ToDisplayUnits(shown)),
  });
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.editor.record(), OffsetOf(kCraft));
  // The editor holds display units, not the file's numbers; a stored hull rating of 735, for
  // example, is held and shown as 7.
  EXPECT_EQ(s.editor.values(), ToDisplayUnits(shown));
  EXPECT_TRUE(s.view.groupsEnabled());
  EXPECT_TRUE(s.view.messages.empty());
}

// Pairs the two flag bytes as stored in the file with the ticks they should produce.
struct FlagCase {
  const char* what;
  std::uint8_t hyperdrive;
  std::uint8_t shield;
  bool hyperdriveTicked;
  bool shieldTicked;
};

class ShipEditorFlags : public ::testing::TestWithParam<FlagCase> {};

// Only a flag of 1 ticks a box; any other value is held and written back as read.
TEST_P(ShipEditorFlags, TickOnlyOnOneAndWriteBackAsHeld) {
  const auto& c = GetParam();
  const CraftAttributes raw = SampleRawWith({{Field::Hyperdrive, c.hyperdrive}, {Field::ShieldEquipped, c.shield}});
  CraftSession s(raw);
  EXPECT_EQ(s.view.ticked[kTagHyperdriveBox], c.hyperdriveTicked);
  EXPECT_EQ(s.view.ticked[kTagShieldBox], c.shieldTicked);
  EXPECT_EQ(s.view.isEnabled(Control::UDShield), c.shieldTicked);
  // With a flag of 2 the box shows unticked while the editor still holds 2. Had showing the box
  // called back, the held flag would have become 0 and the next write would lose the 2.
  EXPECT_EQ(s.editor.values().get(Field::Hyperdrive), c.hyperdrive);
  EXPECT_EQ(s.editor.values().get(Field::ShieldEquipped), c.shield);

  // Opens an edit without touching a value, so the write that follows has to leave the craft's
  // block exactly as it was.
  s.editor.BeginEdit();
  s.editor.Write();
  EXPECT_EQ(s.rawInFile(kCraft), raw);
}

INSTANTIATE_TEST_SUITE_P(Flags, ShipEditorFlags,
                         ::testing::Values(FlagCase{"NeitherSet", 0, 0, false, false},
                                           FlagCase{"HyperdriveOnly", 1, 0, true, false},
                                           FlagCase{"ShieldOnly", 0, 1, false, true},
                                           FlagCase{"BothSet", 1, 1, true, true},
                                           FlagCase{"TwoIsNotTicked", 2, 2, false, false}),
                         test::CaseName{});

class ShipEditorNonCraft : public ::testing::TestWithParam<int> {};

// Picking a row that is no craft enables the groups and clears the display as for a craft, but
// then resets the controls instead of searching. The final state is therefore disabled, with no
// record to write to.
TEST_P(ShipEditorNonCraft, ClearsAndDisablesAfterACraft) {
  CraftSession s;
  s.editor.SelectEntry(GetParam());
  const Calls expected = Join({
      kEnableGroups,
      kClearedAfterEquipped,
      kResetControls,
  });
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.editor.record(), std::nullopt);
  EXPECT_FALSE(s.view.groupsEnabled());
  EXPECT_FALSE(s.view.isEnabled(Control::BtnUpdate));
  // Held values stay; only the unticked boxes cleared their flags.
  CraftAttributes expectedHeld = ToDisplayUnits(SampleRaw());
  expectedHeld.set(Field::Hyperdrive, 0);
  expectedHeld.set(Field::ShieldEquipped, 0);
  EXPECT_EQ(s.editor.values(), expectedHeld);
}

INSTANTIATE_TEST_SUITE_P(Headings, ShipEditorNonCraft, ::testing::ValuesIn(NonCraftPositions));

TEST(ShipEditorSelect, NotFoundKeepsThePreviousValuesAndGroups) {
  Session s(GameFolder().craft(kCraft, SampleRaw()).keyMissing(kOtherCraft));
  s.pick(kCraft);
  // A copy, not a reference, so the comparison after the failed search is against the positions of
  // the first craft.
  const auto spinsBefore = s.view.spins;
  s.editor.SelectEntry(kOtherCraft);
  const Calls expected = Join({
      kEnableGroups,
      kClearedAfterEquipped,
      kSearchStarts,
      {"text Prefix \"QQQQQQ\"", "text Found \"Not Found\"", "text Status \"Search Done\""},
  });
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.view.panels[Panel::Offset], "");
  EXPECT_EQ(s.view.spins, spinsBefore);
  // The groups stay usable although there is no record, so the user can still edit here. Code that
  // writes must check the record and not rely on the controls being disabled.
  EXPECT_TRUE(s.view.groupsEnabled());
  EXPECT_EQ(s.editor.record(), std::nullopt);
  EXPECT_TRUE(s.view.messages.empty());
}

// --- editing ------------------------------------------------------------------

struct LockCase {
  const char* what;
  std::function<void(Session&)> act;
};

// Whatever starts an edit must lock the selector first, since picking another craft would drop
// unwritten values.
class ShipEditorLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(ShipEditorLock, EditingLocksTheSelectorUntilWrite) {
  CraftSession s;
  GetParam().act(s);
  // Stops the test here if there are too few calls, because the next line builds a range from the
  // first three and would run past the end.
  ASSERT_GE(s.view.calls.size(), 3u);
  // Compares just the opening calls; a spin or box action may log more of its own after them.
  EXPECT_EQ(Calls(s.view.calls.begin(), s.view.calls.begin() + 3),
            (Calls{"enable BtnUpdate", "disable CboSelect", "unwritten on"}));
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);

  s.view.calls.clear();
  s.editor.Write();
  // Holds only while kWriteStarts is exactly three calls long; the status texts and the values
  // read back come after them.
  EXPECT_EQ(Calls(s.view.calls.begin(), s.view.calls.begin() + 3), kWriteStarts);
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
  EXPECT_FALSE(s.view.isEnabled(Control::BtnUpdate));
  EXPECT_TRUE(s.view.isEnabled(Control::CboSelect));
}

// An edit opens even when nothing is stored: focus alone is enough, and so is a tag that belongs
// to no spin control.
INSTANTIATE_TEST_SUITE_P(
    Actions, ShipEditorLock,
    ::testing::Values(LockCase{"SpinClick", [](Session& s) { s.editor.SetSpinValue(kTagLaser1, 4); }},
                      LockCase{"FocusIntoBoxOnly", [](Session& s) { s.editor.BeginEdit(); }},
                      LockCase{"BoxClick", [](Session& s) { s.view.clickBox(kTagHyperdriveBox); }},
                      LockCase{"UnknownTag", [](Session& s) { s.editor.SetSpinValue(kTagPastTheLast, 4); }}),
    test::CaseName{});

struct SpinCase {
  const char* what;
  int tag;
  int position;
  Field field;
  // In display units and after narrowing to the field's width: 300 fits the hull rating, but the
  // eight-bit Laser1 keeps 300 - 256 = 44.
  int held;
};

class ShipEditorSpins : public ::testing::TestWithParam<SpinCase> {};

TEST_P(ShipEditorSpins, TagStoresItsField) {
  const auto& c = GetParam();
  CraftSession s;
  s.editor.SetSpinValue(c.tag, c.position);
  CraftAttributes expected = ToDisplayUnits(SampleRaw());
  // For the tags without a control this sets Power to the 700 the sample already has, so the
  // comparison then demands that no field changed at all.
  expected.set(c.field, c.held);
  EXPECT_EQ(s.editor.values(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ShipEditorSpins,
    ::testing::Values(SpinCase{"MissileCapacity", 1, 7, Field::MissileCapacity, 7},
                      SpinCase{"MissileMultiplier", 2, 9, Field::MissileMultiplier, 9},
                      SpinCase{"Speed", 3, 11, Field::SpeedRating, 11},
                      SpinCase{"Accel", 4, 13, Field::Acceleration, 13},
                      SpinCase{"Hull", 5, 300, Field::HullRating, 300}, SpinCase{"Power", 6, 1234, Field::Power, 1234},
                      SpinCase{"Pitch", 7, 15, Field::Pitch, 15}, SpinCase{"Roll", 8, 16, Field::Roll, 16},
                      SpinCase{"Laser1", 9, 5, Field::Laser1, 5}, SpinCase{"Laser2", 10, 6, Field::Laser2, 6},
                      SpinCase{"Counter", 11, 20, Field::Countermeasure, 20},
                      SpinCase{"Shield", 12, 40, Field::ShieldRating, 40},
                      SpinCase{"EightBitKeepsLowBits", 9, 300, Field::Laser1, 44},
                      // Tags no spin control has store nothing: the field keeps its value.
                      SpinCase{"TagZero", 0, 99, Field::Power, 700},
                      SpinCase{"TagPastTheLast", kTagPastTheLast, 99, Field::Power, 700}),
    test::CaseName{});

struct TotalCase {
  const char* what;
  std::uint8_t capacity;
  std::uint8_t multiplier;
  int tag;
  int position;
  std::string shownAtPick;
  std::string shownAfter;
};

class ShipEditorTotal : public ::testing::TestWithParam<TotalCase> {};

// The total is capacity times multiplier, so moving either one must redraw it: 3 x 5 shows 15, and
// raising the capacity to 4 shows 20. Two full bytes give 255 x 255 = 65025, so the product must
// not be kept in eight bits or a signed sixteen.
TEST_P(ShipEditorTotal, FollowsBothMissileControls) {
  const auto& c = GetParam();
  CraftSession s(SampleRawWith({{Field::MissileCapacity, c.capacity}, {Field::MissileMultiplier, c.multiplier}}));
  EXPECT_EQ(s.view.panels[Panel::TotalMissile], c.shownAtPick);
  s.editor.SetSpinValue(c.tag, c.position);
  EXPECT_EQ(s.view.panels[Panel::TotalMissile], c.shownAfter);
  // The panel text alone cannot show that an unrelated tag skips the redraw, as it reads "40"
  // either way; the call log can.
  EXPECT_EQ(s.view.saw("text TotalMissile \"" + c.shownAfter + "\""), c.tag == 1 || c.tag == 2);
}

INSTANTIATE_TEST_SUITE_P(Totals, ShipEditorTotal,
                         ::testing::Values(TotalCase{"CapacityRaised", 3, 5, 1, 4, "15", "20"},
                                           TotalCase{"MultiplierToZero", 10, 4, 2, 0, "40", "0"},
                                           TotalCase{"Largest", 255, 254, 2, 255, "64770", "65025"},
                                           TotalCase{"OtherTagLeavesIt", 10, 4, 9, 1, "40", "40"}),
                         test::CaseName{});

// The box drives both the flag and the shield control, in both directions.
TEST(ShipEditorEdit, ShieldBoxEnablesShieldRating) {
  CraftSession s(SampleRawWith({{Field::ShieldEquipped, 0}}));
  EXPECT_FALSE(s.view.isEnabled(Control::UDShield));
  s.view.clickBox(kTagShieldBox);
  EXPECT_TRUE(s.view.isEnabled(Control::UDShield));
  EXPECT_EQ(s.editor.values().get(Field::ShieldEquipped), 1);
  s.view.clickBox(kTagShieldBox);
  EXPECT_FALSE(s.view.isEnabled(Control::UDShield));
  EXPECT_EQ(s.editor.values().get(Field::ShieldEquipped), 0);
  // Clicking the box back to where it began does not end the edit; the mode does not depend on
  // whether the values differ from the file.
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);
}

}  // namespace
}  // namespace vellmora
