#pragma once
// Every craft side by side: table prints it (text, JSON or a CSV sheet),
// import turns a sheet edited in a spreadsheet into a mod file. The table,
// the sheet and the import's checks live in the mod library (mods/TableSheet.h).

#include <istream>
#include <ostream>

#include "os/Result.h"
#include "tools/cli/CommandLine.h"
#include "tools/cli/Commands.h"
#include "tools/cli/GameFolder.h"

namespace vellmora::cli {

[[nodiscard]] Result<Effect> PrintCraftTable(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                             std::ostream& notes);
// `in` holds the sheet named "-".
[[nodiscard]] Result<Effect> ImportSheet(GameFolder& folder, const Invocation& invocation, std::istream& in,
                                         std::ostream& out, std::ostream& notes);

}  // namespace vellmora::cli
