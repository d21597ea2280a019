/*
 * Turns the words of a command line into an Invocation, a help text or a usage error. One table of
 * commands drives the subcommands and options registered with CLI11, the overview, each command's
 * help and the least number of operands. CLI11 writes flags straight into one shared Invocation
 * and operands into a record per command; the leftovers are checked next, and the chosen command's
 * operands are then parsed and stored. Extra words are allowed in CLI11 so that they can be
 * refused here in the program's own wording. What depends on the stack's contents, such as its top
 * height, is left to the commands.
 */
#include "tools/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "craft/Catalogue.h"
#include "mods/StackRecord.h"
#include "os/AnsiText.h"
#include "os/FileSystem.h"
#include "vellmora/Commit.h"

namespace vellmora::cli {

// Gives "no" for 0 and "twenty" for 20; from 21 on the number is written in digits.
std::string CountInWords(std::size_t count) {
  // Each word stands at the index it names, so a word added or dropped in the middle would shift
  // every later number.
  constexpr std::array<std::string_view, 21> kWords = {
      "no",       "one",     "two",     "three",     "four",     "five",     "six",
      "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
      "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  return count < kWords.size() ? std::string(kWords[count]) : std::to_string(count);
}

namespace {

// The options a command takes besides --help.
enum OptionSet : unsigned {
  kNoOptions = 0,
  // One bit for each option: a table row joins its options with |, and AddOptions tests them with
  // &. A new option needs a bit of its own and a test there.
  kJson = 1U << 0U,
  kDryRun = 1U << 1U,
  kForce = 1U << 2U,
  kChanged = 1U << 3U,
  kOutput = 1U << 4U,
  kReverse = 1U << 5U,
  kExitCode = 1U << 6U,
  kAll = 1U << 7U,
  kCsv = 1U << 8U,
  kAbout = 1U << 9U,  // --title and --author of a mod file made (export: and --description)
};

// One row of the command table. The views point at string literals and own nothing. The operand
// names in `head` and `tail` are more than labels: CommandFooter and OperandHelp compare them as
// text, so a new name needs an entry in OperandHelp. `least` counts head and tail together: set
// has 2, for one POSITION and at least one ASSIGNMENT.
struct CommandInfo {
  std::string_view name;
  Command command;
  std::string_view operands;     // as the usage line shows them
  std::string_view summary;      // one line in the overview
  std::string_view description;  // the rest of the command's own help; {fields} is the field count in words
  unsigned options;
  std::string_view head;  // a single first operand, empty for none
  std::string_view tail;  // any number of further operands, empty for none
  std::size_t least;      // how many operands the command needs
};

// The overview lists the commands in this order. Names must differ, since FindCommand returns the
// first match. The operands text is shown to people only: the options really accepted come from
// the bits, so both must be changed together. A new command also needs its case in ParseOperands.
constexpr auto kCommands = std::to_array<CommandInfo>({
    {"list", Command::List, "[--json]", "every catalogue position with its name, key and state",
     "States: found (at an offset), not-found, non-craft (a heading of the list).", kJson, "", "", 0},
    {"show", Command::Show, "POSITION [--json]", "one craft's fields in display units and raw",
     "Shows name, key, offset, the {fields} fields and the total missiles.", kJson, "POSITION", "", 1},
    {"set", Command::Set, "POSITION FIELD=VALUE...", "sets display values and writes them",
     "Backs the game file up before its first change, writes, checks what was\n"
     "written, and shows the craft. Fields not named keep their bytes; each field\n"
     "may be named once.",
     kNoOptions, "POSITION", "ASSIGNMENT", 2},
    {"diff", Command::Diff, "[--json] [--exit-code]", "the fields that differ from the backup",
     "Per craft, each field whose bytes differ: before (backup) and after (game file).\n"
     "Before the first write there is no backup yet and nothing differs: the diff\n"
     "is empty and a note says so. With --exit-code the exit status is 0 when no\n"
     "craft differ, 1 when craft differ and 2 on any problem, as diff(1) and git.",
     kJson | kExitCode, "", "", 0},
    {"restore", Command::Restore, "[--dry-run] [--force]", "copies the backup back over the game file",
     "Writes the backup's bytes over the game file in place and keeps the backup,\n"
     "also where the game file was cut short or grown. With mods applied as layers\n"
     "it empties the stack: every layer, your own edits kept in the record and the\n"
     "profiles go. --dry-run lists them and writes nothing. A game file holding\n"
     "other bytes is refused; --force first keeps it as z_vlm__.exe.<UTC time>.replaced.",
     kDryRun | kForce, "", "", 0},
    {"make-demo", Command::MakeDemo, "DIR", "writes a demo game folder to DIR",
     "Writes data/Ship.dat and z_vlm__.exe of an invented game; never replaces a file.", kNoOptions, "DIR", "", 1},
    {"export", Command::Export,
     "[POSITION...] [--changed [--all]] [-o FILE [--force]] [--title T] [--author A] [--description D]",
     "writes craft values as a mod file",
     "Writes a mod file (JSON) with the named craft, or every craft found: each\n"
     "field's display and raw value. With --changed only the fields that differ\n"
     "from the backup, each with its value before. To standard output unless -o\n"
     "names a file (-o - is standard output too); a file that exists is replaced\n"
     "only with --force, and never one of the game folder's own. With mods applied\n"
     "as layers (see 'mods'), --changed gives your own edits only, each with the\n"
     "value the layers give as its value before; --changed --all every difference\n"
     "from the backup. --title, --author and --description give the mod file's\n"
     "notes, as people read them.",
     kChanged | kAll | kOutput | kForce | kAbout, "", "POSITION", 0},
    {"apply", Command::Apply, "FILE [FILE...] [--reverse] [--dry-run] [--force] [--json]",
     "applies mod files to the game file, as layers of the stack",
     "Finds each craft of the mod file by its key and writes its fields, all or\n"
     "nothing: every check passes before the first byte is written, and craft\n"
     "already written are put back if a later write fails. Values before that\n"
     "differ from the game file refuse the whole apply (exit status 3) unless\n"
     "--force. --reverse takes the mod off again: each field that holds the mod's\n"
     "value goes back to its value before, under the same checks. Prints the\n"
     "changes as diff does; --dry-run also shows the mod file's title, author,\n"
     "description and x- members, and writes nothing. FILE - is standard input.\n"
     "Each file becomes a layer of the stack of applied mods (see 'mods'), in the\n"
     "order given, all files or none. A field that a lower layer or your own edit\n"
     "set, holding neither the file's value nor its value before, is a conflict\n"
     "(exit status 3) unless --force, which lets the later file win. A file already\n"
     "in the stack does nothing; --reverse of one is 'remove FILE'.",
     kJson | kDryRun | kForce | kReverse, "FILE", "FILE", 1},
    {"revert", Command::Revert, "POSITION... [--dry-run] [--json]", "puts craft back as the backup holds them",
     "Writes the {fields} fields of each named craft back to their bytes in the\n"
     "backup and leaves every other craft alone. Craft that already match are\n"
     "reported and not written. --dry-run prints the changes and writes nothing.",
     kJson | kDryRun, "", "POSITION", 1},
    {"mods", Command::Mods, "[--json]", "the stack of applied mods and your own edits",
     "The layers bottom to top, numbered from 1: title (else file name), author,\n"
     "SHA-256, when applied, craft and field counts and which of its fields a\n"
     "higher layer or your own edit covers; then your own edits (values the game\n"
     "file holds that no layer explains).",
     kJson, "", "", 0},
    {"remove", Command::Remove, "LAYER|FILE [--dry-run] [--force] [--json]", "takes one layer off the stack",
     "LAYER is a layer's number as 'mods' shows it; a FILE is matched by its\n"
     "SHA-256. Fields where the layer is on top go back to the value beneath it;\n"
     "fields a higher layer covers keep their value; your own edits stay (--force\n"
     "puts the value beneath over them too). --dry-run writes nothing.",
     kJson | kDryRun | kForce, "LAYER", "", 1},
    {"conflicts", Command::Conflicts, "FILE [FILE...] [--json]", "fields set twice, without writing",
     "Every craft field set by two or more of the files, the layers and your own\n"
     "edits, with each one's value and the winner by order (the last), told as an\n"
     "overlap (a file made on top of another) or a conflict (what apply refuses).\n"
     "Exit status 0 no conflict, 1 conflicts, 2 a problem.",
     kJson, "FILE", "FILE", 1},
    {"where", Command::Where, "", "lists the game folders found in the stores' libraries",
     "Looks for the game (z_vlm__.exe with data/Ship.dat, both files) in the\n"
     "top-level folders of every Steam library, in GOG's list of installed games,\n"
     "in Heroic's list of GOG games, in Lutris's game files, and in the Wine\n"
     "prefixes: Proton's, Lutris's (~/Games), Bottles' and ~/.wine (Heroic,\n"
     "Lutris and Bottles also as Flatpaks). Prints each game folder found and\n"
     "where it was found; on standard error what it searched and what it could\n"
     "not reach (a library listed but absent, such as a card taken out). --find\n"
     "uses the one found; with several, name one with --dir.",
     kNoOptions, "", "", 0},
    {"reapply", Command::Reapply, "[--dry-run] [--force] [--json]", "applies the recorded mods again after an update",
     "After a game update (the backup is still the original the record names, the\n"
     "game file's other bytes changed), or once the game file is the original again\n"
     "(a reinstall, a check of the game's files): shows what changed (size, bytes\n"
     "outside the craft fields, craft that moved), keeps the old backup under a\n"
     "dated name, makes the game file the new backup and writes the layers again\n"
     "from the record. A field whose bottom layer was made over another value than\n"
     "the new version holds is left as the new version has it, with all its\n"
     "layers. A field the update still holds a written value of refuses the whole\n"
     "reapply (exit status 3) unless --force. --dry-run writes nothing.",
     kJson | kDryRun | kForce, "", "", 0},
    {"cut-record", Command::CutRecord, "", "cuts the mod stack record back to where its seal ends",
     "For a record that other text follows (output an earlier version let the shell\n"
     "append to it, as in 'mods >> z_vlm__.exe.mods.json'): writes the whole, sealed\n"
     "record alone again, in one step. Any other record is refused; nothing else changes.",
     kNoOptions, "", "", 0},
    {"move", Command::Move, "LAYER TO [--dry-run] [--json]", "moves a layer to another height of the stack",
     "The layer goes to height TO (1 is the bottom, the number of layers the top);\n"
     "the others keep their order. Each field then shows its topmost enabled\n"
     "layer, and your own edits stay on top. The order decides, so nothing\n"
     "conflicts. Prints every field whose winner or value changes. --dry-run\n"
     "writes nothing.",
     kJson | kDryRun, "LAYER", "TO", 2},
    {"disable", Command::Disable, "LAYER [--dry-run] [--json]", "keeps a layer in the stack but off the game",
     "The layer stays in the stack with everything it holds; its fields show what\n"
     "lies beneath it (the layer below, else the original), and your own edits\n"
     "stay. 'enable' puts it back at its height. --dry-run writes nothing.",
     kJson | kDryRun, "LAYER", "", 1},
    {"enable", Command::Enable, "LAYER [--dry-run] [--json]", "puts a disabled layer back on the game",
     "The layer's fields show again where it is the topmost enabled layer; higher\n"
     "layers and your own edits stay on top. --dry-run writes nothing.",
     kJson | kDryRun, "LAYER", "", 1},
    {"replace", Command::Replace, "LAYER FILE [--dry-run] [--force] [--json]",
     "puts a new version of a mod in its layer's place",
     "FILE becomes the layer at the same height, keeping its id and whether it is\n"
     "enabled. Each value before in FILE is judged against the value beneath that\n"
     "height (the layers below, else the original), as apply judges it against the\n"
     "game: a conflict refuses the replace (exit status 3) unless --force. Higher\n"
     "layers and your own edits stay on top. Prints every field whose winner or\n"
     "value changes. --dry-run writes nothing. FILE - is standard input.",
     kJson | kDryRun | kForce, "LAYER", "FILE", 2},
    {"table", Command::Table, "[--changed] [--csv | --json] [-o FILE [--force]]",
     "every craft and field side by side, or as a spreadsheet",
     "One row per craft found (position, name, key), one column per field in\n"
     "display units; a value that differs from the original (the backup) is\n"
     "marked '*'. --json adds the raw values, the original's and where each value\n"
     "comes from: the original, a layer of the stack, or your own edit. --csv\n"
     "writes a sheet (RFC 4180, UTF-8) of position, key, name, the field names and\n"
     "a check value per row, for import. --changed shows only the craft and\n"
     "fields that differ from the backup, as diff. To standard output unless -o\n"
     "names a file, which is replaced only with --force and never one of the game\n"
     "folder's own.",
     kChanged | kCsv | kJson | kOutput | kForce, "", "", 0},
    {"import", Command::Import, "CSV [-o MODFILE [--force]] [--title T] [--author A]",
     "makes a mod file from a sheet edited in a spreadsheet",
     "Reads a sheet that 'table --csv' wrote and a spreadsheet program edited, and\n"
     "writes a mod file of the cells that differ from the game file, each with its\n"
     "value before, to apply, preview (apply --dry-run) and stack like any mod.\n"
     "Rows are matched by position and key; the name is never read. An empty cell\n"
     "or a column left out keeps the value; columns may stand in any order, with\n"
     "',', ';' or a tab between cells. A row of a craft whose values changed since\n"
     "the sheet was written (its check value) is refused unless --force, so an old\n"
     "sheet never puts back older values. Every problem is named with its line and\n"
     "column, and nothing is written. CSV - is standard input; the mod file goes to\n"
     "standard output unless -o names a file, as for export.",
     kOutput | kForce | kAbout, "CSV", "", 1},
    {"profile", Command::Profile, "save|use|list|delete [NAME] [--dry-run] [--json]",
     "named arrangements of the stack: save, use, list, delete",
     "A profile is the order of the layers and which are enabled, kept in the\n"
     "stack record under NAME. 'profile save NAME' keeps the stack as it stands\n"
     "(replacing a profile of that name); 'profile use NAME' arranges the layers\n"
     "so again (layers applied since stay above them; a layer no longer in the\n"
     "stack refuses it), listing every field whose winner or value changes, and\n"
     "--dry-run writes nothing; 'profile list' shows them; 'profile delete NAME'\n"
     "removes one. NAME is plain text of at most 64 bytes, without '/', '\\' or\n"
     "control characters. 'restore' deletes the profiles with the layers.",
     kJson | kDryRun, "ACTION", "NAME", 1},
});

constexpr std::string_view kProgram = "vellmora-craft";

// A command line refused: a usage error, the reason printed as it stands.
[[nodiscard]] Error Refused(std::string reason) { return Error{ErrorKind::BadUsage, "", std::move(reason)}; }

// Both ends belong to the range, so the last position is one less than the number of entries.
constexpr ValueRange kPositions{0, kCatalogueEntries - 1};

// The separator goes in front of each item after the first, so "1, 2, 3" has no comma at its end
// and an empty list gives an empty text.
[[nodiscard]] std::string CommaList(const auto& items, auto toText) {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += ", ";
    text += toText(item);
  }
  return text;
}

[[nodiscard]] std::string HeadingPositions() {
  return CommaList(NonCraftPositions, [](int position) { return std::to_string(position); });
}

[[nodiscard]] std::string FieldRanges() {
  std::string text;
  for (const FieldInfo& info : kFields) {
    // Pads the name so that the ranges line up. The subtraction is unsigned, so kFieldNameColumn
    // must be no smaller than the longest field name; otherwise it would wrap to a huge count.
    text += "  " + std::string(info.name) + std::string(kFieldNameColumn - info.name.size(), ' ') +
            Describe(info.editable) + "\n";
  }
  return text;
}

// A command's own help, the table's counts filled in.
[[nodiscard]] std::string Description(const CommandInfo& info) {
  // A copy, because the table's text is constant and the marks are replaced in place.
  std::string text(info.description);
  constexpr std::string_view kFieldCountMark = "{fields}";
  // Each search starts again where the last mark stood. The word put there holds no mark itself,
  // so the loop moves on and ends.
  for (std::size_t at = text.find(kFieldCountMark); at != std::string::npos; at = text.find(kFieldCountMark, at))
    text.replace(at, kFieldCountMark.size(), CountInWords(kFieldCount));
  return text;
}

// Commands without operands, such as where, give their bare name with no blank behind it.
[[nodiscard]] std::string UsageLine(const CommandInfo& info) {
  std::string line = std::string(info.name);
  if (!info.operands.empty()) line += " " + std::string(info.operands);
  return line;
}

// The width kept for a usage line in the overview, not counting the two blanks in front of it.
constexpr std::size_t kOverviewColumn = 29;

[[nodiscard]] std::string Overview() {
  std::string text = "\nCommands:\n";
  for (const CommandInfo& info : kCommands) {
    // "list [--json]" has 13 characters, so 16 blanks follow and the summary starts after 31 with
    // the two in front. A line of 29 or more leaves no gap; its summary goes to the next line
    // behind 31 blanks, which puts it in the same column.
    const std::string line = UsageLine(info);
    // A usage line too long for the column puts its summary on the next line.
    const std::string gap = line.size() < kOverviewColumn ? std::string(kOverviewColumn - line.size(), ' ')
                                                          : "\n" + std::string(kOverviewColumn + 2, ' ');
    text += "  " + line + gap + std::string(info.summary) + "\n";
  }
  return text;
}

// The numbers in the lists come from the exit status constants, so those follow a change by
// themselves. The 3 in "exits 3", like the exit statuses in the command table's descriptions, is
// plain text and has to be changed by hand.
[[nodiscard]] std::string GeneralFooter() {
  return "Run '" + std::string(kProgram) + " COMMAND --help' for one command. '--' ends the options,\n" +
         "so a word after it that begins with '-' is an operand.\n"
         "\n"
         "Exit status:\n" +
         "  " + std::to_string(kExitDone) + "  done\n" + "  " + std::to_string(kExitProblem) +
         "  a file or data problem; nothing changed unless stderr says so\n" + "  " + std::to_string(kExitUsage) +
         "  bad usage or values\n" + "  " + std::to_string(kExitValuesDiffer) +
         "  apply refused: values differ from those the mod file was made against, or a\n"
         "     field conflicts with a layer or your own edit (apply, replace, reapply); a\n"
         "     --dry-run exits 3 where the real run would be refused\n" +
         "\nWith diff --exit-code: " + std::to_string(kDiffSame) + " no craft differ, " + std::to_string(kDiffDiffers) +
         " craft differ, " + std::to_string(kDiffProblem) + " a problem\n" + "conflicts: " + std::to_string(kDiffSame) +
         " no conflict, " + std::to_string(kDiffDiffers) + " conflicts, " + std::to_string(kDiffProblem) + " a problem";
}

[[nodiscard]] std::string CommandFooter(const CommandInfo& info) {
  std::string text;
  // Chosen by the operand's name, not by the command, so any command whose first operand is LAYER
  // gets this paragraph.
  if (info.head == "LAYER") {
    text +=
        "LAYER names a layer: an existing mod file by its SHA-256, else a number as\n"
        "'mods' shows it (1 is the bottom), else a title, else a file name; a name\n"
        "that fits several layers is refused.";
  }
  // show and set take the position as their first operand, export and revert as their further
  // ones, so both places are looked at.
  if (info.head == "POSITION" || info.tail == "POSITION") {
    text += "POSITION is a catalogue position, " + Describe(kPositions) + "; the headings of the list\n(" +
            HeadingPositions() + ") are not craft.";
  }
  // Begins with a line break because set's first operand is POSITION, so the paragraph above is
  // already in the text.
  if (info.command == Command::Set) {
    text += "\nASSIGNMENT is FIELD=VALUE; FIELD and the values it takes:\n" + FieldRanges();
  }
  return text;
}

// The pointer leads into the constant table and stays valid as long as the program runs. Null is
// an ordinary answer: it marks the root app for the help, and a word that is no command for
// ShieldProfileAction.
[[nodiscard]] const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& info : kCommands) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

// The usage line first, then what the command does; CLI11 adds the operands,
// the options and the footer.
class HelpFormatter final : public CLI::Formatter {
 public:
  // Left empty because make_usage already prints the description; CLI11 would otherwise add the
  // one-line summary as well.
  std::string make_description(const CLI::App* /*app*/) const override { return {}; }
  std::string make_usage(const CLI::App* app, std::string /*name*/) const override {
    // The root app bears the program's name, which is not in the table, so a null result selects
    // the general usage text.
    const CommandInfo* info = FindCommand(app->get_name());
    if (info == nullptr) {
      return "Usage: " + std::string(kProgram) +
             " [--dir DIR | --find] COMMAND ...\n"
             "Reads and edits the craft of the game in DIR (default: the current folder),\n"
             "which holds data/Ship.dat and z_vlm__.exe; with --find, of the game found\n"
             "in the libraries of Steam, GOG, Heroic, Lutris and Bottles and the Wine\n"
             "and Proton prefixes (see where).\n";
    }
    return "Usage: " + std::string(kProgram) + " [--dir DIR] " + UsageLine(*info) + "\n" + Description(*info) + "\n";
  }
  // Only the root has no parent, so the overview appears in the general help and a command's own
  // help leaves it out.
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode /*mode*/) const override {
    return app->get_parent() == nullptr ? Overview() : std::string();
  }
};

