#include "tools/cli/CommandLine.h"

#include <array>
#include <charconv>
#include <climits>
#include <optional>
#include <string_view>

#include "craft/Catalogue.h"

namespace vellmora::cli {

namespace {

struct CommandInfo {
  std::string_view name;
  Command command;
  std::string_view operands;     // as the usage line shows them
  std::string_view summary;      // one line in the overview
  std::string_view description;  // the rest of the command's own help
  bool takesJson;
};

constexpr std::array<CommandInfo, 6> kCommands = {{
    {"list", Command::List, "[--json]", "every catalogue position with its name, key and state",
     "States: found (at an offset), not-found, non-craft (a heading of the list).", true},
    {"show", Command::Show, "POSITION [--json]", "one craft's fields in display units and raw",
     "Shows name, key, offset, the fourteen fields and the total missiles.", true},
    {"set", Command::Set, "POSITION FIELD=VALUE...", "sets display values and writes them",
     "Backs the game file up before its first change, writes, checks what was\n"
     "written, and shows the craft. Fields not named keep their bytes.",
     false},
    {"diff", Command::Diff, "[--json]", "the fields that differ from the backup",
     "Per craft, each field whose bytes differ: before (backup) and after (game file).", true},
    {"restore", Command::Restore, "", "copies the backup back over the game file",
     "Writes the backup's bytes over the game file in place and keeps the backup.", false},
    {"make-demo", Command::MakeDemo, "DIR", "writes a demo game folder to DIR",
     "Writes data/Ship.dat and z_vlm__.exe of an invented game; never replaces a file.", false},
}};

constexpr std::string_view kProgram = "vellmora-craft";

template <class T>
using Checked = std::variant<T, UsageError>;

struct ValueRange {
  long long min;
  long long max;
};

constexpr ValueRange kPositions{0, kCatalogueEntries - 1};

// The window's controls: two check boxes, Power's wide spin control, 0..255 for the rest.
[[nodiscard]] ValueRange EditableRange(Field field) {
  switch (field) {
    case Field::Hyperdrive:
    case Field::ShieldEquipped:
      return {0, 1};
    case Field::Power:
      return {0, 32767};
    default:
      return {0, 255};
  }
}

[[nodiscard]] std::string Describe(ValueRange range) {
  const std::string joiner = range.max == range.min + 1 ? " or " : " to ";
  return std::to_string(range.min) + joiner + std::to_string(range.max);
}

[[nodiscard]] std::string CommaList(const auto& items, auto toText) {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += ", ";
    text += toText(item);
  }
  return text;
}

[[nodiscard]] std::string FieldNames() {
  return CommaList(kFields, [](const FieldInfo& info) { return std::string(info.name); });
}

[[nodiscard]] std::string HeadingPositions() {
  return CommaList(NonCraftPositions, [](int position) { return std::to_string(position); });
}

[[nodiscard]] std::string FieldRanges() {
  std::string text;
  for (const FieldInfo& info : kFields) {
    text += "  " + std::string(info.name) + std::string(20 - info.name.size(), ' ') +
            Describe(EditableRange(info.field)) + "\n";
  }
  return text;
}

[[nodiscard]] std::string UsageLine(const CommandInfo& info) {
  std::string line = std::string(info.name);
  if (!info.operands.empty()) line += " " + std::string(info.operands);
  return line;
}

constexpr std::size_t kOverviewColumn = 29;  // past the longest usage line

[[nodiscard]] std::string GeneralUsage() {
  std::string text = "Usage: " + std::string(kProgram) +
                     " [--dir DIR] COMMAND ...\n"
                     "Reads and edits the craft of the game in DIR (default: the current folder),\n"
                     "which holds data/Ship.dat and z_vlm__.exe.\n\nCommands:\n";
  for (const CommandInfo& info : kCommands) {
    const std::string line = UsageLine(info);
    text += "  " + line + std::string(kOverviewColumn - line.size(), ' ') + std::string(info.summary) + "\n";
  }
  text += "\nRun '" + std::string(kProgram) +
          " COMMAND --help' for one command.\n"
          "Exit status: 0 done, 1 a file or data problem, 2 bad usage or values.\n";
  return text;
}

[[nodiscard]] std::string CommandUsage(const CommandInfo& info) {
  std::string text = "Usage: " + std::string(kProgram) + " [--dir DIR] " + UsageLine(info) + "\n" +
                     std::string(info.description) + "\n";
  if (info.command == Command::Show || info.command == Command::Set) {
    text += "POSITION is a catalogue position, " + Describe(kPositions) + "; the headings of the list\n(" +
            HeadingPositions() + ") are not craft.\n";
  }
  if (info.command == Command::Set) text += "FIELD and the values it takes:\n" + FieldRanges();
  return text;
}

[[nodiscard]] const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& info : kCommands) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

// A whole decimal integer. Numbers beyond long long are clamped, so every range
// check refuses them as out of range rather than as not numbers.
[[nodiscard]] std::optional<long long> ParseInteger(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return text.starts_with('-') ? LLONG_MIN : LLONG_MAX;
  if (error != std::errc{}) return std::nullopt;
  return value;
}

