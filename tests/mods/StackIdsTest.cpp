// The record on a real demo folder through the steps: each layer's id given
// once and never reused, the own edits kept in the record at every write,
// and a first-version record read as it is and upgraded by the first write,
// which an earlier release then refuses as a newer record.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

#include "os/AnsiText.h"
#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "mods/Sha256.h"
#include "mods/StackArrange.h"
#include "mods/StackFiles.h"
#include "mods/StackRecord.h"
#include "mods/StackOnGame.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora::mods {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

[[nodiscard]] const DemoCraft& Craft(std::size_t index) { return BuildDemoGame().crafts.at(index); }

[[nodiscard]] FieldKey At(std::size_t index, Field field) {
  return {AnsiToUtf8(BuildDemoGame().catalogue.key(Craft(index).position)), field};
}

// A mod file setting `field` of craft `index` to its value plus `by`, made against the original.
[[nodiscard]] StackFile One(const std::string& name, std::size_t index, Field field, int by) {
  const int now = Craft(index).raw.get(field);
  return {name, "", name + ".json", Sha256Hex(name), {{Craft(index).position, At(index, field), now + by, now}}};
}

using Planner = std::function<Result<StackPlan>(const StackView&)>;

class StackIdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok());
    test::WriteFileBytes(BackupPath(Game()), BuildDemoGame().gameFile);
  }

  [[nodiscard]] fs::path Game() const { return GameFilePath(folder_.path()); }

  // One step as the tool takes it: the lock, the stack read for writing, the plan carried.
  Status Step(const std::string& name, const Planner& planner) {
    Result<GameFile> game = GameFile::open(OsFileSystem(), Game());
    if (!game) return game.error();
    game->setCatalogue(catalogue_);
    const StackGame stack{{CataloguePath(folder_.path()), catalogue_, *game}, OsFileSystem(), "test"};
    const Status done = [&]() -> Status {
      Result<GameFileLock> lock = game->lockForWriting();
      if (!lock) return lock.error();
      const std::optional<GameFileLock> held(std::move(lock).value());
      Result<StackView> view = ReadStackForWriting(stack, *held);
      if (!view) return view.error();
      Result<StackPlan> plan = planner(*view);
      if (!plan) return plan.error();
      Result<StepDone> carried = CarryStep(stack, held, *view, *plan, name);
      if (!carried) return carried.error();
      return Success();
    }();
    Status closed = game->close();
    return done ? closed : done;
  }

  Status Apply(const StackFile& file) {
    return Step("apply", [&](const StackView& view) {
      return PlanStackApply(view.record ? view.record->layers : std::vector<Layer>(), view.ground, std::vector{file},
                            false, "2026-12-26T00:00:00Z");
    });
  }

  Status Remove(std::size_t index) {
    return Step("remove", [&](const StackView& view) -> Result<StackPlan> {
      return PlanStackRemove(view.record->layers, view.ground, index);
    });
  }

  [[nodiscard]] StackRecord Record() {
    Result<std::optional<StackRecord>> record = ReadStackRecord(OsFileSystem(), Game(), catalogue_);
    if (!record || !*record) {
      ADD_FAILURE() << (record ? "no record" : record.error().describe());
      return {};
    }
    return **record;
  }

  [[nodiscard]] static std::vector<int> Ids(const StackRecord& record) {
    std::vector<int> ids;
    for (const Layer& layer : record.layers) ids.push_back(layer.id);
    return ids;
  }

  // Another program's write of one byte of the game file.
  void Poke(std::size_t index, Field field, int value) {
    Bytes game = test::ReadFileBytes(Game());
    game[static_cast<std::size_t>(Craft(index).offset) + static_cast<std::size_t>(FieldInfoOf(field).offset)] =
        static_cast<std::uint8_t>(value);
    fs::remove(Game());
    test::WriteFileBytes(Game(), game);
  }

  test::TempDir folder_;
  CraftCatalogue catalogue_ = BuildDemoGame().catalogue;
};

