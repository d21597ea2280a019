/*
 * Renders a craft table as aligned text or as JSON. The text form runs over the rows twice: once
 * to find the widths, then to print with them, so both passes must format a cell through the same
 * CellText call. With changedOnly, unchanged cells are blanked or left out here, but rows are not:
 * the caller passes a table already cut down to the rows it wants.
 */
#include "tools/cli/TableReport.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "os/AnsiText.h"
#include "tools/cli/Report.h"

namespace vellmora::cli {

namespace {

using Json = nlohmann::ordered_json;
using mods::CraftTable;
using mods::TableCell;
using mods::TableRow;

// Column heads short enough for a terminal, in the order of the fields.
constexpr std::array<std::string_view, kFieldCount> kHeads = {"Hyper", "Shld",  "ShRate", "Hull", "Power",
                                                              "Speed", "Accel", "Pitch",  "Roll", "Las1",
                                                              "Las2",  "Miss",  "Mult",   "Count"};

[[nodiscard]] std::vector<Field> Columns(const CraftTable& table, bool changedOnly) {
  if (changedOnly) return mods::ChangedFields(table);
  std::vector<Field> fields;
  for (const FieldInfo& info : kFields) fields.push_back(info.field);
  return fields;
}

// Counts bytes, which is enough for the ASCII heads and numbers given to it; names go through
// Padded. The size test also keeps the unsigned subtraction from wrapping.
[[nodiscard]] std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The last character is a star or a space, so digits line up: "9*" above "9 ".
[[nodiscard]] std::string CellText(const TableCell& cell, Field field, bool changedOnly) {
  if (changedOnly && !cell.changed()) return " ";
  return std::to_string(mods::DisplayValue(field, cell.raw)) + (cell.changed() ? "*" : " ");
}

// A scaled field stored as 150 and shown as 3 gives display 3 and raw 150.
[[nodiscard]] Json ValueJson(Field field, int raw) {
  return {{"display", mods::DisplayValue(field, raw)}, {"raw", raw}};
}

}  // namespace

std::string TableText(const CraftTable& table, bool changedOnly) {
  const std::vector<Field> fields = Columns(table, changedOnly);
  if (table.rows.empty()) return changedOnly ? "No craft field differs from the original.\n" : "No craft found.\n";
  std::size_t nameColumn = 4;
  // Measured on the escaped name, since that is what gets printed and an escape can make it
  // longer.
  for (const TableRow& row : table.rows) nameColumn = std::max(nameColumn, Characters(EscapeControls(row.name)));
  std::vector<std::size_t> widths;
  std::string text = " Pos  " + Padded("Name", nameColumn);
  for (const Field field : fields) {
    // One more than the head, for the marker place: "Pitch" gives 6, which a cell such as "12*"
    // fits into.
    std::size_t width = kHeads[static_cast<std::size_t>(field)].size() + 1;
    for (const TableRow& row : table.rows)
      width = std::max(width, CellText(row.cell(field), field, changedOnly).size());
    widths.push_back(width);
    text += "  " + RightAligned(std::string(kHeads[static_cast<std::size_t>(field)]) + " ", width);
  }
  text += '\n';
  for (const TableRow& row : table.rows) {
    text += RightAligned(std::to_string(row.position), 4) + "  " + Padded(EscapeControls(row.name), nameColumn);
    for (std::size_t i = 0; i < fields.size(); ++i)
      text += "  " + RightAligned(CellText(row.cell(fields[i]), fields[i], changedOnly), widths[i]);
    text += '\n';
  }
  text += "* differs from the original.";
  std::string heads;
  for (const Field field : fields) {
    const std::string_view head = kHeads[static_cast<std::size_t>(field)];
    // Heads that already are the field's full name need no entry in the legend.
    if (head == FieldInfoOf(field).name) continue;
    heads += std::string(heads.empty() ? " Columns: " : ", ") + std::string(head) + " " +
             std::string(FieldInfoOf(field).name);
  }
  // The sentence about the star has its full stop already, so an empty legend adds only the line
  // end.
  return text + heads + (heads.empty() ? "\n" : ".\n");
}

std::string TableJson(const CraftTable& table, bool changedOnly) {
  Json document = {{"format", "vellmora-craft-table"}, {"version", kJsonOutputVersion}};
  document["changedOnly"] = changedOnly;
  document["notFound"] = table.notFound;
  // ordered_json keeps its members in a vector, so adding another key to the document could leave
  // this reference dangling. Set new top-level keys above this line.
  Json& craft = document["craft"] = Json::array();
  for (const TableRow& row : table.rows) {
    // The check value is computed from the row's raw values, not from the fields listed below, so
    // changedOnly does not alter it.
    Json item = {{"position", row.position},
                 {"name", row.name},
                 {"key", row.key},
                 {"check", mods::CheckValue(row.key, row.raw())}};
    Json& fields = item["fields"] = Json::object();
    for (const FieldInfo& info : kFields) {
      const TableCell& cell = row.cell(info.field);
      if (changedOnly && !cell.changed()) continue;
      Json value = ValueJson(info.field, cell.raw);
      value["changed"] = cell.changed();
      value["original"] = ValueJson(info.field, cell.originalRaw);
      value["source"] = cell.source;
      fields[std::string(info.name)] = std::move(value);
    }
    craft.push_back(std::move(item));
  }
  // Bytes that are not valid UTF-8 become the replacement character; by default dump would throw
  // on them.
  return EscapeInvisibleInJson(document.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

}  // namespace vellmora::cli
