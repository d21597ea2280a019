// vellmora-craft: lists, shows, sets, compares and restores craft attributes
// from the command line, through the same craft library as the window.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/cli/CommandLine.h"
#include "tools/cli/Commands.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr int kSuccess = 0;
constexpr int kFileOrDataProblem = 1;
constexpr int kBadUsage = 2;

void Complain(const std::string& message) { std::cerr << "vellmora-craft: " << message << '\n'; }

int Run(const std::vector<std::string>& args) {
  using namespace vellmora::cli;
  const ParsedCommandLine parsed = ParseCommandLine(args);
  if (const auto* help = std::get_if<HelpRequest>(&parsed)) {
    std::cout << help->text;
    return kSuccess;
  }
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    Complain(usage->message);
    return kBadUsage;
  }
  const vellmora::Status status = RunCommand(std::get<Invocation>(parsed), std::cout);
  std::cout.flush();
  if (!status) {
    Complain(status.error().describe());
    return kFileOrDataProblem;
  }
  if (!std::cout) {
    Complain("standard output: writing failed");
    return kFileOrDataProblem;
  }
  return kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Names are printed as UTF-8.
  SetConsoleOutputCP(CP_UTF8);
#endif
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& failure) {
    // Only running out of memory and the like get here; the library reports
    // everything a user can meet as values.
    Complain(std::string("unexpected failure: ") + failure.what());
    return kFileOrDataProblem;
  }
}
