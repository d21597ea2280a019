/*
 * Starts a child program and blocks until it has ended, with one RunProcess for Windows and one
 * for POSIX. Both keep the same order: set up pipes and files, start the child, close the parent's
 * copies of the write ends, drain both pipes, then fetch the exit code. A pipe reports its end
 * only once no write end is open, so closing must come before draining. Draining must come before
 * waiting, since a child blocked on a full pipe never exits.
 */
#include "tests/tools/ChildProcess.h"

#ifdef _WIN32
#include <windows.h>

#include <functional>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

// POSIX leaves it to the program to declare this; posix_spawnp gets it below so that the child
// sees the caller's environment.
extern char** environ;
#endif

namespace vellmora::test {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& utf8) {
  // MultiByteToWideChar fails on a length of 0, so empty text has to return early. After that the
  // first call only measures and the second fills a string of exactly that size.
  if (utf8.empty()) return {};
  const int n = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, wide.data(), length);
  return wide;
}

// One argument as the C runtime's command-line parser reads it back:
// quoted when needed, backslashes doubled only where they precede a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  // An empty argument goes on to be quoted, because without the quotes it would vanish from the
  // line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the run is doubled and one more backslash escapes the quote itself: a\"b has
    // a run of 1, so 3 are written and the line holds "a\\\"b" with its outer quotes. Before other
    // characters the run is written as it is.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Drops a carriage return only when a line feed follows directly: "a\r\r\n" becomes "a\r\n", and a
// lone one stays.
std::string WithoutCarriageReturns(std::string text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

// A pipe whose write end the child inherits and whose read end stays here.
struct OutputPipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;

  [[nodiscard]] bool open() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // CreatePipe makes both ends inheritable here, so the read end is taken back out of what the
    // child receives.
    return CreatePipe(&read, &write, &inheritable, 0) != 0 && SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != 0;
  }
  void closeWriteEnd() {
    if (write != nullptr) CloseHandle(write);
    // Cleared so that the destructor does not close the handle a second time after RunProcess has
    // closed it early.
    write = nullptr;
  }
  ~OutputPipe() {
    closeWriteEnd();
    if (read != nullptr) CloseHandle(read);
  }
};

// Reads until the child and every copy of the write end are gone.
void Drain(HANDLE pipe, std::string& into) {
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) into.append(chunk, got);
}

