#pragma once
// The tool's command line, turned into an Invocation, a help text or a usage
// error naming the bad word. Everything that can be judged without the game
// files (commands, options, positions, field names and value ranges) is
// judged here, so a refused command never opens a file.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "craft/Attributes.h"

namespace vellmora::cli {

enum class Command { List, Show, Set, Diff, Restore, MakeDemo };

struct Assignment {
  Field field;
  int display;  // in display units, within the field's editable range
};

struct Invocation {
  std::filesystem::path gameFolder = ".";
  Command command = Command::List;
  bool json = false;
  int position = 0;                     // show, set
  std::vector<Assignment> assignments;  // set
  std::filesystem::path demoFolder;     // make-demo
};

struct HelpRequest {
  std::string text;
};

struct UsageError {
  std::string message;
};

using ParsedCommandLine = std::variant<Invocation, HelpRequest, UsageError>;

// `args` are the words after the program name.
[[nodiscard]] ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace vellmora::cli
