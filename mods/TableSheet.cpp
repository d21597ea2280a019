/*
 * Writes the craft table as a CSV sheet and reads an edited sheet back as a mod holding just the
 * cells that differ from the game. Each row goes out with a check value, by which the import tells
 * whether the craft has changed since. ImportSheet reads the header first, then matches each row
 * to a craft and compares its cells. Problems are gathered over all rows, and a single one refuses
 * the whole sheet.
 */
#include "mods/TableSheet.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "mods/ModPlan.h"

namespace vellmora::mods {

namespace {

// What each column of a sheet holds.
struct Columns {
  // These are cell indexes from 0, while messages count columns from 1. Rows are read only once
  // `position` and `key` are known to be set; `name` and `check` may be absent.
  std::optional<std::size_t> position, key, name, check;
  std::vector<std::pair<std::size_t, Field>> fields;  // column index, field
};

[[nodiscard]] std::string Label(const TableRow& row) {
  return "craft " + std::to_string(row.position) + " (" + row.name + ")";
}

[[nodiscard]] std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A whole number as a sheet writes one: digits with an optional sign, no
// separators, nothing a spreadsheet could evaluate.
[[nodiscard]] std::optional<int> WholeNumber(std::string_view cell) {
  cell = TrimSpaces(cell);
  if (cell.empty()) return std::nullopt;
  const bool negative = cell.front() == '-';
  if (negative || cell.front() == '+') cell.remove_prefix(1);
  // Nine digits reach 999999999 at most, which fits an int, so std::stoi cannot overflow. Leading
  // zeros count towards the nine.
  constexpr std::size_t kMostDigits = 9;
  // Tested for emptiness again because a lone sign has nothing left once it is removed.
  if (cell.empty() || cell.size() > kMostDigits ||
      !std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int magnitude = std::stoi(std::string(cell));
  return negative ? -magnitude : magnitude;
}

[[nodiscard]] bool Blank(std::string_view cell) { return TrimSpaces(cell).empty(); }

[[nodiscard]] Columns ReadHeader(const CsvRecord& header, std::vector<CsvProblem>& problems) {
  Columns columns;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    const std::string name(TrimSpaces(header.cells[i]));
    const int column = static_cast<int>(i) + 1;
    // The first of two equal columns stays in use and the second is reported, so a field never
    // gets values from two cells of a row.
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      problems.push_back({header.line, column, "the column " + Quoted(name) + " stands twice"});
      continue;
    }
    seen.push_back(name);
    if (name == kPositionColumn) columns.position = i;
    if (name == kKeyColumn) columns.key = i;
    if (name == kNameColumn) columns.name = i;
    if (name == kCheckColumn) columns.check = i;
    if (const std::optional<Field> field = FieldByName(name)) columns.fields.emplace_back(i, *field);
  }
  // Column 0 in a problem stands for the header line as a whole, since a missing column has no
  // place to point at.
  for (const auto& [at, name] : {std::pair{columns.position, kPositionColumn}, std::pair{columns.key, kKeyColumn}}) {
    if (!at)
      problems.push_back({header.line, 0, "no " + Quoted(name) + " column: rows are matched by position and key"});
  }
  return columns;
}

// The game's row a sheet's row names, or why there is none.
class RowMatcher {
 public:
  // The map points into the rows of `game`, so the table must outlive the matcher.
  explicit RowMatcher(const CraftTable& game) {
    for (const TableRow& row : game.rows) rows_.emplace(row.position, &row);
  }

