// The demo's values as the guide and the tests know them: the fourteen fields
// the demo began with keep them whatever field is added to the table, and the
// guide's example mod applies to the demo as it stands.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ios>
#include <string_view>

#include "craft/GameFile.h"
#include "tests/tools/CliFixture.h"

namespace vellmora {
namespace {

// The fourteen fields by name, since a field added before one of them moves
// its enumerator but not its values.
constexpr std::array<std::string_view, 14> kFirstFields = {
    "Hyperdrive",        "ShieldEquipped", "ShieldRating", "HullRating", "Power",  "SpeedRating",
    "Acceleration",      "Pitch",          "Roll",         "Laser1",     "Laser2", "MissileCapacity",
    "MissileMultiplier", "Countermeasure"};

// FNV-1a over every demo craft's values of those fields, position by position.
std::uint64_t DigestOfFirstFields() {
  std::uint64_t digest = 14695981039346656037u;
  const auto mix = [&digest](long long value) {
    for (int i = 0; i < 4; ++i)
      digest = (digest ^ ((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF)) * 1099511628211u;
  };
  for (const DemoCraft& craft : BuildDemoGame().crafts) {
    mix(craft.position);
    for (const std::string_view name : kFirstFields) mix(craft.raw.get(*FieldByName(name)));
  }
  return digest;
}

TEST(DemoValues, TheFirstFourteenFieldsKeepTheirValues) {
  for (const std::string_view name : kFirstFields) ASSERT_TRUE(FieldByName(name)) << name;
  // Two that the guide's example names, then all of them at once.
  const DemoCraft& second = BuildDemoGame().crafts.at(1);
  EXPECT_EQ(second.position, 2);
  EXPECT_EQ(second.raw.get(Field::Roll), 103);
  EXPECT_EQ(BuildDemoGame().crafts.at(0).raw.get(Field::Pitch), 110);
  EXPECT_EQ(DigestOfFirstFields(), 0xF020BEAF91DD0F40u) << std::hex << DigestOfFirstFields();
}

// The JSON of the guide's section "## Example", as a reader copies it.
std::string GuideExample() {
  const std::string guide = test::ReadText(VELLMORA_MOD_GUIDE);
  const std::size_t section = guide.find("## Example");
  const std::size_t open = guide.find("```json\n", section);
  const std::size_t close = guide.find("```", open + 8);
  if (section == std::string::npos || open == std::string::npos || close == std::string::npos) return {};
  return guide.substr(open + 8, close - open - 8);
}

TEST_F(CliTest, TheGuidesExampleModAppliesToTheDemo) {
  const std::string example = GuideExample();
  ASSERT_FALSE(example.empty()) << "docs/mod-files.md has no ```json block under ## Example";
  const fs::path mod = scratch_.path() / "example.json";
  test::WriteFileBytes(mod, Bytes(example.begin(), example.end()));
  const Outcome applied = Run({"apply", Utf8(mod)});
  EXPECT_EQ(applied.exitCode, 0) << applied.out << applied.err;
  EXPECT_EQ(applied.err, "");
  auto game = GameFile::open(OsFileSystem(), gameFile());
  ASSERT_TRUE(game.ok());
  const auto held = [&](std::size_t index) { return game->read(DemoAt(index).offset).value().raw; };
  EXPECT_EQ(held(0).get(Field::ShieldRating), 150);
  EXPECT_EQ(held(0).get(Field::Pitch), 9);
  EXPECT_EQ(held(1).get(Field::Roll), 4);
}

}  // namespace
}  // namespace vellmora
