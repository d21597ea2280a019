// What an apply plan refuses, by the kind the refusal carries: a craft this
// game does not have is refused inside the plan as CraftNotFound, a mod file
// that does not fit this game as ModDoesNotFit; neither writes anything.

#include "mods/ModPlan.h"

#include <gtest/gtest.h>

#include <functional>

#include "craft/Catalogue.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora::mods {
namespace {

using test::PrintTo;

const DemoCraft& FirstCraft() { return BuildDemoGame().crafts.front(); }
const DemoCraft& SecondCraft() { return BuildDemoGame().crafts.at(1); }

ModCraft AsMod(const DemoCraft& craft, Field field, int raw) {
  return {
      craft.position, "", BuildDemoGame().catalogue.key(craft.position), std::nullopt, {{field, raw, std::nullopt}}};
}

struct RefusalCase {
  const char* what;
  std::function<ModCraft()> craft;
  std::function<void(Bytes& game)> change;  // what the game file holds differently from the demo
  ErrorKind kind;
  std::string told;
};

std::vector<RefusalCase> RefusalCases() {
  return {
      {"KeyDiffersFromTheCatalogue",
       [] {
         ModCraft craft = AsMod(FirstCraft(), Field::Laser1, 3);
         craft.key = "OTHERKEY";
         return craft;
       },
       {},
       ErrorKind::ModDoesNotFit,
       "the mod file's key 'OTHERKEY' differs from the catalogue's"},
      {"ValueOutOfTheRangeSetAccepts",
       [] { return AsMod(FirstCraft(), Field::SpeedRating, 30000); },
       {},
       ErrorKind::ModDoesNotFit,
       "(nothing written)"},
      {"CraftNotInThisGame", [] { return AsMod(FirstCraft(), Field::Laser1, 3); },
       [](Bytes& game) {
         const std::string& key = BuildDemoGame().catalogue.key(FirstCraft().position);
         std::fill_n(game.begin() + FirstCraft().offset, key.size(), 0);
       },
       ErrorKind::CraftNotFound, "is not in the search window"},
  };
}

class ApplyRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ApplyRefusal, IsOfTheKindTheUserActsOnAndInsideThePlan) {
  const RefusalCase& c = GetParam();
  test::TempDir dir;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir.path()).ok());
  Bytes bytes = BuildDemoGame().gameFile;
  if (c.change) c.change(bytes);
  test::WriteFileBytes(GameFilePath(dir.path()), bytes);
  auto loaded = LoadCatalogue(OsFileSystem(), CataloguePath(dir.path()));
  ASSERT_TRUE(loaded.ok()) << loaded.error().describe();
  auto game = GameFile::open(OsFileSystem(), GameFilePath(dir.path()));
  ASSERT_TRUE(game.ok()) << game.error().describe();
  // A craft that fits comes first: the refusal is the plan's, not the read's.
  const ModFile mod{"", {AsMod(SecondCraft(), Field::Laser1, 3), c.craft()}, {}};
  auto plan = PlanApply({CataloguePath(dir.path()), loaded->catalogue, *game}, mod, "mod.json");
  ASSERT_TRUE(plan.ok()) << plan.error().describe();
  ASSERT_TRUE(plan->refused.has_value());
  EXPECT_EQ(plan->refused->kind, c.kind) << plan->refused->describe();
  EXPECT_NE(plan->refused->reason.find(c.told), std::string::npos) << plan->refused->reason;
  EXPECT_FALSE(AcceptedChanges(*plan, true, GameFilePath(dir.path()), false).ok());
  ASSERT_TRUE(game->close().ok());
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(GameFilePath(dir.path())), bytes));
}

INSTANTIATE_TEST_SUITE_P(Rows, ApplyRefusal, ::testing::ValuesIn(RefusalCases()), test::CaseName{});

}  // namespace
}  // namespace vellmora::mods