TEST_F(StackIdsTest, EachLayerGetsAnIdOnceThatNoLaterLayerReuses) {
  ASSERT_TRUE(Apply(One("A", 0, Field::Pitch, 1)).ok());
  ASSERT_TRUE(Apply(One("B", 1, Field::Pitch, 1)).ok());
  EXPECT_EQ(Ids(Record()), (std::vector<int>{1, 2}));
  ASSERT_TRUE(Remove(1).ok());
  ASSERT_TRUE(Apply(One("C", 2, Field::Pitch, 1)).ok());
  EXPECT_EQ(Ids(Record()), (std::vector<int>{1, 3}));
  // Moved and disabled, a layer keeps its id.
  ASSERT_TRUE(Step("move", [](const StackView& view) -> Result<StackPlan> {
                return PlanStackMove(view.record->layers, view.ground, 1, 0);
              }).ok());
  ASSERT_TRUE(Step("disable", [](const StackView& view) -> Result<StackPlan> {
                return PlanStackEnable(view.record->layers, view.ground, 1, false);
              }).ok());
  const StackRecord record = Record();
  EXPECT_EQ(Ids(record), (std::vector<int>{3, 1}));
  EXPECT_FALSE(record.layers[1].enabled);
  EXPECT_EQ(record.nextLayerId, 4);
  // The disabled layer's field shows the original.
  EXPECT_EQ(test::ReadFileBytes(Game())[static_cast<std::size_t>(Craft(0).offset) +
                                        static_cast<std::size_t>(FieldInfoOf(Field::Pitch).offset)],
            Craft(0).raw.get(Field::Pitch));
}

TEST_F(StackIdsTest, TheOwnEditsAreKeptInTheRecordAtEveryWrite) {
  ASSERT_TRUE(Apply(One("A", 0, Field::Pitch, 1)).ok());
  EXPECT_TRUE(Record().ownEdits.empty());
  const int roll = Craft(3).raw.get(Field::Roll);
  Poke(3, Field::Roll, roll + 2);
  ASSERT_TRUE(Apply(One("B", 1, Field::Pitch, 1)).ok());
  EXPECT_EQ(Record().ownEdits, (std::vector<OwnEdit>{{Craft(3).position, At(3, Field::Roll), roll + 2, roll}}));
  // Put back by another program, it is no own edit after the next write.
  Poke(3, Field::Roll, roll);
  ASSERT_TRUE(Remove(1).ok());
  EXPECT_TRUE(Record().ownEdits.empty());
}

TEST_F(StackIdsTest, AFirstVersionRecordIsReadAsItIsAndUpgradedByTheFirstWrite) {
  ASSERT_TRUE(Apply(One("A", 0, Field::Pitch, 1)).ok());
  // The same record as the first release wrote it.
  Json document = Json::parse(FormatStackRecord(Record(), "vellmora-craft 0.2"));
  document["version"] = 1;
  for (const char* member : {"nextLayer", "ownEdits", "profiles"}) document.erase(member);
  document["layers"][0].erase("id");
  document["layers"][0].erase("enabled");
  document.erase("seal");
  document["seal"] = Sha256Hex(document.dump());
  const std::string first = document.dump(2);
  fs::remove(StackRecordPath(Game()));
  test::WriteFileBytes(StackRecordPath(Game()), Bytes(first.begin(), first.end()));

  // Read for showing, it is left as it is.
  Result<GameFile> game = GameFile::open(OsFileSystem(), Game());
  ASSERT_TRUE(game.ok());
  game->setCatalogue(catalogue_);
  Result<StackView> view = ReadStack({{CataloguePath(folder_.path()), catalogue_, *game}, OsFileSystem(), "test"});
  ASSERT_TRUE(view.ok()) << view.error().describe();
  EXPECT_EQ(Ids(*view->record), (std::vector<int>{1}));
  ASSERT_TRUE(game->close().ok());
  EXPECT_EQ(test::ReadFileBytes(StackRecordPath(Game())), Bytes(first.begin(), first.end()));

  ASSERT_TRUE(Apply(One("B", 1, Field::Pitch, 1)).ok());
  const Bytes upgraded = test::ReadFileBytes(StackRecordPath(Game()));
  EXPECT_EQ(Json::parse(upgraded)["version"], kStackVersion);
  EXPECT_EQ(Ids(Record()), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace vellmora::mods
