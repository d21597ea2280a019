// The stack model over literal values: apply (onto the original, covering a
// layer, with and without `before`, onto and under own edits, several files
// at once, the same file again), remove at each height, revert, own edits
// and overlaps. Two craft fields are enough to tell every case apart.
#include "mods/ModStack.h"
#include "mods/StackArrange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mods/StackValues.h"
#include "tests/support/TestFiles.h"

namespace vellmora::mods {
namespace {

using namespace test_values;  // NOLINT(google-build-using-namespace): the shared values by name

// One row of the apply table: the layers that stand, what the game holds, the files to apply, and
// the plan that must come out. The conflict sources are compared as a whole list, so their order
// and number count too.
struct ApplyCase {
  std::string what;
  std::vector<Layer> layers;
  Ground ground;
  std::vector<StackFile> files;
  bool force;
  // A forced row still names its sources: force lets the plan go on, but the conflicts it went
  // over stay reported.
  std::vector<std::string> conflictSources;  // none: it applies
  std::vector<Layer> after;                  // when it applies (or is forced)
  // Net steps from what the game holds to the end value. Two files at once, 9 and then 12 onto
  // 110, give the single write 110 to 12, and a field that already holds the wanted value gives
  // none.
  std::vector<StepWrite> writes;
};

// Neighbouring rows differ in one thing, so each shows what decides the outcome. With layer A at 9
// and a file that wants 12, a before of 9 matches what the game shows and covers the layer; no
// before, or the original's 110, is a conflict. A file whose value the game already holds needs no
// before at all. When it applies, the new layer records the value it covers as its before,
// whatever the file said.
std::vector<ApplyCase> ApplyCases() {
  // The starting stack in some rows and the expected result in others: pitch 9 over the original
  // 110.
  const Layer a = L("A", {{kPitch, 9, 110}});
  return {
      {"OntoTheOriginal", {}, G(110), {F("A", {{kPitch, 9, 110}})}, false, {}, {a}, W({{kPitch, 110, 9}})},
      {"OntoTheOriginalWithoutBefore", {}, G(110), {F("A", {{kPitch, 9, {}}})}, false, {}, {a}, W({{kPitch, 110, 9}})},
      {"BeforeTheOriginalDoesNotHold", {}, G(110), {F("A", {{kPitch, 9, 100}})}, false, {"the original"}, {}, {}},
      {"TheSameValueAsTheLayerBelowIsNoConflict",
       {a},
       G(9),
       {F("B", {{kPitch, 9, {}}})},
       false,
       {},
       {a, L("B", {{kPitch, 9, 9}})},
       {}},
      {"CoveringALayerWithoutBeforeConflicts", {a}, G(9), {F("B", {{kPitch, 12, {}}})}, false, {"layer 1, A"}, {}, {}},
      {"APatchMadeOnTheLayerCoversIt",
       {a},
       G(9),
       {F("B", {{kPitch, 12, 9}})},
       false,
       {},
       {a, L("B", {{kPitch, 12, 9}})},
       W({{kPitch, 9, 12}})},
      {"ABeforeOfTheOriginalUnderALayerConflicts",
       {a},
       G(9),
       {F("B", {{kPitch, 12, 110}})},
       false,
       {"layer 1, A"},
       {},
       {}},
      {"ForcedTheLaterFileWinsAndRecordsWhatItCovers",
       {a},
       G(9),
       {F("B", {{kPitch, 12, {}}})},
       true,
       {"layer 1, A"},
       {a, L("B", {{kPitch, 12, 9}})},
       W({{kPitch, 9, 12}})},
      {"OntoAnOwnEditConflicts", {}, G(77), {F("A", {{kPitch, 9, {}}})}, false, {"your own edit"}, {}, {}},
      {"ForcedOverAnOwnEditDropsIt",
       {},
       G(77),
       {F("A", {{kPitch, 9, {}}})},
       true,
       {"your own edit"},
       {a},
       W({{kPitch, 77, 9}})},
      {"APatchOfTheOwnEditCoversIt",
       {},
       G(77),
       {F("A", {{kPitch, 9, 77}})},
       false,
       {},
       {L("A", {{kPitch, 9, 77}})},
       W({{kPitch, 77, 9}})},
      {"AnOwnEditAboveALayerConflicts", {a}, G(77), {F("B", {{kPitch, 12, 9}})}, false, {"your own edit"}, {}, {}},
      {"TheGameHoldingTheFilesValueIsNoConflict",
       {a},
       G(12),
       {F("B", {{kPitch, 12, {}}})},
       false,
       {},
       {a, L("B", {{kPitch, 12, 12}})},
       {}},
      {"AnOwnEditOnAnotherFieldStays",
       {},
       G(110, 50),
       {F("A", {{kPitch, 9, 110}})},
       false,
       {},
       {a},
       W({{kPitch, 110, 9}})},
      {"TwoFilesAtOnceTheSecondOnTheFirst",
       {},
       G(110),
       {F("A", {{kPitch, 9, 110}}), F("B", {{kPitch, 12, 9}})},
       false,
       {},
       {a, L("B", {{kPitch, 12, 9}})},
       W({{kPitch, 110, 12}})},
      {"TwoFilesAtOnceInConflictWriteNothing",
       {},
       G(110),
       {F("A", {{kPitch, 9, 110}}), F("B", {{kPitch, 12, {}}, {kRoll, 5, 96}})},
       false,
       {"layer 1, A"},
       {},
       {}},
      {"TheSameFileAgainDoesNothing", {a}, G(9), {F("Again", {{kPitch, 9, 110}}, "A")}, false, {}, {a}, {}},
  };
}

class StackApply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(StackApply, LayersWritesAndConflictsAreAsTheModelSays) {
  const ApplyCase& c = GetParam();
  Result<StackPlan> plan = PlanStackApply(c.layers, c.ground, c.files, c.force, "2026-12-26T00:00:00Z");
  // Conflicts come back inside a plan that is ok; an error is kept for files that cannot be
  // planned at all.
  ASSERT_TRUE(plan.ok()) << plan.error().describe();
  std::vector<std::string> sources;
  for (const Conflict& conflict : plan->conflicts) sources.push_back(conflict.source);
  EXPECT_EQ(sources, c.conflictSources);
  // A conflict without force must leave the stack as it was and write nothing, so such rows leave
  // after and writes empty and they are not compared. One conflicting field holds back the whole
  // apply: the roll of 5 in TwoFilesAtOnceInConflictWriteNothing is not written either.
  const bool applies = c.conflictSources.empty() || c.force;
  EXPECT_EQ(plan->layers, applies ? c.after : c.layers);
  EXPECT_EQ(plan->writes, applies ? c.writes : std::vector<StepWrite>());
}

INSTANTIATE_TEST_SUITE_P(Model, StackApply, ::testing::ValuesIn(ApplyCases()), test::CaseName());

// Force is on here and the apply is still refused, so this is an error and not a conflict that
// force may pass over. The message counts layers from one at the bottom, which makes B, at index
// 1, layer 2.
TEST(StackApplyTest, AFileOfALayersTitleWithOtherBytesIsRefused) {
  const std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}}), L("B", {{kRoll, 5, 96}})};
  Result<StackPlan> plan = PlanStackApply(layers, G(9, 5), std::vector{F("B", {{kRoll, 6, {}}}, "other")}, true, "");
  ASSERT_FALSE(plan.ok());
  EXPECT_NE(plan.error().reason.find("replace it with 'vellmora-craft replace 2 FILE'"), std::string::npos)
      << plan.error().reason;
}

