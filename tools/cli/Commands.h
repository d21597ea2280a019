#pragma once
// The commands of vellmora-craft, the command-line companion of the editor.
// A parsed Invocation comes in; every byte of the game folder goes through the
// craft library (GameFile for the game executable, with its backup, sync and
// read-back checks); what was found goes out as text or JSON, printed once
// the game file is closed, and every failure comes back as one Error naming
// the file and the reason.

#include <ostream>

#include "craft/Result.h"
#include "tools/cli/CommandLine.h"

namespace vellmora::cli {

// Whether the command changed files: a script must be able to tell a change
// that was made from one that was not, even when the report of it was lost.
enum class Effect { NothingWritten, Written };

[[nodiscard]] Result<Effect> RunCommand(const Invocation& invocation, std::ostream& out);

}  // namespace vellmora::cli
