#pragma once
// The tool's side of the game search: --find takes the one game folder found
// (never a guess among several), and `where` lists what was found and where.

#include <filesystem>
#include <ostream>

#include "os/Result.h"
#include "stores/SearchSteps.h"
#include "tools/cli/Commands.h"

namespace vellmora::cli {

// The folder for --find; several or none are an error, and several are
// listed on `notes` first, so the user can name one with --dir.
[[nodiscard]] Result<std::filesystem::path> FoundGameFolder(const GameSearchResult& search, std::ostream& notes);

// `where`: each game folder found with where it was found; what was
// searched, and what could not be, goes to `notes`. None found is an error
// naming what was searched.
[[nodiscard]] Result<Effect> Where(const GameSearchResult& search, std::ostream& out, std::ostream& notes);

}  // namespace vellmora::cli
