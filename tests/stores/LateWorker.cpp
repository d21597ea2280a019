// A program whose game search leaves a worker blocked when main returns, as
// when the window is closed while a library on a network share still has not
// answered. LateWorkerTest runs it, in the sanitizers' build too:
//   stores_late_worker blocked   the worker is still blocked when the program ends
//   stores_late_worker released  the worker goes on while the end of the program
//                                destroys its statics, and finishes its step
// It exits 0 when the search returned at its deadline with what the other
// worker found and the program then ended; any report, crash or hang is the
// fault LateWorkerTest looks for.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "stores/GameSearch.h"
#include "tests/stores/SearchHelpers.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace vellmora;  // NOLINT(google-build-using-namespace): the program's names in this helper
namespace fs = std::filesystem;

// Made before main, so destroyed after every static the search made: the
// folders stay for the released worker to read.
test::TempDir gHome;

// Destroyed before gHome and after the statics made in main: in "released"
// mode it lets the hung listing go on and waits until the worker let its
// file system go, so the worker's step runs while the program's statics are
// destroyed. It never holds the file system, whose end shows the worker's.
struct EndOfProgram {
  std::weak_ptr<test::HangingFileSystem> files;
  bool release = false;

  EndOfProgram() = default;
  EndOfProgram(const EndOfProgram&) = delete;
  EndOfProgram& operator=(const EndOfProgram&) = delete;
  ~EndOfProgram() {
    if (!release) return;
    if (const auto hanging = files.lock()) hanging->release();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!files.expired()) {
      if (std::chrono::steady_clock::now() > until) {
        std::fputs("the released worker never finished its step\n", stderr);
        std::_Exit(3);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
} gEnd;

// A Wine prefix with the game in GOG Games and GOG's key in its registry.
fs::path MakePrefix(const std::string& name) {
  const fs::path prefix = gHome / name;
  test::MakeGame(prefix / "drive_c/GOG Games/Vellmora");
  test::WriteText(prefix / "system.reg",
                  "WINE REGISTRY Version 2\n\n[Software\\\\GOG.com\\\\Games\\\\1] 1\n"
                  "\"path\"=\"C:\\\\GOG Games\\\\Vellmora\"\n");
  return prefix;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "blocked" && mode != "released") {
    std::fputs("usage: stores_late_worker blocked|released\n", stderr);
    return 2;
  }
  const fs::path answering = MakePrefix("answering");
  const fs::path hung = MakePrefix("hung");
  SearchPlaces places;
  places.winePrefixes = {answering, hung};
  auto files = std::make_shared<test::HangingFileSystem>(hung / "drive_c");
  gEnd.files = files;
  gEnd.release = mode == "released";

  const GameSearchResult result = FindGames(files, std::make_shared<RegistryText>(), places);

  const bool asExpected = result.found.size() == 1 &&
                          result.found.front().folder == answering / "drive_c/GOG Games/Vellmora" &&
                          result.notes.size() == 1 && result.notes.front().find("did not answer") != std::string::npos;
  if (!asExpected) {
    std::fputs("the search did not find what the answering prefix holds, or missed the hung one\n", stderr);
    return 4;
  }
  return 0;
}
