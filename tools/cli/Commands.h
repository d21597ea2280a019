#pragma once
// tools/ holds the command-line companion vellmora-craft (tools/cli) and the
// demo game folder maker the tool, the tests and the benchmarks share. It
// stands on mods/, stores/, craft/ and os/, never on the editor or the window.
//
// The commands of vellmora-craft, the command-line companion of the editor.
// A parsed Invocation comes in; every byte of the game folder goes through the
// craft library (GameFile for the game executable, with its backup, sync and
// read-back checks); what was found goes out as text or JSON, printed once
// the game file is closed, and every failure comes back as one Error naming
// the file and the reason.

#include <istream>
#include <ostream>

#include "os/Result.h"
#include "tools/cli/CommandLine.h"

namespace vellmora::cli {

// Whether the command changed files: a script must be able to tell a change
// that was made from one that was not, even when the report of it was lost.
// diff says whether craft differ, for --exit-code. A dry run that the real
// run would refuse (exit status 3) prints its whole document and says so.
enum class Effect { NothingWritten, Written, CraftDiffer, WouldBeRefused };

// `in` is read only for apply - (the mod file on standard input); `notes` get
// what a person should know besides the report, such as diff's missing backup.
[[nodiscard]] Result<Effect> RunCommand(const Invocation& invocation, std::istream& in, std::ostream& out,
                                        std::ostream& notes);

}  // namespace vellmora::cli
