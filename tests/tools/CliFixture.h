#pragma once
// The built vellmora-craft run over demo game folders, as the command-line tests share it.

// Runs the built vellmora-craft over demo game folders, as a script would.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/AnsiText.h"
#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

#ifndef _WIN32
#include <unistd.h>

#include <csignal>
#endif

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Outcome = test::ProcessOutcome;

struct RunOptions {
  fs::path workingDir = {};  // empty: the test's own
  // POSIX only. Through setpriv when the test runs as root, whom file modes do not stop.
  bool asAnotherUser = false;
  // POSIX only. A file size limit (ulimit -f, in 512-byte blocks) that makes
  // writes past it fail as on a full disk; 0: none.
  int fileSizeBlocks = 0;
  // POSIX only. A shell redirection of standard output, such as ">&-"; empty: a pipe.
  std::string stdoutRedirect = {};
  // POSIX only. Standard output a pipe whose reader has gone (a FIFO whose
  // only reader closed before the tool starts), so a write gets EPIPE.
  bool closedPipe = false;
  // POSIX only. Ends the tool after this many seconds (a regression that
  // waits on a FIFO then fails instead of hanging); 0: never.
  int timeoutSeconds = 0;
  fs::path stdinFile = {};  // empty: no input
};

// A path as the command line carries it: UTF-8, which on Windows goes in
// through the wide command line.
[[nodiscard]] inline std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

[[nodiscard]] inline const DemoCraft& DemoAt(std::size_t index) { return BuildDemoGame().crafts.at(index); }
[[nodiscard]] inline std::string PositionOf(const DemoCraft& craft) { return std::to_string(craft.position); }

inline void ReplaceCatalogueEntry(const fs::path& folder, int position, CatalogueEntry entry) {
  CraftCatalogue catalogue = BuildDemoGame().catalogue;
  catalogue.setEntry(position, std::move(entry));
  test::WriteFileBytes(CataloguePath(folder), catalogue.serialize());
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteDemoGame(OsFileSystem(), game_.path()).ok()); }

  [[nodiscard]] const fs::path& folder() const { return game_.path(); }
  [[nodiscard]] fs::path gameFile() const { return GameFilePath(folder()); }

  // Runs the tool on the demo folder (`--dir` first unless `options` sets a working folder).
  Outcome Run(std::vector<std::string> args, const RunOptions& options = {}) {
    if (options.workingDir.empty()) args.insert(args.begin(), {"--dir", Utf8(folder())});
    std::vector<std::string> command = PosixWrappers(options);
    command.push_back(fs::absolute(VELLMORA_CRAFT_BIN).string());
    command.insert(command.end(), args.begin(), args.end());
    Outcome outcome = test::RunProcess(command, options.workingDir, options.stdinFile);
    EXPECT_TRUE(outcome.started) << "cannot start " << command.front() << " (OS error " << outcome.startError << ")";
    return outcome;
  }

  test::TempDir game_;
  test::TempDir scratch_;

 private:
  // The programs that set up the tool's process before it starts.
  static std::vector<std::string> PosixWrappers([[maybe_unused]] const RunOptions& options) {
    std::vector<std::string> wrappers;
#ifndef _WIN32
    if (options.timeoutSeconds > 0) wrappers = {"timeout", std::to_string(options.timeoutSeconds)};
    if (options.asAnotherUser && geteuid() == 0)
      wrappers.insert(wrappers.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    // The tool ignores SIGXFSZ itself, so a write past the limit fails with
    // EFBIG instead of ending it.
    if (options.fileSizeBlocks > 0)
      wrappers.insert(wrappers.end(), {"sh", "-c", "ulimit -f \"$1\"; shift; exec \"$@\"", "sh",
                                       std::to_string(options.fileSizeBlocks)});
    if (!options.stdoutRedirect.empty())
      wrappers.insert(wrappers.end(), {"sh", "-c", "exec \"$@\" " + options.stdoutRedirect, "sh"});
    if (options.closedPipe)
      wrappers.insert(wrappers.end(),
                      {"sh", "-c",
                       "f=$(mktemp -u) && mkfifo \"$f\" && exec 3<>\"$f\" 4>\"$f\" 3<&- && rm \"$f\" && "
                       "exec \"$@\" >&4 4>&-",
                       "sh"});
#endif
    return wrappers;
  }
};

}  // namespace
}  // namespace vellmora
