// Runs the built vellmora-craft's move, disable and enable over a demo game
// folder: the game's bytes and the record after each, a layer named every way
// the commands take (its file, number, title, file name), names that fit
// several layers or none, heights past either end, and dry runs.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tools/StackCliFixture.h"

namespace vellmora {
namespace {

using namespace stack_cli;  // NOLINT(google-build-using-namespace): the shared fixture by name
namespace fs = std::filesystem;
using nlohmann::json;

class StackOrderCliTest : public StackCliTest {
 protected:
  // The layers' titles bottom to top, each "-" marked when disabled.
  [[nodiscard]] std::vector<std::string> Order() {
    std::vector<std::string> order;
    const json mods = Mods();
    for (const json& layer : mods.at("layers")) {
      order.push_back((layer.at("enabled").get<bool>() ? "" : "-") + layer.at("file").get<std::string>());
    }
    return order;
  }
};

TEST_F(StackOrderCliTest, MoveTheBottomToTheTopLetsItWinAndKeepsOwnEditsOnTop) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(1).position), "Pitch=30"}).exitCode, 0);
  const Bytes before = test::ReadFileBytes(Game());
  const Outcome dry = Run({"move", "1", "3", "--dry-run", "--json"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(test::ReadFileBytes(Game()), before);
  const json plan = json::parse(dry.out);
  EXPECT_EQ(plan.at("format"), "vellmora-craft-move");
  EXPECT_FALSE(plan.at("written").get<bool>());
  ASSERT_EQ(plan.at("changes").size(), 1U);
  EXPECT_EQ(plan["changes"][0]["field"], "Pitch");
  EXPECT_EQ(plan["changes"][0]["before"]["by"], "layer 2, Patch");
  EXPECT_EQ(plan["changes"][0]["after"], (json{{"by", "layer 3, Fighters"}, {"value", 9}}));

  const Outcome moved = Run({"move", "1", "3"});
  ASSERT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_NE(moved.out.find("Moved layer 1 (Fighters) to height 3"), std::string::npos) << moved.out;
  EXPECT_EQ(Order(), (std::vector<std::string>{"patch.json", "other.json", "fighters.json"}));
  EXPECT_EQ(Held(0, Field::Pitch), 9);
  EXPECT_EQ(Held(0, Field::Roll), 50);
  // The own edit over the other layer stays, and the record keeps it.
  EXPECT_EQ(Held(1, Field::Pitch), 30);
  const json record = json::parse(test::ReadText(Record()));
  ASSERT_EQ(record.at("ownEdits").size(), 1U);
  EXPECT_EQ(record["ownEdits"][0]["value"], 30);
  // The ids went with the layers.
  EXPECT_EQ(record["layers"][2]["id"], 1);
}

TEST_F(StackOrderCliTest, DisableShowsWhatLiesBeneathAndEnablePutsItBackAtItsHeight) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  const Bytes applied = test::ReadFileBytes(Game());
  const Outcome dry = Run({"disable", "Patch", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(test::ReadFileBytes(Game()), applied);
  ASSERT_EQ(Run({"disable", "Patch"}).exitCode, 0);
  EXPECT_EQ(Held(0, Field::Pitch), 9);
  EXPECT_EQ(Order(), (std::vector<std::string>{"fighters.json", "-patch.json", "other.json"}));
  const Outcome listed = Run({"mods"});
  EXPECT_NE(listed.out.find("2. Patch (disabled"), std::string::npos) << listed.out;

  ASSERT_EQ(Run({"disable", "fighters.json"}).exitCode, 0);  // by its file name as mods prints it
  EXPECT_EQ(Held(0, Field::Pitch), Original(0, Field::Pitch));
  EXPECT_EQ(Held(0, Field::Roll), Original(0, Field::Roll));
  ASSERT_EQ(Run({"enable", "2"}).exitCode, 0);
  EXPECT_EQ(Held(0, Field::Pitch), 12);
  ASSERT_EQ(Run({"enable", Fighters()}).exitCode, 0);  // by the file's SHA-256
  EXPECT_EQ(test::ReadFileBytes(Game()), applied);
  EXPECT_EQ(Order(), (std::vector<std::string>{"fighters.json", "patch.json", "other.json"}));
  // Enabled again: nothing to do, said so.
  const Outcome again = Run({"enable", "1"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.err.find("is enabled already: nothing to do"), std::string::npos) << again.err;
}

struct BadName {
  std::string what;
  std::vector<std::string> args;
  int exitCode;
  std::string says;
};

class StackOrderRefused : public StackOrderCliTest, public ::testing::WithParamInterface<BadName> {};

TEST_P(StackOrderRefused, SaysWhatToDoAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  ASSERT_EQ(Run({"apply", Mod("roll.json", "", {{2, Field::Roll, 3}})}).exitCode, 0);  // a fourth layer
  const Bytes game = test::ReadFileBytes(Game());
  const std::string record = test::ReadText(Record());
  const Outcome refused = Run(GetParam().args);
  EXPECT_EQ(refused.exitCode, GetParam().exitCode) << refused.err;
  EXPECT_NE(refused.err.find(GetParam().says), std::string::npos) << refused.err;
  EXPECT_TRUE(refused.out.empty()) << refused.out;
  EXPECT_EQ(test::ReadFileBytes(Game()), game);
  EXPECT_EQ(test::ReadText(Record()), record);
}

INSTANTIATE_TEST_SUITE_P(
    Tool, StackOrderRefused,
    ::testing::Values(BadName{"HeightZero", {"move", "1", "0"}, 2, "below the bottom: layers are numbered from 1"},
                      BadName{"HeightNotANumber", {"move", "1", "top"}, 2, "height 'top' is not a number"},
                      BadName{"PastTheTop", {"move", "1", "5"}, 1, "height 5 is past the top: the stack has 4 layers"},
                      BadName{"NoSuchNumber", {"disable", "9"}, 1, "there is no layer 9 (the stack has 4 layers"},
                      BadName{"NoSuchName", {"enable", "Capital"}, 1, "no layer is named 'Capital'"},
                      BadName{"MoveTakesTwo", {"move", "1", "2", "3"}, 2, "unexpected argument '3'"}),
    test::CaseName());

TEST_F(StackOrderCliTest, ANameThatFitsSeveralLayersIsRefusedListingThem) {
  ASSERT_NO_FATAL_FAILURE(ApplyThree());
  // Another file of the same name from another folder, without a title.
  const fs::path other = scratch_.path() / "elsewhere";
  fs::create_directories(other);
  const std::string first = Mod("other.json", "", {{2, Field::Roll, 3}});
  fs::rename(first, other / "other.json");
  ASSERT_EQ(Run({"apply", (other / "other.json").string()}).exitCode, 0);
  const Bytes game = test::ReadFileBytes(Game());
  const Outcome refused = Run({"disable", "other.json"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("'other.json' names 2 layers: layer 3 (other.json), layer 4 (other.json); name one by its "
                             "number"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(test::ReadFileBytes(Game()), game);
}

}  // namespace
}  // namespace vellmora
