#pragma once
// The commands that rearrange the stack: move, disable and enable without
// a mod file, replace with a new version of one, and the profiles that
// name an arrangement. The plans and the write live in the mod library
// (mods/StackArrange.h); these name the layer, print and say what changed.

#include <istream>
#include <ostream>

#include "os/Result.h"
#include "tools/cli/CommandLine.h"
#include "tools/cli/Commands.h"
#include "tools/cli/GameFolder.h"

namespace vellmora::cli {

// move LAYER TO, disable LAYER, enable LAYER, as `invocation.command` says.
[[nodiscard]] Result<Effect> ArrangeLayers(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                           std::ostream& notes);

// replace LAYER FILE: `in` holds FILE -.
[[nodiscard]] Result<Effect> ReplaceLayer(GameFolder& folder, const Invocation& invocation, std::istream& in,
                                          std::ostream& out, std::ostream& notes);

// profile save|use|list|delete [NAME].
[[nodiscard]] Result<Effect> UseProfiles(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                         std::ostream& notes);

}  // namespace vellmora::cli
