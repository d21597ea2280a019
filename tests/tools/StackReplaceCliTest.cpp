// Runs the built vellmora-craft's replace and apply of a file already in the
// stack over a demo game folder: a new version at the same height judged
// against what lies beneath it, its conflicts refused (a dry run with the
// same exit status), the truth per field for a file applied again after
// set and revert, and --force writing it again at its height.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/StackCliFixture.h"

namespace vellmora {
namespace {

using namespace stack_cli;  // NOLINT(google-build-using-namespace): the shared fixture by name
using nlohmann::json;

TEST_F(StackCliTest, ReplacePutsTheNewVersionAtTheSameHeightWithTheSameId) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  const std::string patch2 = Mod("patch2.json", "Patch", {{0, Field::Pitch, 14, 9}, {0, Field::Laser1, 3}});
  const Outcome replaced = Run({"replace", "Patch", patch2, "--json"});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  const json report = json::parse(replaced.out);
  EXPECT_EQ(report.at("format"), "vellmora-craft-replace");
  EXPECT_EQ(report["layer"]["id"], 2);
  EXPECT_EQ(report["layer"]["to"], 2);
  EXPECT_EQ(Held(0, Field::Pitch), 14);
  EXPECT_EQ(Held(0, Field::Laser1), 3);
  const json mods = Mods();
  ASSERT_EQ(mods.at("layers").size(), 3U);
  EXPECT_EQ(mods["layers"][1]["file"], "patch2.json");
  EXPECT_EQ(mods["layers"][1]["id"], 2);
  EXPECT_EQ(mods["layers"][2]["file"], "other.json");
}

TEST_F(StackCliTest, AReplaceWhoseBeforeIsNotWhatLiesBeneathIsRefusedAndItsDryRunSaysSo) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  // Made against the original, not against Fighters' 9 beneath the Patch.
  const std::string stale = Mod("stale.json", "Patch", {{0, Field::Pitch, 14, Original(0, Field::Pitch)}});
  const auto before = test::SnapshotFolder(folder_.path());
  const Outcome dry = Run({"replace", "2", stale, "--dry-run"});
  EXPECT_EQ(dry.exitCode, 3) << dry.err;
  EXPECT_NE(dry.out.find("Conflict: "), std::string::npos) << dry.out;
  const Outcome refused = Run({"replace", "2", stale});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("is 9 (layer 1, Fighters)"), std::string::npos) << refused.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
  ASSERT_EQ(Run({"replace", "2", stale, "--force"}).exitCode, 0);
  EXPECT_EQ(Held(0, Field::Pitch), 14);
}

TEST_F(StackCliTest, AFileAppliedAgainSaysPerFieldWhatTheGameShowsAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(0).position), "Roll=60"}).exitCode, 0);
  const auto before = test::SnapshotFolder(folder_.path());
  const Outcome again = Run({"apply", Fighters(), "--json"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(test::SnapshotFolder(folder_.path()), before);
  const json report = json::parse(again.out);
  ASSERT_EQ(report.at("inStack").size(), 1U);
  EXPECT_EQ(report["inStack"][0]["layer"], 1);
  std::vector<std::pair<std::string, std::string>> states;
  for (const json& field : report["inStack"][0]["fields"]) states.emplace_back(field["field"], field["state"]);
  EXPECT_EQ(states, (std::vector<std::pair<std::string, std::string>>{{"Pitch", "covered"}, {"Roll", "ownEdit"}}));
  EXPECT_EQ(report["inStack"][0]["fields"][0]["by"], "layer 2, Patch");
  EXPECT_EQ(report["inStack"][0]["fields"][1]["game"], 60);

  // Reverted, the craft is out of every layer: the file's fields are no longer in its layer.
  ASSERT_EQ(Run({"revert", std::to_string(DemoAt(0).position)}).exitCode, 0);
  const Outcome text = Run({"apply", Fighters()});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("Roll 50: no longer in its layer (taken out by a revert) (the game holds " +
                          std::to_string(Original(0, Field::Roll)) + ")"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("already holds"), std::string::npos) << text.out;
}

TEST_F(StackCliTest, ApplyForceWritesALayerAgainAtItsHeightOverOwnEditsAndListsThem) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(0).position), "Roll=60", "Pitch=40"}).exitCode, 0);
  const Outcome dry = Run({"apply", Fighters(), "--force", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.err.find("your own edit craft 1 ("), std::string::npos) << dry.err;
  EXPECT_NE(dry.err.find("Roll 60 would go"), std::string::npos) << dry.err;
  EXPECT_EQ(Held(0, Field::Roll), 60);
  const Outcome forced = Run({"apply", Fighters(), "--force"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_NE(forced.err.find("Roll 60 goes"), std::string::npos) << forced.err;
  EXPECT_EQ(Held(0, Field::Roll), 50);
  // The Patch above still wins Pitch, and the own edit over it stays.
  EXPECT_EQ(Held(0, Field::Pitch), 40);
  const json mods = Mods();
  EXPECT_EQ(mods["layers"][0]["file"], "fighters.json");
  ASSERT_EQ(mods.at("ownEdits").size(), 1U);
  EXPECT_EQ(mods["ownEdits"][0]["field"], "Pitch");
}

}  // namespace
}  // namespace vellmora
