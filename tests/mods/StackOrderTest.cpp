// The layers rearranged over literal values: move to each height, disable and
// enable at each height, with own edits above and a layer made over an own
// edit beneath; what lies beneath each layer after, the writes, and the own
// edits a forced remove drops. Three craft fields tell every case apart.
#include "mods/StackArrange.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/mods/StackValues.h"
#include "tests/support/TestFiles.h"

namespace vellmora::mods {
namespace {

using namespace test_values;  // NOLINT(google-build-using-namespace): the shared values by name

enum class Step { Move, Disable, Enable };

// One rearrangement and its expected outcome. Layers are listed from the bottom up, so index 0
// lies directly on the original, and the ground holds what the game file shows before the step.
struct OrderCase {
  std::string what;
  std::vector<Layer> layers;
  Ground ground;
  Step step;
  std::size_t index;
  std::size_t to;  // Move only
  // Compared as whole layers, so the value recorded beneath each field counts as much as the order
  // and the enabled flag.
  std::vector<Layer> after;
  // Each write gives the field, the value the game shows now and the one it gets. The list is
  // empty when the rearranged stack leaves the shown values as they are.
  std::vector<StepWrite> writes;
};

std::vector<OrderCase> OrderCases() {
  // A under B under C on Pitch; A alone on Roll, C alone on the other craft.
  const Layer a = L("A", {{kPitch, 9, 110}, {kRoll, 50, 96}});
  // A field reads key, value, value beneath: B sets Pitch to 12 over the 9 that A put there, and A
  // in turn lies over the original 110.
  const Layer b = L("B", {{kPitch, 12, 9}});
  const Layer c = L("C", {{kPitch, 15, 12}, {kOther, 7, 41}});
  const Layer offB = L("B", {{kPitch, 12, 9}}, false);
  // In the first row the order A, B, C becomes B, C, A. B now lies on the original 110, C still on
  // B's 12, and A on C's 15, so the game goes from 15 to A's 9. A ground of 77 is a value that no
  // layer sets, hence an own edit: it stays on top, and Pitch gets no write.
  return {
      {"MoveTheBottomToTheTop",
       {a, b, c},
       G(15, 50, 7),
       Step::Move,
       0,
       2,
       {L("B", {{kPitch, 12, 110}}), c, L("A", {{kPitch, 9, 15}, {kRoll, 50, 96}})},
       W({{kPitch, 15, 9}})},
      {"MoveTheTopToTheBottom",
       {a, b, c},
       G(15, 50, 7),
       Step::Move,
       2,
       0,
       {L("C", {{kPitch, 15, 110}, {kOther, 7, 41}}), L("A", {{kPitch, 9, 15}, {kRoll, 50, 96}}), b},
       W({{kPitch, 15, 12}})},
      {"MoveTheMiddleUp",
       {a, b, c},
       G(15, 50, 7),
       Step::Move,
       1,
       2,
       {a, L("C", {{kPitch, 15, 9}, {kOther, 7, 41}}), L("B", {{kPitch, 12, 15}})},
       W({{kPitch, 15, 12}})},
      {"MoveToItsOwnHeightChangesNothing", {a, b}, G(12, 50), Step::Move, 1, 1, {a, b}, {}},
      {"MoveUnderAnOwnEditLeavesTheEditOnTop",
       {a, b},
       G(77, 50),
       Step::Move,
       1,
       0,
       {L("B", {{kPitch, 12, 110}}), L("A", {{kPitch, 9, 12}, {kRoll, 50, 96}})},
       {}},
      {"MoveOfLayersOnOtherFieldsWritesNothing",
       {a, L("D", {{kOther, 3, 41}})},
       G(9, 50, 3),
       Step::Move,
       1,
       0,
       {L("D", {{kOther, 3, 41}}), a},
       {}},
      {"DisableTheTopShowsTheLayerBeneath", {a, b}, G(12, 50), Step::Disable, 1, 0, {a, offB}, W({{kPitch, 12, 9}})},
      {"DisableTheBottomUnderACover",
       {a, b},
       G(12, 50),
       Step::Disable,
       0,
       0,
       {L("A", {{kPitch, 9, 110}, {kRoll, 50, 96}}, false), L("B", {{kPitch, 12, 110}})},
       W({{kRoll, 50, 96}})},
      {"DisableUnderAnOwnEditKeepsTheEdit",
       {a},
       G(77, 50),
       Step::Disable,
       0,
       0,
       {L("A", {{kPitch, 9, 110}, {kRoll, 50, 96}}, false)},
       W({{kRoll, 50, 96}})},
      {"DisableALayerMadeOverAnOwnEditGivesTheEditBack",
       {L("A", {{kPitch, 9, 77}})},
       G(9),
       Step::Disable,
       0,
       0,
       {L("A", {{kPitch, 9, 77}}, false)},
       W({{kPitch, 9, 77}})},
      {"EnableTheTopPutsItBack", {a, offB}, G(9, 50), Step::Enable, 1, 0, {a, b}, W({{kPitch, 9, 12}})},
      {"EnableAMiddleLayerUnderAHigherOne",
       {a, offB, L("C", {{kPitch, 15, 9}})},
       G(15, 50),
       Step::Enable,
       1,
       0,
       {a, b, L("C", {{kPitch, 15, 12}})},
       {}},
      {"EnableUnderAnOwnEditKeepsTheEdit", {a, offB}, G(77, 50), Step::Enable, 1, 0, {a, b}, {}},
      {"EnableAnEnabledLayerChangesNothing", {a, b}, G(12, 50), Step::Enable, 0, 0, {a, b}, {}},
  };
}

class StackOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StackOrder, TheTopEnabledLayerDecidesAndOwnEditsStayOnTop) {
  const OrderCase& c = GetParam();
  // Disable and Enable share one planner and differ only in the flag passed; `to` is used for
  // moves alone.
  const StackPlan plan = c.step == Step::Move ? PlanStackMove(c.layers, c.ground, c.index, c.to)
                                              : PlanStackEnable(c.layers, c.ground, c.index, c.step == Step::Enable);
  EXPECT_EQ(plan.layers, c.after);
  EXPECT_EQ(plan.writes, c.writes);
  EXPECT_TRUE(plan.conflicts.empty());
  // Moving it back (or flipping it back) gives the first stack again.
  const Ground after = GroundAfter(c.ground, plan.writes);
  // A move is undone by swapping its two heights, a flip by restoring the flag the layer had at
  // first. In the first row, moving A from 2 back to 0 takes Pitch from 9 to 15 again and must
  // also restore every value beneath.
  const StackPlan back = c.step == Step::Move ? PlanStackMove(plan.layers, after, c.to, c.index)
                                              : PlanStackEnable(plan.layers, after, c.index, c.layers[c.index].enabled);
  EXPECT_EQ(back.layers, c.layers);
  EXPECT_EQ(GroundAfter(after, back.writes), c.ground);
}

INSTANTIATE_TEST_SUITE_P(Model, StackOrder, ::testing::ValuesIn(OrderCases()), test::CaseName());

struct ReplaceCase {
  std::string what;
  std::vector<Layer> layers;
  Ground ground;
  std::size_t index;
  StackFile file;
  bool force;
  // Names the layers the new file disagrees with, counted from 1 at the bottom, so the layer at
  // index 0 is "layer 1". A row with conflicts and no force leaves `after` and `writes` empty, and
  // the test does not use them.
  std::vector<std::string> conflictSources;
  std::vector<Layer> after;  // where it is carried out
  std::vector<StepWrite> writes;
};

std::vector<ReplaceCase> ReplaceCases() {
  const Layer a = L("A", {{kPitch, 9, 110}, {kRoll, 50, 96}});
  const Layer b = L("B", {{kPitch, 12, 9}});
  // B2 was made over a 9, which is what A holds beneath its height, so it replaces B without a
  // conflict.
  const StackFile b2 = F("B2", {{kPitch, 14, 9}});
  // A new version is compared with the value beneath its height, not with the one the game shows.
  // A B2 made over 110 conflicts because A holds 9 there; forced, it goes in with 9 recorded
  // beneath it. Under C, the new 14 becomes C's value beneath in place of 12, and nothing is
  // written since C's 15 still shows.
  return {
      {"TheTop", {a, b}, G(12, 50), 1, b2, false, {}, {a, L("B2", {{kPitch, 14, 9}})}, W({{kPitch, 12, 14}})},
      {"TheBottomUnderACover",
       {a, b},
       G(12, 50),
       0,
       F("A2", {{kPitch, 8, 110}, {kRoll, 60, 96}}),
       false,
       {},
       {L("A2", {{kPitch, 8, 110}, {kRoll, 60, 96}}), L("B", {{kPitch, 12, 8}})},
       W({{kRoll, 50, 60}})},
      {"ABeforeOfTheOriginalUnderALayerConflicts",
       {a, b},
       G(12, 50),
       1,
       F("B2", {{kPitch, 14, 110}}),
       false,
       {"layer 1, A"},
       {},
       {}},
      {"ForcedItWinsAtItsHeight",
       {a, b},
       G(12, 50),
       1,
       F("B2", {{kPitch, 14, 110}}),
       true,
       {"layer 1, A"},
       {a, L("B2", {{kPitch, 14, 9}})},
       W({{kPitch, 12, 14}})},
      {"WithoutBeforeOverALayerBelowConflicts",
       {a, b},
       G(12, 50),
       1,
       F("B2", {{kPitch, 14, {}}}),
       false,
       {"layer 1, A"},
       {},
       {}},
      {"AnOwnEditAboveStaysAndAFieldLeftOutGoesBack",
       {a},
       G(77, 50),
       0,
       F("A2", {{kPitch, 8, 110}}),
       false,
       {},
       {L("A2", {{kPitch, 8, 110}})},
       W({{kRoll, 50, 96}})},
      {"ADisabledLayerStaysDisabledAndWritesNothing",
       {a, L("B", {{kPitch, 12, 9}}, false)},
       G(9, 50),
       1,
       b2,
       false,
       {},
       {a, L("B2", {{kPitch, 14, 9}}, false)},
       {}},
      {"UnderAHigherLayerItCoversWhatItNowHolds",
       {a, b, L("C", {{kPitch, 15, 12}})},
       G(15, 50),
       1,
       b2,
       false,
       {},
       {a, L("B2", {{kPitch, 14, 9}}), L("C", {{kPitch, 15, 14}})},
       {}},
  };
}

class StackReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StackReplace, TheNewVersionIsJudgedAgainstWhatLiesBeneathItsHeight) {
  const ReplaceCase& c = GetParam();
  Result<StackPlan> plan = PlanStackReplace(c.layers, c.ground, c.index, c.file, c.force, "2026-12-26T00:00:00Z");
  ASSERT_TRUE(plan.ok()) << plan.error().describe();
  std::vector<std::string> sources;
  for (const Conflict& conflict : plan->conflicts) sources.push_back(conflict.source);
  EXPECT_EQ(sources, c.conflictSources);
  // A conflict is no error: the plan comes back ok, but without force it keeps the old layers and
  // writes nothing. With force the conflicts are still listed and the change is carried out.
  const bool carried = c.conflictSources.empty() || c.force;
  EXPECT_EQ(plan->layers, carried ? c.after : c.layers);
  EXPECT_EQ(plan->writes, carried ? c.writes : std::vector<StepWrite>());
}

