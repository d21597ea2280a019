#pragma once
// The craft table as a spreadsheet and back: written as CSV with a header
// of the stored field names, values in display units and a check value per
// row; read back as a mod file of the cells that differ from the game, so a
// sheet edited elsewhere is previewed, applied and stacked like any mod.

#include <string>
#include <string_view>
#include <vector>

#include "mods/CraftTable.h"
#include "mods/Csv.h"
#include "mods/ModFile.h"

namespace vellmora::mods {

// Every row and field; with `changedOnly` the rows and fields that differ
// from the original, a cell of an unchanged field left empty (which an
// import reads as unchanged).
[[nodiscard]] std::string TableCsv(const CraftTable& table, bool changedOnly);

struct ImportOptions {
  bool force = false;  // rows whose craft changed since the sheet was written are taken too
  std::string title;   // of the mod file made; none when empty
  std::string author;
  std::string tool;  // the program that makes it
};

struct SheetImport {
  ModFile mod;                     // the cells that differ from the game, each with its value before
  std::vector<std::string> notes;  // what a person should know ("line 4: the name ... is not used")
};

// Rows are matched to `game` by position and key; an empty cell or a column
// left out keeps the game's value. Every problem (a key or position that is
// not the game's, a cell that is not a whole number in its field's range, a
// row whose craft changed since, unless forced) is a BadSheet Error naming
// `fileName`, all of them with line and column.
[[nodiscard]] Result<SheetImport> ImportSheet(std::string_view text, const std::string& fileName,
                                              const CraftTable& game, const ImportOptions& options);

}  // namespace vellmora::mods