// A whole decimal integer. Numbers beyond long long are clamped, so every range
// check refuses them as out of range rather than as not numbers.
[[nodiscard]] std::optional<long long> ParseInteger(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused as not
  // numbers.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The stop position is tested before the error. For a number that is too large, from_chars still
  // reads past all its digits, so twenty nines get through to the clamping below, while the same
  // digits with an "x" behind them are not a number.
  if (text.empty() || stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return text.starts_with('-') ? LLONG_MIN : LLONG_MAX;
  if (error != std::errc{}) return std::nullopt;
  return value;
}

// `what` names the value in messages ("position", "Pitch value").
[[nodiscard]] Result<int> ParseInRange(const std::string& what, std::string_view text, ValueRange range) {
  const std::optional<long long> value = ParseInteger(text);
  if (!value) return Refused(what + " '" + std::string(text) + "' is not a number");
  // Compared as long long, before any narrowing, so a clamped value fails here too. The message
  // shows the text as typed and not the clamped number.
  if (*value < range.min || *value > range.max) {
    return Refused(what + " " + std::string(text) + " is out of range: " + Describe(range));
  }
  // The value lies within the range by now, so the cast loses nothing as long as the range's own
  // ends fit an int.
  return static_cast<int>(*value);
}

[[nodiscard]] Result<int> ParsePosition(std::string_view text) {
  Result<int> position = ParseInRange("position", text, kPositions);
  // The heading test needs a valid number, so it runs only on success; a failed parse goes back to
  // the caller with its own message.
  if (position && isNonCraft(*position)) {
    return Refused("position " + std::to_string(*position) + " is a heading of the list, not a craft");
  }
  return position;
}

[[nodiscard]] Result<Assignment> ParseAssignment(std::string_view word) {
  // The first '=' divides the word: "Pitch=12" gives the name "Pitch" and the value "12". A second
  // '=' stays in the value, which then fails as a number.
  const std::size_t equals = word.find('=');
  if (equals == std::string_view::npos) {
    return Refused("'" + std::string(word) + "' is not FIELD=VALUE");
  }
  const std::string name(word.substr(0, equals));
  const std::optional<Field> field = FieldByName(name);
  if (!field) return Refused("unknown field '" + name + "' (fields: " + FieldNameList() + ")");
  // The typed value is in display units and is checked against the field's editable range. The
  // Assignment carries that display value on; nothing is turned into raw values here.
  Result<int> display = ParseInRange(name + " value", word.substr(equals + 1), FieldInfoOf(*field).editable);
  if (!display) return display.error();
  return Assignment{*field, *display};
}

// A height of the stack, from 1 (the bottom); the top is known once the record is read.
[[nodiscard]] Result<std::size_t> ParseHeight(std::string_view text) {
  const std::optional<long long> value = ParseInteger(text);
  if (!value) return Refused("height '" + std::string(text) + "' is not a number (1 is the bottom layer)");
  // Refuses 0 and negative numbers, so PlanFor can subtract 1 from the height without wrapping.
  if (*value < 1) return Refused("height " + std::string(text) + " is below the bottom: layers are numbered from 1");
  // Cut to INT_MAX, which loses nothing of use: a number that large is still past the top of a
  // stack and is refused once the layers are counted.
  return static_cast<std::size_t>(std::min<long long>(*value, INT_MAX));
}

// Each position once, in the order given.
[[nodiscard]] Status ParsePositions(const std::vector<std::string>& words, std::vector<int>& positions) {
  for (const std::string& word : words) {
    Result<int> position = ParsePosition(word);
    if (!position) return position.error();
    const int value = *position;
    // Compares the parsed numbers and not the words, so "7" and "07" count as the same position.
    if (std::find(positions.begin(), positions.end(), value) != positions.end()) {
      return Refused("position " + std::to_string(value) + " is named twice");
    }
    positions.push_back(value);
  }
  return Success();
}

// Each field once: two values for one field leave no clear intent.
[[nodiscard]] Status ParseAssignments(const std::vector<std::string>& words, std::vector<Assignment>& assignments) {
  // The set only finds repeats; the order typed is kept in `assignments`. insert() says through
  // `second` whether the field is new, so "Pitch=1 Pitch=2" stops at the second word.
  std::set<Field> named;
  for (const std::string& word : words) {
    Result<Assignment> assignment = ParseAssignment(word);
    if (!assignment) return assignment.error();
    const Assignment& parsed = *assignment;
    if (!named.insert(parsed.field).second) {
      return Refused("field " + std::string(FieldInfoOf(parsed.field).name) + " is named twice");
    }
    assignments.push_back(parsed);
  }
  return Success();
}

// The operands and the output file CLI11 collects for one command.
struct CommandOperands {
  // The first operand as typed. It is empty both when absent and when typed as an empty word,
  // which is why the option is kept as well.
  std::string head;
  std::string output;  // -o
  std::vector<std::string> tail;
  // Owned by the CLI11 app, so it must not outlive that app. It stays null for commands without a
  // first operand.
  CLI::Option* headOption = nullptr;
};

[[nodiscard]] std::size_t OperandCount(const CommandOperands& operands) {
  // The option's own count tells an operand that was left out from one given as empty text. "move
  // 2 1" counts 1 for the head and 1 for the tail.
  const std::size_t head = operands.headOption != nullptr ? operands.headOption->count() : 0;
  return head + operands.tail.size();
}

[[nodiscard]] bool LooksLikeOption(std::string_view word) {
  // A word such as "-5" counts as a value and "-" alone as an operand, while "-x" and anything
  // that begins with "--" count as options. This choice shapes the error message only.
  return word.starts_with("--") || (word.size() > 1 && word[0] == '-' && (word[1] < '0' || word[1] > '9'));
}

// apply's and conflicts' files, in the order given; --reverse takes one.
[[nodiscard]] Status ModFiles(const CommandOperands& operands, Invocation& invocation) {
  // The first file stands in both `file` and `files`; the others go into `files` alone, so that
  // list is the complete one, in order.
  invocation.file = PathFromUtf8(operands.head);
  invocation.files.push_back(invocation.file);
  for (const std::string& word : operands.tail) invocation.files.push_back(PathFromUtf8(word));
  if (invocation.reverse && invocation.files.size() > 1) return Refused("apply --reverse takes one FILE");
  // The stream can be read through only once, so a second "-" would find nothing left.
  if (std::count_if(invocation.files.begin(), invocation.files.end(), NamesStandardStream) > 1)
    return Refused("standard input (-) can be named once");
  // conflicts always answers through its exit status and has no option for it, so the flag is set
  // here. apply has no --exit-code either, so setting it to false there overwrites nothing the
  // user gave.
  invocation.exitCode = invocation.command == Command::Conflicts;
  return Success();
}

// CLI11 would take profile's "list" for the list command: it goes in under
// a name no command has, and comes back as "list" in ParseProfile.
constexpr std::string_view kShieldedList = "\x1flist";

// Works on a copy in the order typed, so it has to run before the words are reversed for CLI11.
[[nodiscard]] std::vector<std::string> ShieldProfileAction(const std::vector<std::string>& args) {
  std::vector<std::string> words = args;
  // The first word without a leading dash that names a command is taken as the command.
  const auto command = std::find_if(words.begin(), words.end(), [](const std::string& word) {
    return !word.starts_with("-") && FindCommand(word) != nullptr;
  });
  if (command == words.end() || *command != "profile") return words;
  // Skips options between the command and its action, so the word is found in "profile --json
  // list" too. Other actions are left as typed.
  const auto action =
      std::find_if(std::next(command), words.end(), [](const std::string& word) { return !word.starts_with("-"); });
  if (action != words.end() && *action == "list") *action = std::string(kShieldedList);
  return words;
}

// profile ACTION [NAME]: list takes no name, the others one plain name.
[[nodiscard]] Status ParseProfile(const CommandOperands& operands, Invocation& invocation) {
  static const std::map<std::string, ProfileAction, std::less<>> kActions = {{"save", ProfileAction::Save},
                                                                             {"use", ProfileAction::Use},
                                                                             {"list", ProfileAction::List},
                                                                             {"delete", ProfileAction::Delete}};
  // Takes the shield off for the lookup. operands.head itself keeps the shielded word, which is
  // why the message for list below is spelled out and not built from it.
  const auto action = kActions.find(operands.head == kShieldedList ? std::string("list") : operands.head);
  if (action == kActions.end())
    return Refused("profile expects save, use, list or delete, not '" + operands.head + "'");
  invocation.profileAction = action->second;
  const bool named = action->second != ProfileAction::List;
  // The table asks for one operand only, the action, because list needs no more. The missing or
  // surplus name is therefore caught here: none for list, exactly one for the others.
  if (operands.tail.size() != (named ? 1U : 0U)) {
    return Refused(named ? "profile " + operands.head + " expects one NAME" : "profile list takes no NAME");
  }
  if (invocation.dryRun && action->second != ProfileAction::Use) return Refused("--dry-run goes with profile use");
  // list ends here, before the tail is read: its tail is empty, and front() on an empty vector is
  // undefined.
  if (!named) return Success();
  invocation.profileName = operands.tail.front();
  if (const std::optional<std::string> problem = mods::ProfileNameProblem(invocation.profileName)) {
    // A refused name may be very long, so the message shows no more than its first 40 bytes and
    // three dots.
    const std::string shown =
        invocation.profileName.size() > 40 ? invocation.profileName.substr(0, 40) + "..." : invocation.profileName;
    return Refused("the profile name '" + EscapeControls(shown) + "' " + *problem +
                   ": a name is plain text of at most " + std::to_string(mods::kLongestProfileName) + " bytes");
  }
  return Success();
}

// Checks the operands of the command CLI11 has matched and stores them.
[[nodiscard]] ParsedCommandLine ParseOperands(const CommandInfo& info, const CommandOperands& operands,
                                              Invocation invocation) {
  // This has to come first. move and replace need two operands and have one head, so passing this
  // test means their tail holds at least one word and front() below is valid.
  if (OperandCount(operands) < info.least) {
    return Refused(std::string(info.name) + " expects " + std::string(info.operands));
  }
  // Despite its name, `error` tests true while all is well. "if (error)" below therefore means
  // that no check has failed yet, and it keeps a later check from covering the first failure.
  Status error = Success();
  switch (info.command) {
    // One position goes through the same parser as a list of them, so headings and ranges are
    // refused alike.
    case Command::Show: error = ParsePositions({operands.head}, invocation.positions); break;
    case Command::Set:
      error = ParsePositions({operands.head}, invocation.positions);
      if (error) error = ParseAssignments(operands.tail, invocation.assignments);
      break;
    case Command::Export:
      invocation.file = PathFromUtf8(operands.output);
      // Without -o the file is empty and there is nothing to replace. "-o -" leaves the path "-",
      // which is not empty, so --force passes with it.
      if (invocation.force && invocation.file.empty()) error = Refused("export --force replaces only a file -o names");
      if (error && invocation.all && !invocation.changedOnly) error = Refused("export --all goes with --changed");
      if (error) error = ParsePositions(operands.tail, invocation.positions);
      break;
    case Command::Revert: error = ParsePositions(operands.tail, invocation.positions); break;
    // table and import share this case. table has no first operand, so its `sheet` stays empty;
    // for import it is the CSV.
    case Command::Table:
    case Command::Import:
      invocation.file = PathFromUtf8(operands.output);
      invocation.sheet = PathFromUtf8(operands.head);
      // Only table is held to this: for import, --force also lets through rows whose craft
      // changed, so it has a use without -o.
      if (info.command == Command::Table && invocation.force && invocation.file.empty())
        error = Refused("table --force replaces only a file -o names");
      // import has neither --csv nor --json, so both flags are false there and the test passes it
      // by.
      if (error && invocation.csv && invocation.json) error = Refused("table takes --csv or --json, not both");
      break;
    case Command::Apply:
    case Command::Conflicts: error = ModFiles(operands, invocation); break;
    case Command::MakeDemo:
    // remove keeps its operand in `file`, while move, disable, enable and replace keep theirs in
    // `layer`.
    case Command::Remove: invocation.file = PathFromUtf8(operands.head); break;
    case Command::Move:
      invocation.layer = operands.head;
      // CLI11 collects any number of further operands, so a surplus one has to be refused here;
      // "move 2 1 3" names "3".
      if (operands.tail.size() > 1) {
        error = Refused("unexpected argument '" + operands.tail[1] + "' for move");
      } else if (Result<std::size_t> height = ParseHeight(operands.tail.front())) {
        invocation.height = *height;
      } else {
        error = height.error();
      }
      break;
    case Command::Disable:
    case Command::Enable: invocation.layer = operands.head; break;
    case Command::Profile: error = ParseProfile(operands, invocation); break;
    case Command::Replace:
      invocation.layer = operands.head;
      // The new file is the further operand here and the layer the first one, unlike apply, whose
      // first operand is already a file.
      invocation.file = PathFromUtf8(operands.tail.front());
      if (operands.tail.size() > 1) error = Refused("unexpected argument '" + operands.tail[1] + "' for replace");
      break;
    // These take no operands, so there is nothing to store. They are listed in place of a default
    // so that a compiler can warn when a new command has no case.
    case Command::List:
    case Command::Diff:
    case Command::Restore:
    case Command::Mods:
    case Command::Where:
    case Command::Reapply:
    case Command::CutRecord: break;
  }
  if (!error) return error.error();
  return invocation;
}

// What CLI11 left over, less the "--" that ended the options: CLI11 reads the
// words after it as operands but keeps the mark itself among the leftovers.
[[nodiscard]] std::vector<std::string> Remaining(const CLI::App& app) {
  std::vector<std::string> left = app.remaining();
  // Removes each "--" and nothing else; a word that follows it and was not taken as an operand is
  // still reported.
  std::erase(left, "--");
  return left;
}

// The words CLI11 did not match: an unknown option or command, or one operand too many.
[[nodiscard]] std::optional<Error> Unmatched(const CLI::App& root, const CLI::App* command) {
  // The root's leftovers come first: with a mistyped command no subcommand is matched, and
  // "unknown command" tells the user more than "no command given".
  if (std::vector<std::string> left = Remaining(root); !left.empty()) {
    const std::string what = LooksLikeOption(left.front()) ? "option" : "command";
    return Refused("unknown " + what + " '" + left.front() + "' (see --help)");
  }
  // Also guards the lines below, which go through the pointer.
  if (command == nullptr) return Refused("no command given (see --help)");
  if (std::vector<std::string> left = Remaining(*command); !left.empty()) {
    // The same leftover list holds mistyped options and surplus operands; the look of the first
    // word decides which message is given.
    if (LooksLikeOption(left.front())) {
      return Refused("unknown option '" + left.front() + "' for " + command->get_name());
    }
    return Refused("unexpected argument '" + left.front() + "' for " + command->get_name());
  }
  return std::nullopt;
}

[[nodiscard]] std::string OperandHelp(std::string_view operand) {
  if (operand == "POSITION") return "a catalogue position";
  if (operand == "ASSIGNMENT") return "FIELD=VALUE, each field once";
  if (operand == "FILE") return "the mod file, - for standard input";
  if (operand == "LAYER") return "a layer: its mod file, number (see mods), title or file name";
  if (operand == "TO") return "the height to move it to, 1 for the bottom";
  if (operand == "CSV") return "the sheet, - for standard input";
  if (operand == "ACTION") return "save, use, list or delete";
  if (operand == "NAME") return "the profile's name";
  // What remains is DIR, the operand of make-demo. A new operand name without a line above would
  // be described as a folder.
  return "the folder to write";
}

// CLI11 keeps references to the members bound here and writes to them while parsing, so
// `invocation` and `operands` must stay where they are until the parse is over.
void AddOptions(CLI::App& app, const CommandInfo& info, Invocation& invocation, CommandOperands& operands) {
  // Words that do not fit are kept as leftovers instead of raising CLI11's own error; Unmatched
  // reports them.
  app.allow_extras();
  // A name without dashes makes an operand in CLI11, and operands are filled in the order they are
  // added, so the head has to be added before the tail. The empty type name keeps CLI11's type
  // label out of the help.
  if (!info.head.empty())
    operands.headOption = app.add_option(std::string(info.head), operands.head, OperandHelp(info.head))->type_name("");
  if (!info.tail.empty()) app.add_option(std::string(info.tail), operands.tail, OperandHelp(info.tail))->type_name("");
  if ((info.options & kJson) != 0U) app.add_flag("--json", invocation.json, "print JSON for scripts");
  if ((info.options & kDryRun) != 0U) app.add_flag("--dry-run", invocation.dryRun, "print the changes, write nothing");
  // One flag with a meaning that depends on the command, so its help text is chosen for each.
  // import is tested before `writesFile`, which is true for it as well and would give it the
  // shorter text.
  if ((info.options & kForce) != 0U) {
    const bool writesFile =
        info.command == Command::Export || info.command == Command::Table || info.command == Command::Import;
    app.add_flag("--force", invocation.force,
                 info.command == Command::Import    ? "replace the file -o names; take rows whose craft changed since"
                 : writesFile                       ? "replace the file -o names if it exists"
                 : info.command == Command::Remove  ? "put the value beneath over your own edits too"
                 : info.command == Command::Restore ? "keep a game file of other bytes aside, then restore"
                 : info.command == Command::Apply
                     ? "write even where the values before differ; a file in the stack is written again"
                     : "write even where the values before differ");
  }
  if ((info.options & kReverse) != 0U)
    app.add_flag("--reverse", invocation.reverse, "take the mod off: its fields back to their values before");
  if ((info.options & kExitCode) != 0U)
    app.add_flag("--exit-code", invocation.exitCode, "exit status 1 when craft differ, 2 on a problem");
  if ((info.options & kChanged) != 0U)
    app.add_flag("--changed", invocation.changedOnly,
                 info.command == Command::Table ? "only the craft and fields that differ from the backup"
                                                : "only the fields that differ from the backup");
  if ((info.options & kCsv) != 0U) app.add_flag("--csv", invocation.csv, "write a sheet (CSV) for spreadsheets");
  // export and import share the title and author, but only export takes a description.
  if ((info.options & kAbout) != 0U) {
    app.add_option("--title", invocation.title, "the mod file's title")->type_name("T");
    app.add_option("--author", invocation.author, "the mod file's author")->type_name("A");
    if (info.command == Command::Export)
      app.add_option("--description", invocation.description, "what the mod does")->type_name("D");
  }
  if ((info.options & kAll) != 0U)
    app.add_flag("--all", invocation.all, "with --changed: also the fields the mods applied as layers set");
  // Without this option operands.output stays empty, which ParseOperands passes on as an empty
  // path.
  if ((info.options & kOutput) != 0U)
    app.add_option("-o,--output", operands.output,
                   info.command == Command::Table ? "write the table here, - for standard output"
                                                  : "write the mod file here, - for standard output")
        ->type_name(info.command == Command::Import ? "MODFILE" : "FILE");
}

}  // namespace

