#pragma once
// The commands of vellmora-craft, the command-line companion of the editor.
// A parsed Invocation comes in; every byte of the game folder goes through the
// craft library (GameFile for the game executable, with its backup, sync and
// read-back checks); what was found goes out as text or JSON, and every
// failure comes back as one Error naming the file and the reason.

#include <ostream>

#include "craft/Result.h"
#include "tools/cli/CommandLine.h"

namespace vellmora::cli {

[[nodiscard]] Status RunCommand(const Invocation& invocation, std::ostream& out);

}  // namespace vellmora::cli
