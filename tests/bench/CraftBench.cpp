// Speed of the operations a user waits for: locating and reading craft, and
// one durable write (patch, sync to disk, read-back check).
#include <benchmark/benchmark.h>

#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

struct DemoFolder {
  test::TempDir dir;
  CraftCatalogue catalogue;
  DemoFolder() {
    if (!WriteDemoGame(OsFileSystem(), dir.path())) std::abort();
    catalogue = BuildDemoGame().catalogue;
  }
};

GameFile OpenDemo(const DemoFolder& folder) {
  auto game = GameFile::open(OsFileSystem(), GameFilePath(folder.dir.path()));
  if (!game) std::abort();
  return std::move(game).value();
}

void BM_LocateAndReadAllCraft(benchmark::State& state) {
  DemoFolder folder;
  GameFile game = OpenDemo(folder);
  for (auto _ : state) {
    for (const auto& craft : BuildDemoGame().crafts) {
      auto found = game.search(folder.catalogue.key(craft.position));
      auto held = game.read(**found);
      benchmark::DoNotOptimize(held);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BuildDemoGame().crafts.size()));
}
BENCHMARK(BM_LocateAndReadAllCraft)->Unit(benchmark::kMillisecond);

void BM_WriteOneCraft(benchmark::State& state) {
  DemoFolder folder;
  GameFile game = OpenDemo(folder);
  const auto& craft = BuildDemoGame().crafts.front();
  const std::string& key = folder.catalogue.key(craft.position);
  HeldCraft held = *game.read(craft.offset);
  (void)game.write(craft.offset, key, held);  // the one-time backup is not what is measured
  int laser = 0;
  for (auto _ : state) {
    held.display.Laser1 = static_cast<std::uint8_t>(++laser % 7);
    auto report = game.write(craft.offset, key, held);
    if (!report) state.SkipWithError(report.error().describe().c_str());
  }
}
BENCHMARK(BM_WriteOneCraft)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellmora

BENCHMARK_MAIN();
