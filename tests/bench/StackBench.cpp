// Speed of the stack of applied mods: apply of ten mod files of sixty craft
// each onto the demo game, and remove of the bottom one, set against one
// apply of a single file that sets the same fields to the same end values;
// on twenty layers of sixty craft, move of the bottom to the top, enable of
// a disabled bottom layer and a profile used, set against one apply of a
// single file of sixty craft onto that same stack.
// Each runs as the tool runs it: the lock, the record settled and read, each
// file's checks, the plan, the pending record, the all-or-nothing write and
// the record marked done, on the operating system's files with every sync.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

#include "os/AnsiText.h"
#include "craft/GameFile.h"
#include "mods/ModPlan.h"
#include "mods/Sha256.h"
#include "mods/StackArrange.h"
#include "mods/StackProfiles.h"
#include "mods/StackOnGame.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora::mods {
namespace {

constexpr int kFiles = 10;
constexpr std::size_t kCraftPerFile = 60;
constexpr std::array<Field, 3> kSetFields = {Field::Pitch, Field::Roll, Field::Laser2};

// File `layer` (from 0) sets each field to the original plus layer + 1, made
// against the value the file below it set: a chain of patches. With `span`
// of 10 and layer 0, one file sets the end values of all ten.
[[nodiscard]] ModFile ChainedMod(int layer, int span) {
  ModFile mod{"bench", {}, {{"title", "\"Layer " + std::to_string(layer) + "\""}}};
  for (std::size_t i = 0; i < kCraftPerFile; ++i) {
    const DemoCraft& craft = BuildDemoGame().crafts.at(i);
    ModCraft entry{craft.position, "", AnsiToUtf8(BuildDemoGame().catalogue.key(craft.position)), std::nullopt, {}};
    for (const Field field : kSetFields) {
      const int original = craft.raw.get(field);
      entry.fields.push_back({field, (original + layer + span) % 256, (original + layer) % 256});
    }
    mod.craft.push_back(std::move(entry));
  }
  return mod;
}

// A demo folder whose backup already stands, as after the player's first write.
struct Folder {
  test::TempDir dir;
  Folder() {
    if (!WriteDemoGame(OsFileSystem(), dir.path())) std::abort();
    test::WriteFileBytes(BackupPath(GameFilePath(dir.path())), BuildDemoGame().gameFile);
  }
};

// One stack step as the tool takes it; `plan` builds it from what the step reads.
template <class Planner>
void Step(const Folder& folder, const Planner& plan, const std::string& step, benchmark::State& state) {
  Result<GameFile> game = GameFile::open(OsFileSystem(), GameFilePath(folder.dir.path()));
  if (!game) std::abort();
  const CraftCatalogue catalogue = BuildDemoGame().catalogue;
  game->setCatalogue(catalogue);
  const StackGame stack{{CataloguePath(folder.dir.path()), catalogue, *game}, OsFileSystem(), "bench"};
  Result<GameFileLock> lock = game->lockForWriting();
  if (!lock) std::abort();
  const std::optional<GameFileLock> held(std::move(lock).value());
  Result<StackView> view = ReadStackForWriting(stack, *held);
  if (!view) return state.SkipWithError(view.error().describe().c_str());
  Result<StackPlan> planned = plan(stack, *view);
  if (!planned) return state.SkipWithError(planned.error().describe().c_str());
  Result<StepDone> done = CarryStep(stack, held, *view, *planned, step);
  if (!done) return state.SkipWithError(done.error().describe().c_str());
}

// Applies `mods` as the tool's apply does: each file checked, then one plan.
[[nodiscard]] auto ApplyOf(const std::vector<ModFile>& mods) {
  return [&mods](const StackGame& stack, const StackView& view) -> Result<StackPlan> {
    std::vector<StackFile> files;
    for (std::size_t i = 0; i < mods.size(); ++i) {
      const std::string text = FormatModFile(mods[i]);
      Result<ApplyPlan> checked = PlanApply(stack.game, mods[i], "bench.json");
      if (!checked) return checked.error();
      files.push_back(StackFileOf(mods[i], "layer" + std::to_string(i) + ".json", Sha256Hex(text)));
    }
    const std::vector<Layer> layers = view.record ? view.record->layers : std::vector<Layer>();
    return PlanStackApply(layers, view.ground, files, false, UtcNow());
  };
}

[[nodiscard]] std::vector<ModFile> TenLayers() {
  std::vector<ModFile> mods;
  for (int layer = 0; layer < kFiles; ++layer) mods.push_back(ChainedMod(layer, 1));
  return mods;
}

void BM_ApplyOneFileOfTheSameFields(benchmark::State& state) {
  const std::vector<ModFile> one = {ChainedMod(0, kFiles)};
  for (auto _ : state) {
    state.PauseTiming();
    const Folder folder;
    state.ResumeTiming();
    Step(folder, ApplyOf(one), "apply", state);
  }
}
BENCHMARK(BM_ApplyOneFileOfTheSameFields)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyTenFilesOfSixtyCraft(benchmark::State& state) {
  const std::vector<ModFile> ten = TenLayers();
  for (auto _ : state) {
    state.PauseTiming();
    const Folder folder;
    state.ResumeTiming();
    Step(folder, ApplyOf(ten), "apply", state);
  }
}
BENCHMARK(BM_ApplyTenFilesOfSixtyCraft)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveTheBottomOfTenLayers(benchmark::State& state) {
  const std::vector<ModFile> ten = TenLayers();
  const auto bottom = [](const StackGame&, const StackView& view) -> Result<StackPlan> {
    return PlanStackRemove(view.record->layers, view.ground, 0);
  };
  for (auto _ : state) {
    state.PauseTiming();
    const Folder folder;
    Step(folder, ApplyOf(ten), "apply", state);
    state.ResumeTiming();
    Step(folder, bottom, "remove", state);
  }
}
BENCHMARK(BM_RemoveTheBottomOfTenLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kManyFiles = 20;

// Twenty layers applied in one step, then `prepare` on them, untimed.
template <class Prepare>
void TwentyLayers(const Folder& folder, const Prepare& prepare, benchmark::State& state) {
  std::vector<ModFile> twenty;
  for (int layer = 0; layer < kManyFiles; ++layer) twenty.push_back(ChainedMod(layer, 1));
  Step(folder, ApplyOf(twenty), "apply", state);
  prepare(folder);
}

void Nothing(const Folder&) {}

[[nodiscard]] auto Arranged(const std::function<StackPlan(const StackView&)>& plan) {
  return [plan](const StackGame&, const StackView& view) -> Result<StackPlan> { return plan(view); };
}

void BM_ApplyOneFileOntoTwentyLayers(benchmark::State& state) {
  const std::vector<ModFile> one = {ChainedMod(kManyFiles, 1)};
  for (auto _ : state) {
    state.PauseTiming();
    const Folder folder;
    TwentyLayers(folder, Nothing, state);
    state.ResumeTiming();
    Step(folder, ApplyOf(one), "apply", state);
  }
}
BENCHMARK(BM_ApplyOneFileOntoTwentyLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MoveTheBottomOfTwentyLayersToTheTop(benchmark::State& state) {
  const auto move = Arranged([](const StackView& view) {
    return PlanStackMove(view.record->layers, view.ground, 0, view.record->layers.size() - 1);
  });
  for (auto _ : state) {
    state.PauseTiming();
    const Folder folder;
    TwentyLayers(folder, Nothing, state);
    state.ResumeTiming();
    Step(folder, move, "move", state);
  }
}
BENCHMARK(BM_MoveTheBottomOfTwentyLayersToTheTop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnableTheDisabledBottomOfTwentyLayers(benchmark::State& state) {
  const auto switchBottom = [](bool enabled) {
    return Arranged(
        [enabled](const StackView& view) { return PlanStackEnable(view.record->layers, view.ground, 0, enabled); });
  };
  for (auto _ : state) {
    state.PauseTiming();
    const Folder folder;
    TwentyLayers(
        folder, [&](const Folder& made) { Step(made, switchBottom(false), "disable", state); }, state);
    state.ResumeTiming();
    Step(folder, switchBottom(true), "enable", state);
  }
}
BENCHMARK(BM_EnableTheDisabledBottomOfTwentyLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

// Profile "as applied", then the bottom moved to the top and saved as "moved": "as applied" is used.
void BM_ProfileUseBetweenTwoProfilesOfTwentyLayers(benchmark::State& state) {
  const auto save = [](const std::string& name) {
    return [name](const StackGame& stack, const StackView& view) -> Result<StackPlan> {
      std::vector<Profile> profiles = view.record->profiles;
      profiles.push_back(ProfileOf(name, view.record->layers));
      if (Status kept = WriteProfiles(stack, view, profiles); !kept) return kept.error();
      return StackPlan{view.record->layers, {}, {}, {}};
    };
  };
  const auto move = Arranged([](const StackView& view) {
    return PlanStackMove(view.record->layers, view.ground, 0, view.record->layers.size() - 1);
  });
  const auto use = Arranged([](const StackView& view) {
    return *PlanProfileUse(view.record->layers, view.ground, view.record->profiles.front(), "bench");
  });
  for (auto _ : state) {
    state.PauseTiming();
    const Folder folder;
    TwentyLayers(
        folder,
        [&](const Folder& made) {
          Step(made, save("as applied"), "profile", state);
          Step(made, move, "move", state);
          Step(made, save("moved"), "profile", state);
        },
        state);
    state.ResumeTiming();
    Step(folder, use, "profile", state);
  }
}
BENCHMARK(BM_ProfileUseBetweenTwoProfilesOfTwentyLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vellmora::mods