INSTANTIATE_TEST_SUITE_P(Model, StackReplace, ::testing::ValuesIn(ReplaceCases()), test::CaseName());

TEST(StackReplaceTest, TheLayerKeepsItsIdAndTheSameFileOrAnotherLayersIsNoNewVersion) {
  std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}}), L("B", {{kRoll, 5, 96}})};
  // An id unlike the layer's place in the stack shows that the new version takes over the old id
  // and is not given one by position.
  layers[0].id = 7;
  Result<StackPlan> plan = PlanStackReplace(layers, G(9, 5), 0, F("A2", {{kPitch, 8, 110}}), false, "");
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan->layers[0].id, 7);
  // Offering the file that already is this layer succeeds with the stack unchanged and one note
  // that says so.
  Result<StackPlan> same = PlanStackReplace(layers, G(9, 5), 0, F("A", {{kPitch, 9, 110}}), false, "");
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(same->layers, layers);
  ASSERT_EQ(same->notes.size(), 1U);
  EXPECT_NE(same->notes[0].find("is layer 1 already"), std::string::npos) << same->notes[0];
  // A file that is another layer already is refused even with force, since it would then be in the
  // stack twice.
  Result<StackPlan> other = PlanStackReplace(layers, G(9, 5), 0, F("B", {{kRoll, 5, 96}}), true, "");
  ASSERT_FALSE(other.ok());
  EXPECT_NE(other.error().reason.find("is layer 2 already"), std::string::npos) << other.error().reason;
}