  [[nodiscard]] const TableRow* match(const CsvRecord& record, const Columns& columns,
                                      std::vector<CsvProblem>& problems) {
    const int positionColumn = static_cast<int>(*columns.position) + 1;
    const std::string& cell = record.cells[*columns.position];
    const std::optional<int> position = WholeNumber(cell);
    // A cell that is no whole number and a position the table lacks both end up here as not found;
    // Unmatched tells them apart.
    const auto found = position ? rows_.find(*position) : rows_.end();
    if (found == rows_.end()) {
      problems.push_back({record.line, positionColumn, Unmatched(cell, position)});
      return nullptr;
    }
    const TableRow& row = *found->second;
    // The line is noted before the key is checked, so a row refused for its key still claims its
    // position, and a second row for it is reported as a repeat.
    if (const auto [earlier, fresh] = lines_.emplace(row.position, record.line); !fresh) {
      problems.push_back({record.line, positionColumn,
                          Label(row) + " stands on line " + std::to_string(earlier->second) + " already"});
      return nullptr;
    }
    const std::string key = ReadTextCell(record.cells[*columns.key]);
    // The position alone would accept rows whose cells were moved against each other, as when one
    // column is sorted by itself; the edits would then go to the wrong craft.
    if (key != row.key) {
      problems.push_back({record.line, static_cast<int>(*columns.key) + 1,
                          "the key " + Quoted(key) + " is not the key of " + Label(row) + ", " + Quoted(row.key)});
      return nullptr;
    }
    return &row;
  }

 private:
  std::map<int, const TableRow*> rows_;
  std::map<int, int> lines_;  // position -> the line it stood on

  [[nodiscard]] static std::string Unmatched(const std::string& cell, std::optional<int> position) {
    // The order matters: the range is tested before isNonCraft is asked, and the last answer is
    // left for a valid craft position that the table does not have.
    if (!position) return Quoted(cell) + " is not a catalogue position";
    if (*position < 0 || *position >= kCatalogueEntries)
      return "no craft at position " + std::to_string(*position) + " (the catalogue holds 0 to " +
             std::to_string(kCatalogueEntries - 1) + ")";
    if (isNonCraft(*position))
      return "position " + std::to_string(*position) + " heads a section of the catalogue; it is no craft";
    return "craft " + std::to_string(*position) + " is not found in the game file";
  }
};

// The fields of one row whose cells differ from the game's values.
[[nodiscard]] std::vector<ModField> ChangedCells(const CsvRecord& record, const Columns& columns, const TableRow& row,
                                                 std::vector<CsvProblem>& problems) {
  std::vector<ModField> fields;
  for (const auto& [column, field] : columns.fields) {
    const std::string& cell = record.cells[column];
    // An empty cell means no change, not zero. TableCsv leaves cells empty this way in a sheet of
    // changed rows.
    if (Blank(cell)) continue;
    const FieldInfo& info = FieldInfoOf(field);
    const int at = static_cast<int>(column) + 1;
    const std::optional<int> display = WholeNumber(cell);
    if (!display) {
      problems.push_back({record.line, at, std::string(info.name) + ": " + Quoted(cell) + " is not a whole number"});
      continue;
    }
    const int game = row.cell(field).raw;
    // Compared as displayed, and before the range check, so a game value outside the editable
    // range is no problem while its cell is left alone.
    if (*display == DisplayValue(field, game)) continue;
    if (*display < info.editable.min || *display > info.editable.max) {
      problems.push_back(
          {record.line, at,
           std::string(info.name) + ": " + std::to_string(*display) + " is out of range: " + Describe(info.editable)});
      continue;
    }
    // The mod holds stored values, so the displayed number is converted back; `game` goes along as
    // the value before the change.
    fields.push_back({field, ToStored(info.scale, *display), game});
  }
  // Sorted by field, so moving the sheet's columns about does not alter the mod.
  std::sort(fields.begin(), fields.end(), [](const ModField& a, const ModField& b) { return a.field < b.field; });
  return fields;
}

// A row that would change its craft must show it as the sheet found it.
void CheckUnchangedSince(const CsvRecord& record, const Columns& columns, const TableRow& row,
                         std::vector<CsvProblem>& problems) {
  // A sheet without the column is reported once by ImportSheet rather than here for every row.
  if (!columns.check) return;
  const std::string& cell = record.cells[*columns.check];
  const int at = static_cast<int>(*columns.check) + 1;
  if (Blank(cell)) {
    problems.push_back({record.line, at,
                        Label(row) + " has no check value, so a change made since the sheet was "
                                     "written cannot be told (--force imports it anyway)"});
  } else if (cell != CheckValue(row.key, row.raw())) {
    problems.push_back({record.line, at,
                        Label(row) + " has changed in the game since the sheet was written; its "
                                     "cells would put back older values (--force imports it anyway)"});
  }
}

}  // namespace