// Only the exact path "-" counts, so a file of that name can still be given as "./-".
bool NamesStandardStream(const std::filesystem::path& file) { return file == "-"; }

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // Shared by all commands: each one's --json, for example, is bound to the same member, and a
  // command that was not typed leaves it alone.
  Invocation invocation;
  CLI::App root{"", std::string(kProgram)};
  root.formatter(std::make_shared<HelpFormatter>());
  root.footer(GeneralFooter());
  // Keeps unknown words before a command as leftovers, so that Unmatched can name them.
  root.allow_extras();
  // Starts from the Invocation's own default, which therefore stands when --dir is not given.
  // CLI11 fills a string, and it becomes a path after the parse.
  std::string folder = invocation.gameFolder.string();
  CLI::Option* dir = root.add_option("--dir", folder, "the game folder")->type_name("DIR");
  // With excludes(), giving both --dir and --find is an error raised by the parse.
  root.add_flag("--find", invocation.findGame, "the one game folder found in the stores' libraries")->excludes(dir);
  root.set_version_flag("--version", VersionLine(kProgram));

  // Must be a container that does not move its elements: CLI11 holds references into each
  // CommandOperands while more commands are added. A map keeps them in place; a vector could move
  // them as it grows.
  std::map<const CLI::App*, std::pair<const CommandInfo*, CommandOperands>> commands;
  for (const CommandInfo& info : kCommands) {
    CLI::App* command = root.add_subcommand(std::string(info.name), std::string(info.summary));
    command->footer(CommandFooter(info));
    // The operands record is created by this first access and bound at once; the table row is put
    // beside it on the next line.
    AddOptions(*command, info, invocation, commands[command].second);
    commands[command].first = &info;
  }

  // CLI11 takes the words last first. "/?" asks for help as on Windows.
  std::vector<std::string> reversed = ShieldProfileAction(args);
  // Done after the profile action is shielded, since that search needs the words first to last.
  std::reverse(reversed.begin(), reversed.end());
  // Replaces whole words only, wherever they stand, so "/?" after a command asks for that
  // command's help.
  std::replace(reversed.begin(), reversed.end(), std::string("/?"), std::string("--help"));
  try {
    root.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CLI11 passes this call on to a subcommand it has already matched, so the same line gives the
    // general help or one command's own.
    return HelpRequest{root.help()};
  } catch (const CLI::CallForVersion& version) {
    return HelpRequest{std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    return Refused(error.what());
  }
  const std::vector<CLI::App*> chosen = root.get_subcommands();
  const CLI::App* command = chosen.empty() ? nullptr : chosen.front();
  // Has to come before the lookup below: with no command the pointer is null, which is not a key
  // of the map, and at() would throw.
  if (std::optional<Error> error = Unmatched(root, command)) return *error;
  invocation.gameFolder = PathFromUtf8(folder);
  const auto& [info, operands] = commands.at(command);
  invocation.command = info->command;
  // The parse is over, so nothing writes through CLI11's references any more and the Invocation
  // can be moved. `root` is still alive here, which OperandCount needs in order to ask the head
  // option for its count.
  return ParseOperands(*info, operands, std::move(invocation));
}

}  // namespace vellmora::cli