TEST(StackOrderTest, ADisabledLayerShowsNothingAndIsNoSetter) {
  const std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}}), L("B", {{kPitch, 12, 9}, {kRoll, 5, 96}}, false)};
  // B lies higher but is disabled, so its 12 does not replace A's 9, and Roll is absent from the
  // result because B alone sets it.
  EXPECT_EQ(StackResult(layers), (std::map<FieldKey, int>{{kPitch, 9}}));
  EXPECT_EQ(TopLayer(layers, kPitch), std::optional<std::size_t>(0));
  // With no enabled layer on Roll, the value to expect in the game is the original 96 passed in,
  // not B's 5.
  EXPECT_EQ(Explained(layers, kRoll, 96), 96);
  const std::map<std::string, int> positions = {{"VKAA0", 1}};
  // The game's 9 is what A explains. If the disabled B counted, 12 would be expected and the 9
  // would be taken for an own edit.
  EXPECT_TRUE(OwnEdits(layers, G(9), positions).empty());
  EXPECT_TRUE(CoveredFields(layers, 1, G(9)).empty());
  EXPECT_TRUE(Overlaps(layers, G(9), {}, positions).empty());
  // Its file is still in the stack.
  EXPECT_EQ(LayerOfFile(layers, "B"), std::optional<std::size_t>(1));
}

