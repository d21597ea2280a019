#pragma once
// Every craft of a game side by side: a row per craft found, a cell per
// field, each with the value the game holds, the original's (the backup's)
// and where the value comes from in the stack's words. Built from the stack
// as it is read, so the tool and the window show the same table.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "mods/StackOnGame.h"

namespace vellmora::mods {

inline constexpr std::string_view kFromOriginal = "the original";

struct TableCell {
  int raw;             // the stored value the game holds
  int originalRaw;     // the original's
  std::string source;  // "layer 2, Fighter Rebalance", "your own edit", "the original"
  [[nodiscard]] bool changed() const { return raw != originalRaw; }
};

struct TableRow {
  int position;
  std::string name;                          // UTF-8, as the catalogue gives it
  std::string key;                           // UTF-8
  std::array<TableCell, kFieldCount> cells;  // indexed by Field

  [[nodiscard]] const TableCell& cell(Field field) const { return cells[static_cast<std::size_t>(field)]; }
  [[nodiscard]] bool changed() const;
  // The stored values, as the check value covers them.
  [[nodiscard]] CraftAttributes raw() const;
};

struct CraftTable {
  std::vector<TableRow> rows;  // in catalogue order
  int notFound = 0;            // craft of the catalogue whose key the game file does not hold
};

// A row per catalogue position that is a craft and found in `view`'s game.
[[nodiscard]] CraftTable BuildCraftTable(const CraftCatalogue& catalogue, const StackView& view);

// The rows (and fields) that differ from the original, as diff means it.
[[nodiscard]] CraftTable OnlyChangedRows(const CraftTable& table);
[[nodiscard]] std::vector<Field> ChangedFields(const CraftTable& table);

// The value shown for a stored one: the window's display units.
[[nodiscard]] int DisplayValue(Field field, int raw);

// A short text that changes with any stored value of the craft: a sheet
// carries it per row, so that an import sees a craft changed since.
[[nodiscard]] std::string CheckValue(std::string_view key, const CraftAttributes& raw);

// The columns of a sheet of the table: position, key and name, the stored
// field names, then the check value.
inline constexpr std::string_view kPositionColumn = "position";
inline constexpr std::string_view kKeyColumn = "key";
inline constexpr std::string_view kNameColumn = "name";
inline constexpr std::string_view kCheckColumn = "check";
[[nodiscard]] std::vector<std::string_view> TableColumnNames();

}  // namespace vellmora::mods