// Applying a file again succeeds, and a note tells the user why nothing changed. The table's last
// row checks the layers and writes of that case; this test checks the words.
TEST(StackApplyTest, TheSameFileAgainSaysWhichLayerItIs) {
  const std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}})};
  Result<StackPlan> plan = PlanStackApply(layers, G(9), std::vector{F("A", {{kPitch, 9, 110}})}, false, "");
  ASSERT_TRUE(plan.ok());
  ASSERT_EQ(plan->notes.size(), 1U);
  EXPECT_NE(plan->notes[0].find("is layer 1, A already"), std::string::npos) << plan->notes[0];
}

struct RemoveCase {
  std::string what;
  std::vector<Layer> layers;
  Ground ground;
  // Counted from zero at the bottom, unlike the layer numbers in messages, which start at one.
  std::size_t index;
  // Decides what becomes of an own edit above the removed layer. With 77 over the layer's 9, the
  // edit stays without force; with it, the field goes from 77 to 110.
  bool force;
  std::vector<Layer> after;
  std::vector<StepWrite> writes;
};

std::vector<RemoveCase> RemoveCases() {
  // The three layers form a chain in pitch, each before being the value beneath it: 110, 9, 12,
  // 15. Taking one out must close the gap. Without B, C's before turns from 12 to 9, while the
  // game still shows C's 15 and needs no write. Without A, B's before becomes 110, and only roll,
  // which nothing covers, is written back to 96.
  const Layer a = L("A", {{kPitch, 9, 110}, {kRoll, 50, 96}});
  const Layer b = L("B", {{kPitch, 12, 9}});
  const Layer c = L("C", {{kPitch, 15, 12}});
  return {
      {"TheOnlyLayer", {a}, G(9, 50), 0, false, {}, W({{kPitch, 9, 110}, {kRoll, 50, 96}})},
      {"TheTopGoesBackToTheLayerBeneath", {a, b}, G(12, 50), 1, false, {a}, W({{kPitch, 12, 9}})},
      {"TheBottomUnderACoverHandsItsValueBeneathUp",
       {a, b},
       G(12, 50),
       0,
       false,
       {L("B", {{kPitch, 12, 110}})},
       W({{kRoll, 50, 96}})},
      {"TheMiddleOfThree", {a, b, c}, G(15, 50), 1, false, {a, L("C", {{kPitch, 15, 9}})}, {}},
      {"AnOwnEditAboveStays", {a}, G(77, 50), 0, false, {}, W({{kRoll, 50, 96}})},
      {"ForcedAnOwnEditAboveGoesToo", {a}, G(77, 50), 0, true, {}, W({{kPitch, 77, 110}, {kRoll, 50, 96}})},
      {"AValueTheGameHeldAlreadyWritesNothing", {L("A", {{kPitch, 110, 110}})}, G(110), 0, false, {}, {}},
  };
}

