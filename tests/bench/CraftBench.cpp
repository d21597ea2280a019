// Speed of the operations a user waits for: locating and reading craft, and
// one write. A durable write (GameFile::write: key check, patch, sync to the
// disk, read-back check) is set against the same write with the disk sync
// skipped and against the bare patch of the fields, so the price of
// durability per write can be read off; the first write of a session with a
// backup standing shows what checking that backup costs. The first write of
// game files of growing size shows the backup copy's time beside `cp` and a
// sync of the same file, and that its memory stays flat. A mod file as large
// as the reader takes, made of small objects, shows that reading stays linear.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "craft/GameFile.h"
#include "mods/ModFile.h"
#include "tests/support/DirectWrite.h"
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

GameFile OpenDemo(FileSystem& fs, const DemoFolder& folder) {
  auto game = GameFile::open(fs, GameFilePath(folder.dir.path()));
  if (!game) std::abort();
  game->setCatalogue(folder.catalogue);
  return std::move(game).value();
}

void BM_LocateAndReadAllCraft(benchmark::State& state) {
  DemoFolder folder;
  GameFile game = OpenDemo(OsFileSystem(), folder);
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

// A mod file of 16 MiB whose x- member lists small objects, as a hostile
// file would, and one list of empty objects: each read whole (and refused
// for nothing) in well under a second.
std::string ModFileOfSmallObjects(std::string_view object) {
  constexpr std::size_t kSize = std::size_t{16} << 20;
  const std::string head = R"({"format": "vellmora-craft-mod", "version": 1, "x-data": [)";
  const std::string tail = R"(], "craft": []})";
  std::string text = head;
  text.reserve(kSize);
  while (text.size() + object.size() + 1 + tail.size() <= kSize) {
    if (text.size() > head.size()) text += ',';
    text += object;
  }
  return text + tail;
}

void MeasureModFileRead(benchmark::State& state, std::string_view object) {
  const std::string text = ModFileOfSmallObjects(object);
  for (auto _ : state) {
    auto mod = mods::ParseModFile(text, "large.json");
    if (!mod) std::abort();
    benchmark::DoNotOptimize(mod);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ReadModFileOfSmallObjects(benchmark::State& state) { MeasureModFileRead(state, R"({"a":1})"); }
BENCHMARK(BM_ReadModFileOfSmallObjects)->Unit(benchmark::kMillisecond);
void BM_ReadModFileOfEmptyObjects(benchmark::State& state) { MeasureModFileRead(state, "{}"); }
BENCHMARK(BM_ReadModFileOfEmptyObjects)->Unit(benchmark::kMillisecond);

const DemoCraft& FirstCraft() { return BuildDemoGame().crafts.front(); }

// Each write changes a value, so every one reaches the file.
void ChangeLaser(HeldCraft& held, int& laser) { held.display.set(Field::Laser1, ++laser % 7); }

void MeasureGameFileWrites(benchmark::State& state, FileSystem& fs) {
  DemoFolder folder;
  GameFile game = OpenDemo(fs, folder);
  const std::string& key = folder.catalogue.key(FirstCraft().position);
  HeldCraft held = *game.read(FirstCraft().offset);
  (void)game.write(FirstCraft().offset, key, held);  // the one-time backup is not what is measured
  int laser = 0;
  for (auto _ : state) {
    ChangeLaser(held, laser);
    auto report = game.write(FirstCraft().offset, key, held);
    if (!report) {
      state.SkipWithError(report.error().describe().c_str());
      break;
    }
    // What the file now holds, as the editor keeps it for the next write.
    held.raw = report->rawWritten;
  }
}

void BM_WriteOneCraft(benchmark::State& state) { MeasureGameFileWrites(state, OsFileSystem()); }
BENCHMARK(BM_WriteOneCraft)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same write, its output still handed to the OS by the read-back, but
// never synced to the disk.
void BM_WriteOneCraftWithoutDiskSync(benchmark::State& state) {
  test::FaultyFileSystem fs;
  fs.faults.skipSync = [](const std::filesystem::path&) { return true; };
  MeasureGameFileWrites(state, fs);
}
BENCHMARK(BM_WriteOneCraftWithoutDiskSync)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The fields alone: no key check, no disk sync, no read-back. Each
// field's seek still hands the one before it to the OS.
void BM_WriteFieldsOnly(benchmark::State& state) {
  DemoFolder folder;
  auto file = OsFileSystem().open(GameFilePath(folder.dir.path()), OpenMode::Update);
  if (!file) std::abort();
  HeldCraft held = HeldCraftFromRaw(FirstCraft().raw);
  int laser = 0;
  for (auto _ : state) {
    ChangeLaser(held, laser);
    auto written = test::WriteCraftAttributes(**file, FirstCraft().offset, held);
    if (!written) {
      state.SkipWithError(written.error().describe().c_str());
      break;
    }
  }
  (void)(*file)->close();
}
BENCHMARK(BM_WriteFieldsOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The first write of a session when a backup already stands: before its
// first change the write checks that the backup is this game's copy (every
// craft located in both files and the whole files compared). Set against
// BM_WriteOneCraft, where the check is kept from the session's first write.
void BM_FirstWriteCheckingTheBackup(benchmark::State& state) {
  DemoFolder folder;
  const std::string& key = folder.catalogue.key(FirstCraft().position);
  std::filesystem::copy_file(GameFilePath(folder.dir.path()), BackupPath(GameFilePath(folder.dir.path())));
  int laser = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameFile game = OpenDemo(OsFileSystem(), folder);
    HeldCraft held = *game.read(FirstCraft().offset);
    ChangeLaser(held, laser);
    state.ResumeTiming();
    auto report = game.write(FirstCraft().offset, key, held);
    if (!report || report->backupMade) {
      state.SkipWithError(report ? "a backup was made" : report.error().describe().c_str());
      break;
    }
  }
}
BENCHMARK(BM_FirstWriteCheckingTheBackup)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifndef _WIN32
// The most memory the process has held so far, in MiB.
double PeakMemoryMiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A demo game folder whose game file is grown to `mebibytes` MiB of written
// bytes (not a sparse tail, which a copy could skip).
void GrowGameFile(const std::filesystem::path& gamePath, std::int64_t mebibytes) {
  auto file = OsFileSystem().open(gamePath, OpenMode::Update);
  if (!file) std::abort();
  const auto start = *(*file)->size();
  const auto end = static_cast<std::uint64_t>(mebibytes) << 20;
  Bytes chunk(kChunkSize);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 131 + 7);
  for (std::uint64_t at = start; at < end; at += chunk.size())
    if (!(*file)->writeAt(
            at, std::span(chunk).first(static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - at)))))
      std::abort();
  if (!(*file)->sync() || !(*file)->close()) std::abort();
}

