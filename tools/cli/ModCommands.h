#pragma once
// The commands that move craft values as changes: export writes them to a mod
// file, apply writes a mod file's values into the game file, revert puts craft
// back as the backup holds them. Apply and revert check everything before the
// first byte and write all the craft or none.

#include <istream>
#include <ostream>

#include "craft/Result.h"
#include "tools/cli/CommandLine.h"
#include "tools/cli/Commands.h"
#include "tools/cli/GameFolder.h"

namespace vellmora::cli {

[[nodiscard]] Status Export(GameFolder& folder, const Invocation& invocation, std::ostream& out);
// Written only when a craft was written: a craft that already holds its
// values, or a dry run, leaves the game file alone.
// `in` holds the mod file when the invocation names "-".
[[nodiscard]] Result<Effect> Apply(GameFolder& folder, const Invocation& invocation, std::istream& in,
                                   std::ostream& out);
[[nodiscard]] Result<Effect> Revert(GameFolder& folder, const Invocation& invocation, std::ostream& out);

}  // namespace vellmora::cli
