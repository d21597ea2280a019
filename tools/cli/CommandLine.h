#pragma once
// The tool's command line, turned into an Invocation, a text to print (help,
// version) or a usage error naming the bad word. Everything that can be judged
// without the game files (commands, options, positions, field names and value
// ranges) is judged here, so a refused command never opens a file.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "craft/Attributes.h"
#include "mods/ModPlan.h"

namespace vellmora::cli {

enum class Command {
  List,
  Show,
  Set,
  Diff,
  Restore,
  MakeDemo,
  Export,
  Apply,
  Revert,
  Mods,
  Remove,
  Conflicts,
  Reapply,
  Where,
  Table,
  Import,
  Move,
  Disable,
  Enable,
  Replace,
  Profile,
  CutRecord,
};

// profile's second word.
enum class ProfileAction { Save, Use, List, Delete };

struct Assignment {
  Field field;
  int display;  // in display units, within the field's editable range
};

struct Invocation {
  std::filesystem::path gameFolder = ".";
  bool findGame = false;  // --find: the game folder is the one the search finds
  Command command = Command::List;
  bool json = false;
  std::vector<int> positions;           // show and set (one), export, revert
  std::vector<Assignment> assignments;  // set
  std::filesystem::path
      file;  // make-demo: the folder; apply: the first mod file; export: -o; remove: LAYER|FILE; replace: FILE
  std::vector<std::filesystem::path> files;  // apply, conflicts: every mod file, in the order given
  std::string layer;       // move, disable, enable, replace: the layer as named (a file, number, title, file name)
  std::size_t height = 0;  // move: where to, from 1 (the bottom)
  ProfileAction profileAction = ProfileAction::List;  // profile
  std::string profileName;                            // profile save, use, delete: plain text, bounded
  bool changedOnly = false;                           // export, table
  bool all = false;                                   // export --changed: the whole stack's result, not only own edits
  bool dryRun = false;                                // apply, revert
  bool force = false;                                 // apply; export, table, import: replace the file -o names
  bool reverse = false;                               // apply: take the mod off again
  bool exitCode = false;                              // diff: exit status 1 when craft differ; conflicts: always
  bool csv = false;                                   // table: a spreadsheet
  std::filesystem::path sheet;                        // import: the CSV file, - for standard input
  std::string title;                                  // import, export: of the mod file made
  std::string author;                                 // import, export
  std::string description;                            // export
};

// "-" as apply's FILE or export's -o: standard input or output, as in other tools.
[[nodiscard]] bool NamesStandardStream(const std::filesystem::path& file);

// The tool's exit statuses, as --help and the README list them.
enum ExitStatus : int {
  kExitDone = 0,
  kExitProblem = 1,       // a file or data problem; nothing changed unless stderr says otherwise
  kExitUsage = 2,         // bad usage or values; no file opened
  kExitValuesDiffer = 3,  // apply refused: values differ from those the mod file was made against
};
// diff --exit-code, as diff(1) and git: no craft differ, craft differ, any
// problem; conflicts the same for fields set twice.
enum DiffExitStatus : int { kDiffSame = 0, kDiffDiffers = 1, kDiffProblem = 2 };

// Printed as it stands, exit status 0.
struct HelpRequest {
  std::string text;
};

// A command line that names what cannot be done is an Error of kind
// BadUsage: no file was opened.
using ParsedCommandLine = std::variant<Invocation, HelpRequest, Error>;

// A count as help texts write it: in words up to twenty, in digits beyond.
[[nodiscard]] std::string CountInWords(std::size_t count);

// `args` are the words after the program name.
[[nodiscard]] ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

using mods::Describe;

}  // namespace vellmora::cli
