// Runs the built vellmora-craft's export with the notes people read: the
// title, author and description given on the command line land in the mod
// file made, and apply shows them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/tools/StackCliFixture.h"

namespace vellmora {
namespace {

using namespace stack_cli;
using nlohmann::json;

TEST_F(StackCliTest, ExportTakesATitleAnAuthorAndADescription) {
  ASSERT_EQ(Run({"set", std::to_string(DemoAt(0).position), "Pitch=40"}).exitCode, 0);
  const std::string file = (scratch_.path() / "mine.json").string();
  const Outcome exported = Run({"export", "--changed", "-o", file, "--title", "My Sparrowhawk", "--author", "Ann",
                                "--description", "Pitch 40, for dogfights"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const json mod = json::parse(test::ReadText(file));
  EXPECT_EQ(mod.at("title"), "My Sparrowhawk");
  EXPECT_EQ(mod.at("author"), "Ann");
  EXPECT_EQ(mod.at("description"), "Pitch 40, for dogfights");
  ASSERT_EQ(Run({"restore"}).exitCode, 0);
  const Outcome dry = Run({"apply", file, "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.out.find("title: My Sparrowhawk"), std::string::npos) << dry.out;
}

}  // namespace
}  // namespace vellmora
