// vellmora-craft: lists, shows, sets, compares, restores, exports, applies and
// reverts craft attributes from the command line, through the same craft
// library as the window.
//
// Exit status (ExitStatus, listed in --help): 0 when the command did its work,
// also when it changed the files but the report could not be printed (stderr
// says so); 1 a file or data problem, nothing changed unless stderr says
// otherwise; 2 bad usage; 3 an apply refused because values before differ.
// diff --exit-code answers as diff(1): 0 same, 1 craft differ, 2 a problem.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "os/AnsiText.h"
#include "os/Console.h"
#include "os/ConsoleStart.h"
#include "os/OsErrors.h"
#include "craft/OwnFiles.h"
#include "os/ProcessStart.h"
#include "tools/cli/CommandLine.h"
#include "tools/cli/Commands.h"
#include "tools/cli/DoubleClickIntro.h"
#include "tools/cli/ToolMessages.h"

namespace {

using vellmora::cli::ExitStatus;

// Messages carry names, paths and the user's own words: escaped, one line each.
void Complain(const std::string& message) {
  std::cerr << "vellmora-craft: " << vellmora::EscapeControls(message) << '\n';
}

// Why standard output failed, from the error of the write that failed.
std::string OutputProblem() {
  const vellmora::OsError error = vellmora::LastOsError();
  return "standard output: " + (error.code != 0 ? vellmora::ReasonFor(error) : std::string("writing failed"));
}

// The status of a command that failed with `error`.
int FailureStatus(const vellmora::cli::Invocation& invocation, const vellmora::Error& error) {
  using namespace vellmora::cli;                 // NOLINT(google-build-using-namespace): the tool's exit statuses
  if (invocation.exitCode) return kDiffProblem;  // diff --exit-code, conflicts
  return error.kind == vellmora::ErrorKind::ValuesDiffer ? kExitValuesDiffer : kExitProblem;
}

// The game folder the words name, for a help or usage text, which has no
// Invocation: the one --dir names, else the current one.
std::filesystem::path NamedGameFolder(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dir" && i + 1 < args.size()) return vellmora::PathFromUtf8(args[i + 1]);
    if (args[i].starts_with("--dir=")) return vellmora::PathFromUtf8(std::string_view(args[i]).substr(6));
  }
  return ".";
}

// The folders whose own files the command's output must not reach.
std::vector<std::filesystem::path> GuardedFolders(const std::vector<std::string>& args,
                                                  const vellmora::cli::ParsedCommandLine& parsed) {
  using namespace vellmora::cli;  // NOLINT(google-build-using-namespace): the tool's exit statuses
  const auto* invocation = std::get_if<Invocation>(&parsed);
  if (invocation == nullptr) return {NamedGameFolder(args)};
  if (invocation->command == Command::MakeDemo) return {invocation->gameFolder, invocation->file};
  return {invocation->gameFolder};
}

// Standard output or error that the shell aimed at the game file, its backup,
// a temporary copy or the catalogue would receive the report: the command
// refuses before anything is printed, telling so on a stream that is safe,
// if there is one.
bool RefusedForStreamsAtOwnFiles(const std::vector<std::filesystem::path>& folders) {
  for (const std::filesystem::path& folder : folders) {
    const vellmora::StreamsAtOwnFiles found = vellmora::FindStreamsAtOwnFiles(vellmora::OsFileSystem(), folder);
    if (!found.any()) continue;
    const std::string message =
        vellmora::DescribeStreamsAtOwnFiles(found, folder, vellmora::OsFileSystem(), "vellmora-craft restore");
    if (!found.error) {
      Complain(message);
    } else if (!found.output) {
      std::cout << "vellmora-craft: " << vellmora::EscapeControls(message) << '\n' << std::flush;
    }
    return true;
  }
  return false;
}

int Run(const std::vector<std::string>& args) {
  using namespace vellmora::cli;  // NOLINT(google-build-using-namespace): the tool's exit statuses
  const ParsedCommandLine parsed = ParseCommandLine(args);
  if (RefusedForStreamsAtOwnFiles(GuardedFolders(args, parsed))) return kExitProblem;
  if (const auto* help = std::get_if<HelpRequest>(&parsed)) {
    vellmora::ClearOsError();
    std::cout << help->text << std::flush;
    if (std::cout) return kExitDone;
    Complain(OutputProblem());
    return kExitProblem;
  }
  if (const auto* usage = std::get_if<vellmora::Error>(&parsed)) {
    Complain(usage->reason);
    return kExitUsage;
  }
  const Invocation& invocation = std::get<Invocation>(parsed);
  vellmora::ClearOsError();
  const vellmora::Result<Effect> done = RunCommand(invocation, std::cin, std::cout, std::cerr);
  std::cout.flush();
  if (!done) {
    Complain(InToolWords(done.error()).describe());
    return FailureStatus(invocation, done.error());
  }
  if (!std::cout) {
    if (*done == Effect::Written) {
      Complain("the change was made, but its report could not be printed: " + OutputProblem());
      return kExitDone;
    }
    Complain(OutputProblem());
    return FailureStatus(invocation, vellmora::Error{vellmora::ErrorKind::WriteFailed, {}, {}, {}});
  }
  if (*done == Effect::CraftDiffer && invocation.exitCode) return kDiffDiffers;
  if (*done == Effect::WouldBeRefused) return kExitValuesDiffer;
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened.
  if (const vellmora::Status ready = vellmora::PrepareProcess(); !ready) {
    Complain(ready.error().describe());
    return ExitStatus::kExitProblem;
  }
  // Names and paths outside the ANSI code page reach the tool and the console whole.
  vellmora::UseWideConsoleOutput();
  try {
    const std::vector<std::string> args = vellmora::CommandLineArguments(argc, argv);
    // A console of its own closes when the tool ends: what to do is said first.
    if (vellmora::StartedByDoubleClick(args.size())) {
      std::cout << vellmora::cli::kDoubleClickIntro << std::flush;
      vellmora::WaitForAKey();
      return ExitStatus::kExitDone;
    }
    return Run(args);
  } catch (const std::exception& failure) {
    // Only running out of memory and the like get here; the library reports
    // everything a user can meet as values.
    Complain(std::string("unexpected failure: ") + failure.what());
    return ExitStatus::kExitProblem;
  }
}