std::string TableCsv(const CraftTable& table, bool changedOnly) {
  // Only the changed rows remain here, and below only the fields that changed in some row get a
  // column.
  const CraftTable shown = changedOnly ? OnlyChangedRows(table) : table;
  std::vector<Field> fields;
  if (changedOnly) {
    fields = ChangedFields(shown);
  } else {
    for (const FieldInfo& info : kFields) fields.push_back(info.field);
  }
  std::vector<std::string> cells = {std::string(kPositionColumn), std::string(kKeyColumn), std::string(kNameColumn)};
  for (const Field field : fields) cells.emplace_back(FieldInfoOf(field).name);
  cells.emplace_back(kCheckColumn);
  std::string text = CsvRecordText(cells);
  for (const TableRow& row : shown.rows) {
    // Key and name pass through QuoteFormula here, and ImportSheet takes them back through
    // ReadTextCell before comparing.
    cells = {std::to_string(row.position), QuoteFormula(row.key), QuoteFormula(row.name)};
    for (const Field field : fields) {
      const TableCell& cell = row.cell(field);
      cells.push_back(changedOnly && !cell.changed() ? std::string() : std::to_string(DisplayValue(field, cell.raw)));
    }
    // Made by the same call that CheckUnchangedSince compares with, from the row's own values
    // rather than the cells shown, so a sheet of few columns gets the same check.
    cells.push_back(CheckValue(row.key, row.raw()));
    text += CsvRecordText(cells);
  }
  return text;
}

Result<SheetImport> ImportSheet(std::string_view text, const std::string& fileName, const CraftTable& game,
                                const ImportOptions& options) {
  const std::vector<std::string_view> names = TableColumnNames();
  Result<CsvSheet> sheet = ReadCsv(text, fileName, names);
  if (!sheet) return sheet.error();
  std::vector<CsvProblem> problems;
  const Columns columns = ReadHeader(sheet->records.front(), problems);
  // Header problems end the import at once, because matching rows reads the position and key
  // columns without testing for them.
  if (!problems.empty()) return Error{ErrorKind::BadSheet, fileName, ProblemsText(problems)};
  SheetImport imported;
  imported.mod.tool = options.tool;
  AddTextNote(imported.mod, "title", options.title);
  AddTextNote(imported.mod, "author", options.author);
  RowMatcher matcher(game);
  bool unchecked = false;  // a row would change its craft, and no column holds check values
  // Record 0 is the header.
  for (std::size_t i = 1; i < sheet->records.size(); ++i) {
    const CsvRecord& record = sheet->records[i];
    const TableRow* row = matcher.match(record, columns, problems);
    if (row == nullptr) continue;
    if (columns.name) {
      const std::string name = ReadTextCell(record.cells[*columns.name]);
      // A differing name only earns a note: the row was already matched by position and key, and
      // renaming is not imported.
      if (!Blank(name) && name != row->name) {
        imported.notes.push_back("line " + std::to_string(record.line) + ": the name " + Quoted(name) + " is not " +
                                 Label(*row) + "'s; names are not read, the row stands for " + Label(*row));
      }
    }
    std::vector<ModField> fields = ChangedCells(record, columns, *row, problems);
    // A row that changes nothing needs no check value. A row whose cells were all refused also
    // stops here, but its problems still fail the import.
    if (fields.empty()) continue;
    if (!options.force) CheckUnchangedSince(record, columns, *row, problems);
    // Remembered for one report after the loop; rows without changes do not set it, so an unedited
    // sheet lacking the column passes.
    unchecked = unchecked || (!columns.check && !options.force);
    imported.mod.craft.push_back({row->position, row->name, row->key, std::nullopt, std::move(fields)});
  }
  if (unchecked) {
    problems.push_back({sheet->records.front().line, 0,
                        "no 'check' column, so a craft changed since the sheet was written cannot be told "
                        "(--force imports the sheet anyway)"});
  }
  if (!problems.empty()) return Error{ErrorKind::BadSheet, fileName, ProblemsText(problems)};
  return imported;
}

}  // namespace vellmora::mods
