#pragma once
// Runs a program as a separate process and hands back its exit code and what
// it printed, the way a script sees a command: posix_spawn on POSIX,
// CreateProcessW with pipes on Windows. Input is empty or a file; output is
// read as text (on Windows CR LF comes back as LF).

#include <filesystem>
#include <string>
#include <vector>

namespace vellmora::test {

struct ProcessOutcome {
  bool started = false;  // false: the program could not be started at all
  int startError = 0;    // then the OS's error number (errno, or GetLastError on Windows)
  int exitCode = -1;     // -1 also when a signal ended it
  std::string out;
  std::string err;
};

// Standard output or error sent to a file as a shell does it: `1<>FILE`
// (opened for reading and writing, kept as it is), `>>FILE` (appended to) or
// `>FILE` (made or emptied). What goes there is not in the outcome.
struct Redirect {
  enum class Mode { ReadWrite, Append, Truncate };
  std::filesystem::path file;  // empty: a pipe, read into the outcome
  Mode mode = Mode::Truncate;
};
struct Redirects {
  Redirect out = {};
  Redirect err = {};
};

// command[0] is the program: a full path, or on POSIX a name searched in PATH.
// An empty workingDir keeps the caller's; an empty stdinFile gives no input.
[[nodiscard]] ProcessOutcome RunProcess(const std::vector<std::string>& command,
                                        const std::filesystem::path& workingDir = {},
                                        const std::filesystem::path& stdinFile = {}, const Redirects& redirects = {});

}  // namespace vellmora::test