class StackRemove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(StackRemove, FieldsOnTopGoBackAndCoversTakeOverWhatWasBeneath) {
  const RemoveCase& c = GetParam();
  const StackPlan plan = PlanStackRemove(c.layers, c.ground, c.index, c.force);
  EXPECT_EQ(plan.layers, c.after);
  EXPECT_EQ(plan.writes, c.writes);
}

INSTANTIATE_TEST_SUITE_P(Model, StackRemove, ::testing::ValuesIn(RemoveCases()), test::CaseName());

// Pitch goes from 12 straight to 110, the before of the lowest layer, not to the 9 beneath B. No
// layer sets roll, so its 50 is an own edit, and the 96 it returns to can only come from the
// ground. B stays in the stack with no fields left, and A keeps the field that is not the reverted
// craft's.
TEST(StackModelTest, RevertTakesTheCraftOutOfEveryLayerAndItsOwnEditsBack) {
  const std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}, {kOther, 7, 41}}), L("B", {{kPitch, 12, 9}})};
  const StackPlan plan = PlanStackRevert(layers, G(12, 50, 7), {{"VKAA0", 1}});
  EXPECT_EQ(plan.layers, (std::vector<Layer>{L("A", {{kOther, 7, 41}}), L("B", {})}));
  EXPECT_EQ(plan.writes, W({{kPitch, 12, 110}, {kRoll, 50, 96}}));
}

TEST(StackModelTest, OwnEditsAreWhatTheLayersDoNotExplainAboveOrBesideThem) {
  const std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}})};
  const std::map<std::string, int> positions = {{"VKAA0", 1}, {"VKAB1", 2}};
  EXPECT_EQ(OwnEdits(layers, G(9), positions), std::vector<OwnEdit>());
  // The last number is what the edit stands on: the top layer's 9 for pitch, and the original 96
  // for roll, which no layer sets.
  EXPECT_EQ(OwnEdits(layers, G(77, 50), positions), (std::vector<OwnEdit>{{1, kPitch, 77, 9}, {1, kRoll, 50, 96}}));
  // Back at the original under a layer is an own edit too: the layer no longer shows.
  EXPECT_EQ(OwnEdits(layers, G(110), positions), (std::vector<OwnEdit>{{1, kPitch, 110, 9}}));
}

