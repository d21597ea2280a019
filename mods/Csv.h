#pragma once
// Comma-separated text as spreadsheets write and read it (RFC 4180): cells
// quoted where they must be, records ended by CRLF. Reading takes what common
// programs export: a byte-order mark, CRLF or LF, quoted cells over several
// lines, and ',', ';' or a tab between cells, whichever splits the header
// into the names the reader knows. Every problem is found in one pass, each
// with its line and column, and reported together.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/Result.h"

namespace vellmora::mods {

// A whole craft table is about 6 KB; anything far larger is no such sheet,
// and is refused before a byte of it is parsed.
inline constexpr std::size_t kSheetLimit = std::size_t{1} << 20U;

// The delimiters tried, in this order.
inline constexpr std::string_view kDelimiters = ",;\t";

// `text` without the spaces around it.
[[nodiscard]] std::string_view TrimSpaces(std::string_view text);

// One record of cells; `cells` as written to the file.
[[nodiscard]] std::string CsvRecordText(std::span<const std::string> cells, char delimiter = ',');

// A text cell a spreadsheet would run as a formula (it starts with '=', '+',
// '-' or '@') gets a leading apostrophe; ReadTextCell takes it off again.
[[nodiscard]] std::string QuoteFormula(std::string_view text);
[[nodiscard]] std::string ReadTextCell(std::string_view cell);

struct CsvRecord {
  int line;  // of the file, from 1, where the record starts
  std::vector<std::string> cells;
};

struct CsvSheet {
  char delimiter;
  std::vector<CsvRecord> records;  // the header first; empty lines are left out
};

// A place in the sheet: its line, and the cell's column in its record, both from 1.
struct CsvProblem {
  int line;
  int column;  // 0: the whole line
  std::string what;
};

// "line 3, column 5: what" for each problem, the first `kProblemsShown` of them, then how many more.
inline constexpr std::size_t kProblemsShown = 20;
[[nodiscard]] std::string ProblemsText(std::span<const CsvProblem> problems);

// Reads `text`; `known` are the column names a header may hold. Refused as a
// BadSheet Error naming `fileName`: over kSheetLimit, empty, not text (a NUL
// or another control byte), a header that no delimiter splits into known
// names, a quote out of place, records of another length than the header.
[[nodiscard]] Result<CsvSheet> ReadCsv(std::string_view text, const std::string& fileName,
                                       std::span<const std::string_view> known);

}  // namespace vellmora::mods