TEST(StackOrderTest, RemovingADisabledLayerWritesNothing) {
  const std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}}), L("B", {{kPitch, 12, 9}}, false)};
  // The game shows A's 9 before and after, and A keeps the 110 beneath it, so taking B out changes
  // only the record.
  const StackPlan plan = PlanStackRemove(layers, G(9), 1);
  EXPECT_EQ(plan.layers, (std::vector<Layer>{L("A", {{kPitch, 9, 110}})}));
  EXPECT_TRUE(plan.writes.empty());
}

TEST(StackOrderTest, AForcedRemoveDropsTheOwnEditsOnItsFieldsAndSaysWhich) {
  const std::vector<Layer> layers = {L("A", {{kPitch, 9, 110}, {kRoll, 50, 96}})};
  // Pitch 77 is an own edit over A's 9, Roll 50 is just what A set, and 3 is an own edit on the
  // other craft, which no layer touches. That makes two own edits, with Pitch first.
  const Ground ground = G(77, 50, 3);
  const std::vector<OwnEdit> edits = OwnEdits(layers, ground, {{"VKAA0", 1}, {"VKAB1", 2}});
  ASSERT_EQ(edits.size(), 2U);
  // Without force the remove leaves the 77 in place, so no own edit is lost.
  const StackPlan kept = PlanStackRemove(layers, ground, 0, false);
  EXPECT_TRUE(DroppedEdits(edits, kept.layers, ground, kept.writes).empty());
  const StackPlan forced = PlanStackRemove(layers, ground, 0, true);
  // Forced, Pitch goes back too and the 77 is reported as dropped. The edit on the other craft is
  // no field of the removed layer, so it stays and is not named.
  EXPECT_EQ(DroppedEdits(edits, forced.layers, ground, forced.writes), (std::vector<OwnEdit>{edits[0]}));
}

}  // namespace
}  // namespace vellmora::mods