TEST(StackModelTest, TheModsAreOffWhereNoLayerFieldHoldsItsValueAndOneHoldsTheOriginal) {
  StackRecord record{0, "", {L("A", {{kPitch, 9, 110}, {kRoll, 50, 96}})}, std::nullopt};
  EXPECT_FALSE(ModsOff(record, G(9, 50)));   // on the game
  EXPECT_FALSE(ModsOff(record, G(9, 96)));   // one field still holds the layer's value
  EXPECT_TRUE(ModsOff(record, G(110, 96)));  // wiped
  // Roll's 7 is neither the layer's 50 nor the original 96, so the pitch back at 110 is what
  // tells.
  EXPECT_TRUE(ModsOff(record, G(110, 7)));   // wiped, then written again
  EXPECT_FALSE(ModsOff(record, G(30, 7)));   // own edits over every field, none the original
  // A recorded own edit that the game holds is no sign of a wipe.
  record.ownEdits = {{1, kPitch, 110, 9}};
  // Pitch at 110 is explained by the record and no longer counts, and roll's 7 is not the
  // original, so nothing points to a wipe. Below, roll at 96 is not explained, and that is enough.
  EXPECT_FALSE(ModsOff(record, G(110, 7)));
  EXPECT_TRUE(ModsOff(record, G(110, 96)));
}

// Pitch is covered by B, at index 1. Roll holds 5 where A set 50 and no higher layer sets it, so
// the cover is an own edit, told by an empty layer. B's own 12 shows in the game, so nothing
// covers it.
TEST(StackModelTest, CoversNameTheHigherLayerOrTheOwnEdit) {
  const std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}, {kRoll, 50, 96}}), L("B", {{kPitch, 12, 9}})};
  const std::vector<Cover> covers = CoveredFields(layers, 0, G(12, 5));
  ASSERT_EQ(covers.size(), 2U);
  EXPECT_EQ(covers[0].fieldIndex, 0U);
  EXPECT_EQ(covers[0].layer, std::optional<std::size_t>(1));
  EXPECT_EQ(covers[1].fieldIndex, 1U);
  EXPECT_EQ(covers[1].layer, std::nullopt);
  EXPECT_TRUE(CoveredFields(layers, 1, G(12, 5)).empty());
}

TEST(StackModelTest, OverlapsListEverySetterBottomToTopTheLastWinning) {
  const std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}})};
  const std::map<std::string, int> positions = {{"VKAA0", 1}};
  const std::vector<StackFile> files = {F("B", {{kPitch, 12, {}}, {kRoll, 5, {}}}), F("C", {{kOther, 3, {}}})};
  // C's field has no other setter and is not listed.
  const std::vector<Overlap> overlaps = Overlaps(layers, G(9, 50), files, positions);
  // Without a before, over a layer and over an own edit: conflicts, as apply judges them.
  EXPECT_EQ(overlaps, (std::vector<Overlap>{{1, kPitch, {{"layer 1, A", 9}, {"B", 12}}, true},
                                            {1, kRoll, {{"your own edit", 50}, {"B", 5}}, true}}));
  EXPECT_TRUE(Overlaps(layers, G(9), std::vector{F("C", {{kOther, 3, {}}})}, positions).empty());
  // A patch made on A, and a file of A's value: overlaps.
  for (const Wanted& field : {Wanted{kPitch, 12, 9}, Wanted{kPitch, 9, {}}}) {
    // Both fields are set twice and so are listed, but neither conflicts: the first has a before
    // of 9, which the game holds, and the second wants that same 9.
    const std::vector<Overlap> patch = Overlaps(layers, G(9), std::vector{F("P", {field})}, positions);
    ASSERT_EQ(patch.size(), 1U);
    EXPECT_FALSE(patch[0].conflict);
  }
}

}  // namespace
}  // namespace vellmora::mods