// The first write of a game file of state.range(0) MiB: the backup copy, its
// sync and comparison, then the patch. The peak memory must not grow with
// the file's size.
void BM_FirstWriteOfALargeGameFile(benchmark::State& state) {
  DemoFolder folder;
  const auto gamePath = GameFilePath(folder.dir.path());
  GrowGameFile(gamePath, state.range(0));
  const std::string& key = folder.catalogue.key(FirstCraft().position);
  int laser = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(BackupPath(gamePath));
    GameFile game = OpenDemo(OsFileSystem(), folder);
    HeldCraft held = *game.read(FirstCraft().offset);
    ChangeLaser(held, laser);
    state.ResumeTiming();
    auto report = game.write(FirstCraft().offset, key, held);
    if (!report || !report->backupMade) {
      state.SkipWithError(report ? "no backup made" : report.error().describe().c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
  state.counters["peak_memory_MiB"] = PeakMemoryMiB();
}
BENCHMARK(BM_FirstWriteOfALargeGameFile)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the one above: `cp` of the same file and a sync of the
// copy, as a user would make a backup by hand.
void BM_CopyAndSyncWithCp(benchmark::State& state) {
  DemoFolder folder;
  const auto gamePath = GameFilePath(folder.dir.path());
  GrowGameFile(gamePath, state.range(0));
  const auto copyPath = folder.dir / "copy.exe";
  const std::string command =
      "cp '" + gamePath.string() + "' '" + copyPath.string() + "' && sync '" + copyPath.string() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(copyPath);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_CopyAndSyncWithCp)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace vellmora

BENCHMARK_MAIN();