// The file a redirection names, opened for the child to inherit; null for none.
HANDLE OpenRedirect(const Redirect& redirect) {
  if (redirect.file.empty()) return nullptr;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const bool append = redirect.mode == Redirect::Mode::Append;
  // Append access without general write access makes each write land at the file's current end,
  // wherever the handle's position is.
  const DWORD access = append ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = redirect.mode == Redirect::Mode::Truncate ? CREATE_ALWAYS : OPEN_ALWAYS;
  return CreateFileW(redirect.file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessOutcome RunProcess(const std::vector<std::string>& command, const fs::path& workingDir,
                          const fs::path& stdinFile, const Redirects& redirects) {
  ProcessOutcome outcome;
  OutputPipe out;
  OutputPipe err;
  const HANDLE outFile = OpenRedirect(redirects.out);
  const HANDLE errFile = OpenRedirect(redirects.err);
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nothing = CreateFileW(stdinFile.empty() ? L"NUL" : stdinFile.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
  // These failures leave started false and startError at 0; an error number is set only when
  // process creation itself fails.
  if (command.empty() || !out.open() || !err.open() || nothing == INVALID_HANDLE_VALUE) return outcome;

  const std::wstring program = fs::path(Wide(command.front())).make_preferred().wstring();
  std::wstring line;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (i > 0) line += L' ';
    AppendQuoted(line, i == 0 ? program : Wide(command[i]));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = outFile != nullptr ? outFile : out.write;
  startup.hStdError = errFile != nullptr ? errFile : err.write;
  PROCESS_INFORMATION child{};
  const std::wstring folder = workingDir.empty() ? std::wstring() : workingDir.wstring();
  // Wine under a full parallel test run now and then refuses a process start
  // that succeeds a moment later; a few spaced tries keep that out of the
  // results, and a real failure still shows with its error number.
  BOOL created = FALSE;
  for (int attempt = 1; attempt <= 5 && created == 0; ++attempt) {
    // The waits grow from 200 to 500 ms, 1.4 seconds in all over five tries.
    if (attempt > 1) Sleep(static_cast<DWORD>(100 * attempt));
    // The command line must be a writable buffer, as CreateProcessW may modify it; hence data() on
    // a non-const string.
    created = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             folder.empty() ? nullptr : folder.c_str(), &startup, &child);
  }
  // Read before the CloseHandle calls below, which could overwrite the last error.
  const DWORD startError = created != 0 ? 0 : GetLastError();
  CloseHandle(nothing);
  for (const HANDLE file : {outFile, errFile})
    if (file != nullptr && file != INVALID_HANDLE_VALUE) CloseHandle(file);
  out.closeWriteEnd();
  err.closeWriteEnd();
  if (created == 0) {
    outcome.startError = static_cast<int>(startError);
    return outcome;
  }

  // Both pipes at once, so a child filling one while we wait on the other cannot stall.
  std::thread errReader(Drain, err.read, std::ref(outcome.err));
  Drain(out.read, outcome.out);
  // The thread writes into outcome.err, so it must be finished before that string is used again.
  errReader.join();
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  outcome.started = true;
  // Codes with the top bit set turn negative: 0xC0000005 is returned as -1073741819.
  outcome.exitCode = static_cast<int>(code);
  outcome.out = WithoutCarriageReturns(std::move(outcome.out));
  outcome.err = WithoutCarriageReturns(std::move(outcome.err));
  return outcome;
}

#else

namespace {

struct Pipe {
  std::array<int, 2> ends{-1, -1};  // read, write

  // With O_CLOEXEC the child keeps only the copies that dup2 makes at its standard descriptors, as
  // those do not carry the flag. Children started at the same time by other threads do not hold a
  // write end open either.
  [[nodiscard]] bool open() { return ::pipe2(ends.data(), O_CLOEXEC) == 0; }
  void close(int end) {
    if (ends[static_cast<std::size_t>(end)] >= 0) ::close(ends[static_cast<std::size_t>(end)]);
    ends[static_cast<std::size_t>(end)] = -1;
  }
  ~Pipe() {
    close(0);
    close(1);
  }
};

// Reads both pipes until the child has closed them, whichever it writes first.
void DrainBoth(Pipe& out, Pipe& err, ProcessOutcome& outcome) {
  std::array<pollfd, 2> waiting{{{out.ends[0], POLLIN, 0}, {err.ends[0], POLLIN, 0}}};
  std::array<std::string*, 2> into{&outcome.out, &outcome.err};
  int open = 2;
  while (open > 0) {
    if (::poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP, and the
      // read then returns 0.
      if (waiting[i].fd < 0 || waiting[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(waiting[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        into[i]->append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll skips negative descriptors, so the finished pipe drops out while the other is still
        // read.
        waiting[i].fd = -1;
        --open;
      }
    }
  }
}

// Sends `descriptor` to the redirection's file, or to the pipe's write end.
void AddOutput(posix_spawn_file_actions_t& actions, int descriptor, const Redirect& redirect, const Pipe& pipe) {
  if (redirect.file.empty()) {
    posix_spawn_file_actions_adddup2(&actions, pipe.ends[1], descriptor);
    return;
  }
  const int flags = redirect.mode == Redirect::Mode::ReadWrite ? O_RDWR | O_CREAT
                    : redirect.mode == Redirect::Mode::Append  ? O_WRONLY | O_APPEND | O_CREAT
                                                               : O_WRONLY | O_TRUNC | O_CREAT;
  posix_spawn_file_actions_addopen(&actions, descriptor, redirect.file.c_str(), flags, 0644);
}

}  // namespace

ProcessOutcome RunProcess(const std::vector<std::string>& command, const fs::path& workingDir,
                          const fs::path& stdinFile, const Redirects& redirects) {
  ProcessOutcome outcome;
  Pipe out;
  Pipe err;
  if (command.empty() || !out.open() || !err.open()) return outcome;
  // argv needs mutable char pointers, so they point into this copy, which must stay unchanged
  // until the spawn.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinFile.empty() ? "/dev/null" : stdinFile.c_str(),
                                   O_RDONLY, 0);
  AddOutput(actions, STDOUT_FILENO, redirects.out, out);
  AddOutput(actions, STDERR_FILENO, redirects.err, err);
  // File actions run in the order they were added. Coming last, the folder change leaves relative
  // input and redirection paths resolved against the caller's folder, while a relative program
  // path containing a slash is resolved in the new one.
  if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  pid_t child = 0;
  // Returns the error number itself instead of setting errno.
  const int failed = posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  out.close(1);
  err.close(1);
  if (failed != 0) {
    outcome.startError = failed;
    return outcome;
  }

  DrainBoth(out, err, outcome);
  int status = 0;
  // Repeated when a signal interrupts it; otherwise status would still be 0 and read as a
  // successful exit.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  outcome.started = true;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

#endif

}  // namespace vellmora::test