// `what` names the value in messages ("position", "Pitch value").
[[nodiscard]] Checked<int> ParseInRange(const std::string& what, std::string_view text, ValueRange range) {
  const std::optional<long long> value = ParseInteger(text);
  if (!value) return UsageError{what + " '" + std::string(text) + "' is not a number"};
  if (*value < range.min || *value > range.max) {
    return UsageError{what + " " + std::string(text) + " is out of range: " + Describe(range)};
  }
  return static_cast<int>(*value);
}

[[nodiscard]] Checked<int> ParsePosition(std::string_view text) {
  Checked<int> position = ParseInRange("position", text, kPositions);
  if (const int* value = std::get_if<int>(&position); value && isNonCraft(*value)) {
    return UsageError{"position " + std::to_string(*value) + " is a heading of the list, not a craft"};
  }
  return position;
}

[[nodiscard]] Checked<Assignment> ParseAssignment(std::string_view word) {
  const std::size_t equals = word.find('=');
  if (equals == std::string_view::npos) {
    return UsageError{"'" + std::string(word) + "' is not FIELD=VALUE"};
  }
  const std::string name(word.substr(0, equals));
  const std::optional<Field> field = fieldByName(name);
  if (!field) return UsageError{"unknown field '" + name + "' (fields: " + FieldNames() + ")"};
  Checked<int> display = ParseInRange(name + " value", word.substr(equals + 1), EditableRange(*field));
  if (const UsageError* error = std::get_if<UsageError>(&display)) return *error;
  return Assignment{*field, std::get<int>(display)};
}

[[nodiscard]] std::optional<UsageError> CheckOperandCount(const CommandInfo& info,
                                                          const std::vector<std::string>& operands,
                                                          std::size_t least, std::size_t most) {
  if (operands.size() < least) {
    return UsageError{std::string(info.name) + " expects " + std::string(info.operands)};
  }
  if (operands.size() > most) {
    return UsageError{"unexpected argument '" + operands[most] + "' for " + std::string(info.name)};
  }
  return std::nullopt;
}

[[nodiscard]] ParsedCommandLine ParseSet(const std::vector<std::string>& operands, Invocation invocation) {
  Checked<int> position = ParsePosition(operands.front());
  if (const UsageError* error = std::get_if<UsageError>(&position)) return *error;
  invocation.position = std::get<int>(position);
  for (std::size_t i = 1; i < operands.size(); ++i) {
    Checked<Assignment> assignment = ParseAssignment(operands[i]);
    if (const UsageError* error = std::get_if<UsageError>(&assignment)) return *error;
    invocation.assignments.push_back(std::get<Assignment>(assignment));
  }
  return invocation;
}

[[nodiscard]] ParsedCommandLine ParseOperands(const CommandInfo& info,
                                              const std::vector<std::string>& operands,
                                              Invocation invocation) {
  constexpr std::size_t kUnbounded = SIZE_MAX;
  switch (info.command) {
    case Command::List:
    case Command::Diff:
    case Command::Restore:
      if (auto error = CheckOperandCount(info, operands, 0, 0)) return *error;
      return invocation;
    case Command::Show: {
      if (auto error = CheckOperandCount(info, operands, 1, 1)) return *error;
      Checked<int> position = ParsePosition(operands.front());
      if (const UsageError* error = std::get_if<UsageError>(&position)) return *error;
      invocation.position = std::get<int>(position);
      return invocation;
    }
    case Command::Set:
      if (auto error = CheckOperandCount(info, operands, 2, kUnbounded)) return *error;
      return ParseSet(operands, std::move(invocation));
    case Command::MakeDemo:
      if (auto error = CheckOperandCount(info, operands, 1, 1)) return *error;
      invocation.demoFolder = operands.front();
      return invocation;
  }
  return UsageError{"unknown command"};
}

[[nodiscard]] bool IsHelp(std::string_view word) { return word == "--help" || word == "-h"; }

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  Invocation invocation;
  std::size_t next = 0;
  for (; next < args.size() && args[next].starts_with('-'); next += 2) {
    if (IsHelp(args[next])) return HelpRequest{GeneralUsage()};
    if (args[next] != "--dir") return UsageError{"unknown option '" + args[next] + "' (see --help)"};
    if (next + 1 == args.size()) return UsageError{"--dir needs a folder"};
    invocation.gameFolder = args[next + 1];
  }
  if (next == args.size()) return UsageError{"no command given (see --help)"};
  const CommandInfo* info = FindCommand(args[next]);
  if (info == nullptr) return UsageError{"unknown command '" + args[next] + "' (see --help)"};
  invocation.command = info->command;

  std::vector<std::string> operands;
  for (++next; next < args.size(); ++next) {
    const std::string& word = args[next];
    if (IsHelp(word)) return HelpRequest{CommandUsage(*info)};
    if (word == "--json" && info->takesJson) {
      invocation.json = true;
    } else if (word.starts_with("--")) {
      return UsageError{"unknown option '" + word + "' for " + std::string(info->name)};
    } else {
      operands.push_back(word);
    }
  }
  return ParseOperands(*info, operands, std::move(invocation));
}

}  // namespace vellmora::cli
