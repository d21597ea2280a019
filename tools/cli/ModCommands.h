#pragma once
// The commands that move craft values as changes: export writes them to a mod
// file, apply writes a mod file's values into the game file, revert puts craft
// back as the backup holds them. Apply and revert check everything before the
// first byte and write all the craft or none.

#include <istream>
#include <optional>
#include <ostream>
#include <span>

#include "os/Result.h"
#include "tools/cli/CommandLine.h"
#include "tools/cli/Commands.h"
#include "tools/cli/GameFolder.h"
#include "tools/cli/Report.h"

namespace vellmora::cli {

[[nodiscard]] Status Export(GameFolder& folder, const Invocation& invocation, std::ostream& out);
// `text` of `craft` craft to standard output, or to the file -o names (a new
// one, or with --force one that exists, replaced whole), never to one of the
// game folder's own files or names.
[[nodiscard]] Status WriteOutput(const GameFolder& folder, const Invocation& invocation, const std::string& text,
                                 std::size_t craft, std::ostream& out);
// Written only when a craft was written: a craft that already holds its
// values, or a dry run, leaves the game file alone.
// `in` holds the mod file when the invocation names "-".
[[nodiscard]] Result<Effect> Apply(GameFolder& folder, const Invocation& invocation, std::istream& in,
                                   std::ostream& out);
[[nodiscard]] Result<Effect> Revert(GameFolder& folder, const Invocation& invocation, std::ostream& out);

// Checks and writes share one lock, so no other editor writes in between; a
// dry run writes nothing and needs none.
[[nodiscard]] Result<std::optional<GameFileLock>> LockUnlessDryRun(GameFolder& folder, bool dryRun);

// Where a dry run found each craft of `mod`, and the offset the mod file
// records where that differs.
void PrintPlaces(const GameFolder& folder, std::span<const CraftChange> changes, const mods::ModFile& mod,
                 std::ostream& out);

}  // namespace vellmora::cli
