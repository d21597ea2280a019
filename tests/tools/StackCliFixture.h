#pragma once
// The stack commands' fixture: a demo game folder, the built vellmora-craft
// run on it (each record it leaves checked against the published schema),
// and mod files made in a scratch folder.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "craft/Attributes.h"
#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

namespace vellmora::stack_cli {

namespace fs = std::filesystem;
using nlohmann::json;
using Outcome = test::ProcessOutcome;

[[nodiscard]] inline const DemoCraft& DemoAt(std::size_t index) { return BuildDemoGame().crafts.at(index); }
[[nodiscard]] inline int Original(std::size_t index, Field field) { return DemoAt(index).raw.get(field); }

// One field a mod file sets: craft (demo index), field, value, value before.
struct Set {
  std::size_t craft;
  Field field;
  int raw;
  std::optional<int> before = {};
};

class StackCliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok()); }

  [[nodiscard]] fs::path Game() const { return GameFilePath(folder_.path()); }
  [[nodiscard]] fs::path Record() const { return StackRecordPath(Game()); }

  // Runs the tool on the folder; whatever record it leaves matches the schema
  // (unless a test spoiled it on purpose).
  Outcome Run(const std::vector<std::string>& args) {
    std::vector<std::string> command{fs::absolute(VELLMORA_CRAFT_BIN).string(), "--dir", folder_.path().string()};
    command.insert(command.end(), args.begin(), args.end());
    Outcome outcome = test::RunProcess(command);
    EXPECT_TRUE(outcome.started) << "OS error " << outcome.startError;
#ifdef VELLMORA_SCHEMA_CHECK
    if (checkRecord_ && fs::exists(Record())) {
      const Outcome checked =
          test::RunProcess({VELLMORA_PYTHON3, VELLMORA_SCHEMA_CHECK, VELLMORA_STACK_SCHEMA, Record().string()});
      EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    }
#endif
    return outcome;
  }

  // A mod file in the scratch folder, its path as text.
  std::string Mod(const std::string& name, const std::string& title, const std::vector<Set>& fields) {
    json craft = json::array();
    for (const Set& set : fields) {
      const int position = DemoAt(set.craft).position;
      json* entry = nullptr;
      for (json& item : craft)
        if (item["position"] == position) entry = &item;
      if (entry == nullptr) {
        craft.push_back(
            {{"position", position}, {"key", BuildDemoGame().catalogue.key(position)}, {"fields", json::object()}});
        entry = &craft.back();
      }
      json value = {{"raw", set.raw}};
      if (set.before) value["before"] = *set.before;
      (*entry)["fields"][std::string(FieldInfoOf(set.field).name)] = value;
    }
    json document = {{"format", "vellmora-craft-mod"}, {"version", 1}, {"craft", craft}};
    if (!title.empty()) document["title"] = title;
    const fs::path path = scratch_.path() / name;
    if (fs::exists(path)) fs::remove(path);
    const std::string text = document.dump(2);
    test::WriteFileBytes(path, Bytes(text.begin(), text.end()));
    return path.string();
  }

  [[nodiscard]] int Held(std::size_t index, Field field) const {
    const Bytes game = test::ReadFileBytes(Game());
    return DecodeBlock(ByteView(game).subspan(static_cast<std::size_t>(DemoAt(index).offset), kBlockSize)).get(field);
  }

  [[nodiscard]] json Mods() {
    const Outcome listed = Run({"mods", "--json"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    return json::parse(listed.out);
  }

  // Fighters: craft 0's Pitch and Roll; Patch: craft 0's Pitch made on Fighters'; Other: craft 1's Pitch.
  void ApplyThree() {
    const Outcome applied = Run({"apply", Fighters(), Patch(), Other()});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
  }
  std::string Fighters() {
    return Mod("fighters.json", "Fighters", {{0, Field::Pitch, 9, Original(0, Field::Pitch)}, {0, Field::Roll, 50}});
  }
  std::string Patch() { return Mod("patch.json", "Patch", {{0, Field::Pitch, 12, 9}}); }
  std::string Other() { return Mod("other.json", "", {{1, Field::Pitch, 7}}); }

  test::TempDir folder_;
  test::TempDir scratch_;
  bool checkRecord_ = true;
};

}  // namespace vellmora::stack_cli
