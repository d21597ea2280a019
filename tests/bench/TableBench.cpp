// Speed of the table of every craft: read from the demo game (the stack,
// the backup's values and every craft found) and built as both programs
// build it, then written as a sheet; and the import of sheets of growing
// size up to the cap, which must take time in proportion to their size, for
// a sheet of many rows (each refused) and for one huge quoted cell.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "craft/GameFile.h"
#include "mods/CraftTable.h"
#include "mods/TableSheet.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora::mods {
namespace {

struct Folder {
  test::TempDir dir;
  Folder() {
    if (!WriteDemoGame(OsFileSystem(), dir.path())) std::abort();
    test::WriteFileBytes(BackupPath(GameFilePath(dir.path())), BuildDemoGame().gameFile);
  }
};

[[nodiscard]] CraftTable ReadTable(const Folder& folder) {
  Result<GameFile> game = GameFile::open(OsFileSystem(), GameFilePath(folder.dir.path()));
  if (!game) std::abort();
  const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
  game->setCatalogue(catalogue);
  Result<StackView> view = ReadStack({{CataloguePath(folder.dir.path()), catalogue, *game}, OsFileSystem(), "bench"});
  if (!view) std::abort();
  return BuildCraftTable(catalogue, *view);
}

void BM_ReadCraftTable(benchmark::State& state) {
  const Folder folder;
  for (auto _ : state) {
    CraftTable table = ReadTable(folder);
    if (table.rows.size() != BuildDemoGame().crafts.size()) std::abort();
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_ReadCraftTable)->Unit(benchmark::kMillisecond);

void BM_WriteTableSheet(benchmark::State& state) {
  const CraftTable table = ReadTable(Folder());
  for (auto _ : state) benchmark::DoNotOptimize(TableCsv(table, false));
}
BENCHMARK(BM_WriteTableSheet)->Unit(benchmark::kMicrosecond);

// `size` bytes of rows that all name craft 1: every row after the first is refused.
[[nodiscard]] std::string SheetOfRows(std::size_t size) {
  std::string text = "position,key,Pitch\r\n";
  while (text.size() + 12 <= size) text += "1,VKAA0,7\r\n";
  return text;
}

// One row whose name cell, in quotes, fills the sheet.
[[nodiscard]] std::string SheetOfOneCell(std::size_t size) {
  const std::string head = "position,key,name\r\n1,VKAA0,\"";
  return head + std::string(size - head.size() - 3, 'x') + "\"\r\n";
}

template <std::string (*Make)(std::size_t)>
void MeasureImport(benchmark::State& state) {
  const CraftTable table = ReadTable(Folder());
  const std::string sheet = Make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ImportSheet(sheet, "bench.csv", table, {}));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(MeasureImport<SheetOfRows>)
    ->Name("BM_ImportSheetOfRows")
    ->RangeMultiplier(4)
    ->Range(16 << 10, kSheetLimit)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(MeasureImport<SheetOfOneCell>)
    ->Name("BM_ImportSheetOfOneCell")
    ->RangeMultiplier(4)
    ->Range(16 << 10, kSheetLimit)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace vellmora::mods
