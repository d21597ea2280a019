#pragma once
// The craft table as the tool prints it: aligned text for people, JSON for
// scripts (docs/json-output.md), both from the mod library's table.

#include <string>

#include "mods/CraftTable.h"

namespace vellmora::cli {

// `changedOnly`: the fields that differ from the original in any row are the
// columns, and a cell that does not differ is left blank.
[[nodiscard]] std::string TableText(const mods::CraftTable& table, bool changedOnly);
// `changedOnly`: each craft with the fields that differ only.
[[nodiscard]] std::string TableJson(const mods::CraftTable& table, bool changedOnly);

}  // namespace vellmora::cli
