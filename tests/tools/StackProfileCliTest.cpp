// Runs the built vellmora-craft's profile save, use, list and delete over a
// demo game folder: an arrangement saved and used again, a layer applied
// since kept above, a profile naming a removed layer refused, names with path
// or control characters or 10,000 of them refused before anything is read,
// and restore taking the profiles with the layers (its dry run listing them).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/StackCliFixture.h"

namespace vellmora {
namespace {

using namespace stack_cli;
using nlohmann::json;

// Saves two arrangements of the same three layers and switches between them, comparing the game's
// whole bytes each time, so both the order of the layers and their enabled flags must come back
// for it to pass.
TEST_F(StackCliTest, AProfileSavedIsUsedAgainAfterMovesAndDisables) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  const Bytes three = test::ReadFileBytes(Game());
  ASSERT_EQ(Run({"profile", "save", "Campaign"}).exitCode, 0);
  ASSERT_EQ(Run({"move", "1", "3"}).exitCode, 0);
  // Numbers are heights at the time of the call: moving layer 1 to 3 shifts the old 2 and 3 down
  // to 1 and 2, so this 2 is the Other layer and not Patch.
  ASSERT_EQ(Run({"disable", "2"}).exitCode, 0);
  ASSERT_EQ(Run({"profile", "save", "Online"}).exitCode, 0);
  const Bytes online = test::ReadFileBytes(Game());
  // If both arrangements gave the same bytes, the comparisons below would pass even when profile
  // use did nothing.
  ASSERT_NE(online, three);

  // Run while the game still holds Online, so the plan has changes to list; the bytes must stay
  // Online's until the real use.
  const Outcome dry = Run({"profile", "use", "Campaign", "--dry-run", "--json"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(test::ReadFileBytes(Game()), online);
  EXPECT_FALSE(json::parse(dry.out).at("changes").empty());
  ASSERT_EQ(Run({"profile", "use", "Campaign"}).exitCode, 0);
  EXPECT_EQ(test::ReadFileBytes(Game()), three);
  ASSERT_EQ(Run({"profile", "use", "Online"}).exitCode, 0);
  EXPECT_EQ(test::ReadFileBytes(Game()), online);

  const Outcome listed = Run({"profile", "list", "--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const json profiles = json::parse(listed.out).at("profiles");
  ASSERT_EQ(profiles.size(), 2U);
  // Campaign comes before Online both by time of saving and by name, so index 1 fits either order
  // of listing.
  EXPECT_EQ(profiles[1]["name"], "Online");
  // Bottom to top after the move: Patch, Other (disabled), Fighters.
  EXPECT_EQ(profiles[1]["layers"][0]["title"], "Patch");
  EXPECT_EQ(profiles[1]["layers"][1]["enabled"], false);
  EXPECT_EQ(profiles[1]["layers"][2]["title"], "Fighters");
  ASSERT_EQ(Run({"profile", "delete", "Online"}).exitCode, 0);
  EXPECT_EQ(json::parse(Run({"profile", "list", "--json"}).out).at("profiles").size(), 1U);
}

TEST_F(StackCliTest, AProfileNamingARemovedLayerIsRefusedAndOneAppliedSinceStaysAbove) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  ASSERT_EQ(Run({"profile", "save", "Three"}).exitCode, 0);
  ASSERT_EQ(Run({"apply", Mod("later.json", "Later", {{3, Field::Roll, 4}})}).exitCode, 0);
  // Puts Later at the bottom, so that using Three has to lift it from height 1 to 4, above the
  // layers the profile names.
  ASSERT_EQ(Run({"move", "4", "1"}).exitCode, 0);
  ASSERT_EQ(Run({"profile", "use", "Three"}).exitCode, 0);
  std::vector<std::string> order;
  const json mods = Mods();
  for (const json& layer : mods.at("layers")) order.push_back(layer.at("file"));
  EXPECT_EQ(order, (std::vector<std::string>{"fighters.json", "patch.json", "other.json", "later.json"}));

  // Height 2 is Patch again after the use, and its id is 2 as well; the refusal below speaks of
  // the id, which stays with a layer when it moves.
  ASSERT_EQ(Run({"remove", "2"}).exitCode, 0);
  const auto before = test::SnapshotFolder(folder_.path());
  const Outcome refused = Run({"profile", "use", "Three"});
  // Status 1 is for a well-formed command that the stack can't satisfy; the malformed ones further
  // down expect 2.
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("the profile 'Three' names a layer (id 2) that is no longer in the stack"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
}

// Has no exit status of its own, since the test expects 2 for every case.
struct BadProfile {
  std::string what;
  std::vector<std::string> args;
  std::string says;
};

class StackProfileRefused : public StackCliTest, public ::testing::WithParamInterface<BadProfile> {};

// Each case starts from a stack of three layers, so a command that wrongly went ahead would have
// something to change in the folder.
TEST_P(StackProfileRefused, BeforeAnythingIsReadOrWritten) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  const auto before = test::SnapshotFolder(folder_.path());
  const Outcome refused = Run(GetParam().args);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find(GetParam().says), std::string::npos) << refused.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
}

// No profile is saved in these cases, so the use and delete rows must be refused for the name
// itself, not because no such profile is found.
INSTANTIATE_TEST_SUITE_P(
    Tool, StackProfileRefused,
    ::testing::Values(
        BadProfile{"PathCharacters", {"profile", "save", "../up"}, "holds a path character"},
        BadProfile{"Backslash", {"profile", "save", "a\\b"}, "holds a path character"},
        BadProfile{"ControlCharacter", {"profile", "save", "bell\a"}, "holds a control or invisible"},
        BadProfile{"TenThousandCharacters", {"profile", "use", std::string(10000, 'x')}, "is longer than 64 bytes"},
        BadProfile{"Empty", {"profile", "delete", ""}, "is empty"},
        BadProfile{"NoSuchAction", {"profile", "rename", "x"}, "profile expects save, use, list or delete"},
        BadProfile{"ListTakesNoName", {"profile", "list", "x"}, "profile list takes no NAME"},
        BadProfile{"DryRunOfASave", {"profile", "save", "x", "--dry-run"}, "--dry-run goes with profile use"}),
    test::CaseName());

TEST_F(StackCliTest, RestoreTakesTheProfilesWithTheLayersAndItsDryRunListsThem) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  ASSERT_EQ(Run({"profile", "save", "Campaign"}).exitCode, 0);
  // Adds the one own edit that the dry run counts beside the three layers and the profile.
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(3).position), "Pitch=21"}).exitCode, 0);
  const auto before = test::SnapshotFolder(folder_.path());
  const Outcome dry = Run({"restore", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
  EXPECT_NE(dry.out.find("3 layers, 1 own edit, 1 profile would go"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("layer 2 (Patch)"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("profile Campaign"), std::string::npos) << dry.out;
  ASSERT_EQ(Run({"restore"}).exitCode, 0);
  // The record outlives the restore: at() throws on a missing key, so all three lists must still
  // be there, but empty.
  const json record = json::parse(test::ReadText(Record()));
  EXPECT_TRUE(record.at("profiles").empty());
  EXPECT_TRUE(record.at("layers").empty());
  EXPECT_TRUE(record.at("ownEdits").empty());
}

}  // namespace
}  // namespace vellmora
