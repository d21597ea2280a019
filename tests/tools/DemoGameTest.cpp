/*
 * Builds the demo game in memory and on disk and checks that the two agree, that its values are
 * large and varied enough, and that writing it leaves an earlier game file alone. BuildDemoGame()
 * gives the expected crafts, while WriteDemoGame() fills a temporary folder that LoadCatalogue()
 * and GameFile then read back. A craft is followed from its position to its key, from the key to
 * an offset, and from there to its values.
 */
#include "tools/DemoGame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

TEST(DemoGame, EveryCraftIsFoundWhereItWasPlacedWithItsValues) {
  test::TempDir dir;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir.path()).ok());
  auto catalogue = LoadCatalogue(OsFileSystem(), CataloguePath(dir.path()));
  ASSERT_TRUE(catalogue.ok());
  ASSERT_FALSE(catalogue->readError);
  auto game = GameFile::open(OsFileSystem(), GameFilePath(dir.path()));
  ASSERT_TRUE(game.ok());

  const DemoGame& demo = BuildDemoGame();
  ASSERT_EQ(demo.crafts.size(), 63u);
  for (const DemoCraft& craft : demo.crafts) {
    ASSERT_FALSE(isNonCraft(craft.position));
    const std::string& key = catalogue->catalogue.key(craft.position);
    ASSERT_FALSE(key.empty());
    auto found = game->search(key);
    ASSERT_TRUE(found.ok());
    // The key must lead to the placed offset before the block is read, or equal values could come
    // from another craft's block.
    ASSERT_EQ(*found, craft.offset) << catalogue->catalogue.name(craft.position);
    auto held = game->read(craft.offset);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(held->raw, craft.raw);
  }
  for (int position : NonCraftPositions) EXPECT_FALSE(catalogue->catalogue.name(position).empty());
}

TEST(DemoGame, IsLargeEnoughAndVaried) {
  const DemoGame& demo = BuildDemoGame();
  EXPECT_GT(demo.gameFile.size(), std::size_t{SearchWindowEnd} + kBlockSize);
  int hyperdriveOff = 0, shieldOff = 0, hullNotRound = 0, speedNotRound = 0, powerOver999 = 0;
  for (const auto& craft : demo.crafts) {
    hyperdriveOff += craft.raw.get(Field::Hyperdrive) == 0;
    shieldOff += craft.raw.get(Field::ShieldEquipped) == 0;
    // A HullRating shows one unit per 105 raw, so raw 210 counts as round and 211 as not round.
    hullNotRound += craft.raw.get(Field::HullRating) % 105 != 0;
    // Four units shown take 9 raw: 108 * 4 % 9 is 0, while 109 * 4 % 9 is 4.
    speedNotRound += craft.raw.get(Field::SpeedRating) * 4 % 9 != 0;
    powerOver999 += craft.raw.get(Field::Power) > 999;
  }
  EXPECT_GT(hyperdriveOff, 0);
  EXPECT_GT(shieldOff, 0);
  EXPECT_GT(hullNotRound, 0);
  EXPECT_GT(speedNotRound, 0);
  EXPECT_GT(powerOver999, 0);
}

// A field that no demo craft sets shows nothing a user or a test could see.
TEST(DemoGame, GivesEveryFieldAValue) {
  const DemoGame& demo = BuildDemoGame();
  for (const FieldInfo& info : kFields) {
    const bool set = std::any_of(demo.crafts.begin(), demo.crafts.end(),
                                 [&](const DemoCraft& craft) { return craft.raw.get(info.field) != 0; });
    EXPECT_TRUE(set) << info.name << " is 0 in every demo craft";
  }
}

TEST(DemoGame, NeverReplacesExistingFiles) {
  test::TempDir dir;
  const Bytes game = {'r', 'e', 'a', 'l'};
  test::WriteFileBytes(GameFilePath(dir.path()), game);
  auto written = WriteDemoGame(OsFileSystem(), dir.path());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind, ErrorKind::NameTaken);
  EXPECT_EQ(written.error().file, DisplayPath(GameFilePath(dir.path())));
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(dir.path())), game);
}

}  // namespace
}  // namespace vellmora
