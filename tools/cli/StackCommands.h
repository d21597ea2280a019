#pragma once
// The commands of the stack of applied mods: apply of one or several mod
// files as layers, mods, remove, conflicts, and revert and restore where a
// record exists. The model and every write live in the mod library
// (mods/StackSteps.h); these read the command line and print.

#include <istream>
#include <ostream>
#include <vector>

#include "os/Result.h"
#include "tools/cli/CommandLine.h"
#include "tools/cli/Commands.h"
#include "tools/cli/GameFolder.h"
#include "mods/ModFile.h"
#include "mods/StackSteps.h"

namespace vellmora::cli {

// `in` holds the mod file named "-"; `notes` get what a person should know
// besides the report (a step found pending and settled, a file already applied).
[[nodiscard]] Result<Effect> ApplyFiles(GameFolder& folder, const Invocation& invocation, std::istream& in,
                                        std::ostream& out, std::ostream& notes);
[[nodiscard]] Result<Effect> ListMods(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                      std::ostream& notes);
[[nodiscard]] Result<Effect> RemoveLayer(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                         std::ostream& notes);
// Effect::CraftDiffer when fields are set twice.
[[nodiscard]] Result<Effect> ShowConflicts(GameFolder& folder, const Invocation& invocation, std::istream& in,
                                           std::ostream& out, std::ostream& notes);
// revert: with a record, the craft are taken out of every layer too.
[[nodiscard]] Result<Effect> RevertCraft(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                         std::ostream& notes);
// reapply: the recorded mods written again over an updated or wiped game.
// cut-record: the record that other text follows cut back to it.
[[nodiscard]] Status CutRecord(GameFolder& folder, std::ostream& out);
[[nodiscard]] Result<Effect> Reapply(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                     std::ostream& notes);
// export's mod file of `positions`: with a record, --changed gives the own
// edits (before: what the layers give), --changed --all every difference
// from the backup, as without one.
[[nodiscard]] Result<mods::ModFile> ExportChanges(GameFolder& folder, const Invocation& invocation,
                                                  const std::vector<int>& positions);
// restore: with a record, the record is emptied too.
[[nodiscard]] Status RestoreGame(GameFolder& folder, bool force, std::ostream& out, std::ostream& notes);
// restore --dry-run: what restore would take away, the stack's layers, own edits and profiles; writes nothing.
[[nodiscard]] Status ShowRestore(GameFolder& folder, std::ostream& out, std::ostream& notes);

}  // namespace vellmora::cli
