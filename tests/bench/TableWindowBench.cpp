// How long the window's table of every craft takes to open after All craft...
// (Ctrl+T) over the demo game of 63 craft with a backup: the stack and the
// craft read, the list built, the table made (the first time) or filled
// again, shown and painted. The first open of a fresh window is set against
// the opens after it, which reuse the table made then.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <cstdlib>
#include <memory>

#include "app/EventTable.h"
#include "craft/GameFile.h"
#include "editor/ShipEditor.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"
#include "ui/Main.h"

namespace vellmora {
namespace {

struct Window {
  std::unique_ptr<ui::TMainFrm> form = std::make_unique<ui::TMainFrm>();
  std::unique_ptr<ShipEditor> editor;
  std::unique_ptr<app::MainFrmEvents> events;

  explicit Window(const std::filesystem::path& folder) {
    form->setMessageHandler([](MessageKind, const QString&, const QString& text) {
      std::fprintf(stderr, "%s\n", text.toStdString().c_str());
      std::abort();
    });
    // Shown and painted, then closed at once: what the user waits for.
    form->setCraftTableHandler([](QDialog& dialog) {
      dialog.show();
      QCoreApplication::processEvents();
      dialog.repaint();
      dialog.reject();
      return dialog.result();
    });
    editor = std::make_unique<ShipEditor>(*form, OsFileSystem(), folder);
    events = std::make_unique<app::MainFrmEvents>(*form, *editor);
    events->FormCreate();
    form->show();
    QCoreApplication::processEvents();
  }
  ~Window() { editor->CloseEditor(); }
};

struct Folder {
  test::TempDir dir;
  Folder() {
    if (!WriteDemoGame(OsFileSystem(), dir.path())) std::abort();
    test::WriteFileBytes(BackupPath(GameFilePath(dir.path())), BuildDemoGame().gameFile);
  }
};

void BM_OpenCraftTableFirstTime(benchmark::State& state) {
  const Folder folder;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<Window>(folder.dir.path());
    state.ResumeTiming();
    window->editor->showCraftTable();
    state.PauseTiming();
    if (window->form->craftTable() == nullptr) std::abort();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenCraftTableFirstTime)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCraftTableAgain(benchmark::State& state) {
  const Folder folder;
  Window window(folder.dir.path());
  window.editor->showCraftTable();
  for (auto _ : state) window.editor->showCraftTable();
}
BENCHMARK(BM_OpenCraftTableAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vellmora

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
