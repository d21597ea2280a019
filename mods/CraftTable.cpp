/*
 * Lays the craft of a game out as a table and derives from it what a sheet needs. BuildCraftTable
 * joins the catalogue with the values in the view, OnlyChangedRows and ChangedFields narrow the
 * result, and CheckValue condenses a key and its stored values. Fields follow the order of kFields
 * throughout.
 */
#include "mods/CraftTable.h"

#include <algorithm>

#include "os/AnsiText.h"
#include "mods/Sha256.h"

namespace vellmora::mods {

namespace {

// Long enough that a changed craft meets the same text by chance once in a
// trillion; a letter first, so no spreadsheet takes it for a number.
constexpr std::size_t kCheckDigits = 10;

// The order of the tests matters: a game value the layers do not account for is named as such
// first, even where a layer has the field. Only an explained value is credited to the top layer,
// or to the original when no layer has it.
[[nodiscard]] std::string SourceOf(std::span<const Layer> layers, const FieldKey& at, const FieldValues& values) {
  if (values.game != Explained(layers, at, values.original)) return CoverName(layers, {0, std::nullopt});
  if (const std::optional<std::size_t> top = TopLayer(layers, at)) return CoverName(layers, {0, top});
  return std::string(kFromOriginal);
}

}  // namespace

bool TableRow::changed() const {
  return std::any_of(cells.begin(), cells.end(), [](const TableCell& cell) { return cell.changed(); });
}

CraftAttributes TableRow::raw() const {
  CraftAttributes values;
  for (const FieldInfo& info : kFields) values.set(info.field, cell(info.field).raw);
  return values;
}

CraftTable BuildCraftTable(const CraftCatalogue& catalogue, const StackView& view) {
  const std::vector<Layer> none;
  // `none` is a named vector because the span only points at its elements and owns nothing.
  const std::span<const Layer> layers = view.record ? std::span<const Layer>(view.record->layers) : none;
  CraftTable table;
  for (int position = 0; position < kCatalogueEntries; ++position) {
    if (catalogue.isNonCraft(position)) continue;
    const std::string key = AnsiToUtf8(catalogue.key(position));
    // One field stands for the whole craft: the lookups below rely on the view holding the other
    // fields wherever it holds Hyperdrive.
    if (catalogue.key(position).empty() || !view.ground.contains({key, Field::Hyperdrive})) {
      ++table.notFound;
      continue;
    }
    TableRow row{position, AnsiToUtf8(catalogue.name(position)), key, {}};
    for (const FieldInfo& info : kFields) {
      const FieldKey at{key, info.field};
      const FieldValues& values = view.ground.at(at);
      // The field's number is the array index, so the Field values must stay within 0 to
      // kFieldCount - 1.
      row.cells[static_cast<std::size_t>(info.field)] = {values.game, values.original, SourceOf(layers, at, values)};
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

CraftTable OnlyChangedRows(const CraftTable& table) {
  // The count of craft not found describes the catalogue, so filtering rows leaves it as it was.
  CraftTable changed{{}, table.notFound};
  std::copy_if(table.rows.begin(), table.rows.end(), std::back_inserter(changed.rows),
               [](const TableRow& row) { return row.changed(); });
  return changed;
}

std::vector<Field> ChangedFields(const CraftTable& table) {
  std::vector<Field> fields;
  for (const FieldInfo& info : kFields) {
    if (std::any_of(table.rows.begin(), table.rows.end(),
                    [&](const TableRow& row) { return row.cell(info.field).changed(); }))
      fields.push_back(info.field);
  }
  return fields;
}

int DisplayValue(Field field, int raw) { return ToDisplay(FieldInfoOf(field).scale, raw); }

std::string CheckValue(std::string_view key, const CraftAttributes& raw) {
  std::string text(key);
  // The ':' keeps neighbours apart: 1 and 23 give ":1:23", 12 and 3 give ":12:3". Adding or
  // reordering fields changes the text, and with it the check values that sheets already carry.
  for (const FieldInfo& info : kFields) text += ':' + std::to_string(raw.get(info.field));
  return "c" + Sha256Hex(text).substr(0, kCheckDigits);
}

std::vector<std::string_view> TableColumnNames() {
  std::vector<std::string_view> names = {kPositionColumn, kKeyColumn, kNameColumn};
  for (const FieldInfo& info : kFields) names.push_back(info.name);
  names.push_back(kCheckColumn);
  return names;
}

}  // namespace vellmora::mods
