// Runs the built vellmora-craft over a demo game whose file a store's "verify
// files" put back to the original under a stack of mods, with writes made
// after it: mods and reapply agree that the recorded mods are off, apply of
// another file is refused, set warns, and reapply puts back the layers and
// the recorded own edits while keeping what was written since.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/StackCliFixture.h"

namespace vellmora {
namespace {

using namespace stack_cli;
using nlohmann::json;

class StackWipeCliTest : public StackCliTest {
 protected:
  // Three layers, an own edit made through the tool (kept in the record by the next step), then the wipe.
  void ApplyThenWipe() {
    ASSERT_NO_FATAL_FAILURE(ApplyThree());
    ASSERT_EQ(Run({"set", std::to_string(DemoAt(2).position), "Roll=33"}).exitCode, 0);
    ASSERT_EQ(Run({"disable", "other.json"}).exitCode, 0);
    ASSERT_EQ(Run({"enable", "other.json"}).exitCode, 0);
    fs::remove(Game());
    test::WriteFileBytes(Game(), BuildDemoGame().gameFile);
  }
};

TEST_F(StackWipeCliTest, AfterAWipeAndASetReapplyPutsBackTheLayersAndOwnEditsAndKeepsTheSet) {
  ASSERT_NO_FATAL_FAILURE(ApplyThenWipe());
  const Outcome set = Run({"set", std::to_string(DemoAt(3).position), "Pitch=21"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.err.find("warning: the recorded mods are off"), std::string::npos) << set.err;
  EXPECT_NE(set.err.find("'vellmora-craft reapply' puts them back"), std::string::npos) << set.err;

  // mods says so, and lists as own edits the recorded one and the set, not the originals under the layers.
  const Outcome listed = Run({"mods", "--json"});
  ASSERT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.err.find("the recorded mods are off"), std::string::npos) << listed.err;
  std::vector<int> edited;
  const json mods = json::parse(listed.out);
  for (const json& edit : mods.at("ownEdits")) edited.push_back(edit["position"]);
  EXPECT_EQ(edited, (std::vector<int>{DemoAt(2).position, DemoAt(3).position}));

  const auto before = test::SnapshotFolder(folder_.path());
  const Outcome other = Run({"apply", Mod("new.json", "New", {{4, Field::Roll, 5}})});
  EXPECT_EQ(other.exitCode, 3);
  EXPECT_NE(other.err.find("the recorded mods are off"), std::string::npos) << other.err;
  EXPECT_NE(other.err.find("'vellmora-craft reapply'"), std::string::npos) << other.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);

  const Outcome dry = Run({"reapply", "--dry-run", "--json"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_TRUE(json::parse(dry.out).at("wiped").get<bool>());
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
  const Outcome reapplied = Run({"reapply"});
  ASSERT_EQ(reapplied.exitCode, 0) << reapplied.err;
  EXPECT_EQ(Held(0, Field::Pitch), 12);
  EXPECT_EQ(Held(0, Field::Roll), 50);
  EXPECT_EQ(Held(1, Field::Pitch), 7);
  EXPECT_EQ(Held(2, Field::Roll), 33);
  EXPECT_EQ(Held(3, Field::Pitch), 21);
  // The backup is still the original, and a second reapply has nothing to do.
  EXPECT_EQ(test::ReadFileBytes(BackupPath(Game())), BuildDemoGame().gameFile);
  const Outcome again = Run({"reapply", "--json"});
  ASSERT_EQ(again.exitCode, 0);
  EXPECT_TRUE(json::parse(again.out).at("unchanged").get<bool>());
  const json record = json::parse(test::ReadText(Record()));
  EXPECT_EQ(record.at("ownEdits").size(), 2U);
}

TEST_F(StackWipeCliTest, ModsOnTheGameAreNotOffBecauseOfAnOwnEditOverOne) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(0).position), "Pitch=40"}).exitCode, 0);
  const Outcome listed = Run({"mods"});
  EXPECT_EQ(listed.err.find("are off"), std::string::npos) << listed.err;
  const Outcome reapply = Run({"reapply", "--json"});
  ASSERT_EQ(reapply.exitCode, 0) << reapply.err;
  EXPECT_TRUE(json::parse(reapply.out).at("unchanged").get<bool>());
}

}  // namespace
}  // namespace vellmora
