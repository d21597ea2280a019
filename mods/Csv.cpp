/*
 * Writes cells as delimited records and reads such text back into a sheet. ReadCsv tries each
 * delimiter on the header alone, then parses the whole text again with the first that yields known
 * names. Parser hands out records and appends what it finds wrong to a list its caller owns; one
 * entry there is enough to refuse the sheet. Formula quoting is separate: neither CsvRecordText
 * nor ReadCsv applies it, so callers do so per text cell.
 */
#include "mods/Csv.h"

#include <algorithm>

namespace vellmora::mods {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The answer depends on the delimiter: "1,5" needs quotes between commas but not between
// semicolons. Spaces at either end are quoted too, as a reader that trims bare cells would lose
// them.
[[nodiscard]] bool NeedsQuotes(std::string_view cell, char delimiter) {
  return cell.find_first_of(std::string{'"', '\r', '\n', delimiter}) != std::string_view::npos ||
         (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
}

[[nodiscard]] std::string CellText(std::string_view cell, char delimiter) {
  if (!NeedsQuotes(cell, delimiter)) return std::string(cell);
  std::string quoted = "\"";
  for (const char c : cell) {
    // Quotes inside are doubled, so a"b is written as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted; tab, CR and LF are left to the parser.
[[nodiscard]] bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20U && c != '\t' && c != '\r' && c != '\n') || byte == 0x7FU;
}

[[nodiscard]] std::string ControlText(char c) {
  if (c == '\0') return "a NUL byte: a binary file, not a sheet";
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  return std::string("the control byte 0x") + kHex[byte >> 4U] + kHex[byte & 0xFU] + ": a binary file, not a sheet";
}

// Records one at a time, in one pass over the text: each byte is looked at once.
class Parser {
 public:
  Parser(std::string_view text, char delimiter, std::vector<CsvProblem>& problems)
      : text_(text), delimiter_(delimiter), problems_(problems) {}

  // The next record that is not an empty line; false at the end, or after a
  // problem that leaves nothing sound to read (a binary byte, a quote never closed).
  [[nodiscard]] bool next(CsvRecord& record) {
    // The bounds test must come before EndOfLine, which reads the byte at `at_`. A line holding
    // only spaces is not empty and becomes a record of one cell.
    bool emptyLine = true;
    while (emptyLine) emptyLine = !stopped_ && at_ < text_.size() && EndOfLine();
    if (stopped_ || at_ >= text_.size()) return false;
    // Starting with one empty cell keeps `cells.back()` valid and makes the cell count the column
    // number from 1. The line is taken now because a quoted cell may move `line_` on.
    record = {line_, {std::string()}};
    while (!stopped_ && at_ < text_.size()) {
      const int column = static_cast<int>(record.cells.size());
      const char c = text_[at_];
      // A quote opens a cell only as its very first character. In `a, "b"` the space comes first,
      // so both quotes are reported below and kept as text.
      if (c == '"' && record.cells.back().empty() && fresh_) {
        Quoted(record.cells.back(), column);
      } else if (c == delimiter_) {
        record.cells.emplace_back();
        fresh_ = true;
        ++at_;
      } else if (EndOfLine()) {
        break;
      } else if (IsControl(c)) {
        Stop(line_, column, ControlText(c));
      } else {
        if (c == '"') problems_.push_back({line_, column, "a quote inside a cell that does not start with one"});
        record.cells.back() += c;
        fresh_ = false;
        ++at_;
      }
    }
    // A line's end does not pass through the delimiter branch, so the flag is reset here for the
    // next record. A record cut short by Stop also returns true; only the next call returns false,
    // so callers must look at the problems as well.
    fresh_ = true;
    return true;
  }

 private:
  std::string_view text_;
  char delimiter_;
  std::vector<CsvProblem>& problems_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool fresh_ = true;  // nothing of the current cell read yet
  bool stopped_ = false;

  void Stop(int line, int column, std::string what) {
    problems_.push_back({line, column, std::move(what)});
    stopped_ = true;
  }

  // Steps over CRLF, LF or a lone CR, if one stands here.
  [[nodiscard]] bool EndOfLine() {
    const char c = text_[at_];
    if (c != '\n' && c != '\r') return false;
    // CRLF is stepped over as two bytes but counts as one line.
    at_ += c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n' ? 2 : 1;
    ++line_;
    return true;
  }

  // A cell in quotes: "" stands for one quote; lines inside it are kept.
  void Quoted(std::string& cell, int column) {
    // Kept because the cell may span lines: a missing closing quote is reported where the cell
    // opened, not at the end of the text.
    const int opened = line_;
    fresh_ = false;
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') {
        if (at_ < text_.size() && text_[at_] == '"') {
          cell += '"';
          ++at_;
          continue;
        }
        AfterQuote(column);
        return;
      }
      if (IsControl(c)) return Stop(line_, column, ControlText(c));
      // A CRLF inside quotes counts once, by its LF, and both bytes stay in the cell.
      if (c == '\n') ++line_;
      cell += c;
    }
    Stop(opened, column, "a quoted cell is never closed");
  }

  // Only a delimiter or the line's end may follow a closing quote.
  void AfterQuote(int column) {
    if (at_ >= text_.size() || text_[at_] == delimiter_ || text_[at_] == '\n' || text_[at_] == '\r') return;
    // Reported once, then skipped up to the next delimiter or line end, so that parsing resumes at
    // a cell boundary and later problems are still found.
    problems_.push_back({line_, column, "text after the quote that closes the cell"});
    while (at_ < text_.size() && text_[at_] != delimiter_ && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
  }
};

[[nodiscard]] bool AllKnown(const CsvRecord& header, std::span<const std::string_view> known) {
  // A header of one cell is turned down because a lone column name looks the same under each
  // delimiter and would not show which one fits.
  return header.cells.size() > 1 && std::all_of(header.cells.begin(), header.cells.end(), [&](const std::string& cell) {
           return std::find(known.begin(), known.end(), TrimSpaces(cell)) != known.end();
         });
}

[[nodiscard]] std::string DelimiterNames() { return "',', ';' or a tab"; }

[[nodiscard]] Error Refused(const std::string& fileName, std::span<const CsvProblem> problems) {
  return Error{ErrorKind::BadSheet, fileName, ProblemsText(problems)};
}

}  // namespace

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // For "  ab " the first is 2 and the last 3, so 2 characters are kept.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string CsvRecordText(std::span<const std::string> cells, char delimiter) {
  std::string text;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += delimiter;
    text += CellText(cells[i], delimiter);
  }
  // No cells, or a single empty one, give a bare CRLF, which Parser skips as an empty line.
  return text + "\r\n";
}

std::string QuoteFormula(std::string_view text) {
  const bool formula = !text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos;
  return formula ? "'" + std::string(text) : std::string(text);
}

std::string ReadTextCell(std::string_view cell) {
  // The apostrophe goes only when one of the four signs follows: "'-5" becomes "-5", while "'tis"
  // stays whole.
  const bool quoted =
      cell.size() > 1 && cell.front() == '\'' && std::string_view("=+-@").find(cell[1]) != std::string_view::npos;
  return std::string(quoted ? cell.substr(1) : cell);
}

std::string ProblemsText(std::span<const CsvProblem> problems) {
  std::string text;
  for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i) {
    const CsvProblem& problem = problems[i];
    text += i == 0 ? "" : "; ";
    text += "line " + std::to_string(problem.line);
    if (problem.column > 0) text += ", column " + std::to_string(problem.column);
    text += ": " + problem.what;
  }
  // With 23 problems, 20 are spelled out and the text ends in "; and 3 more".
  if (problems.size() > kProblemsShown) text += "; and " + std::to_string(problems.size() - kProblemsShown) + " more";
  return text;
}

Result<CsvSheet> ReadCsv(std::string_view text, const std::string& fileName, std::span<const std::string_view> known) {
  if (text.size() > kSheetLimit) {
    return Error{ErrorKind::BadSheet, fileName, "is larger than 1 MiB; a whole craft table is about 6 KB"};
  }
  // Left in place, the mark would become part of the first column name and no header would match.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return Error{ErrorKind::BadSheet, fileName, "is empty: it holds no header and no rows"};
  }
  // What the first delimiter met in the header, said when none fits.
  std::vector<CsvProblem> headerProblems;
  for (const char delimiter : kDelimiters) {
    std::vector<CsvProblem> problems;
    Parser headerOnly(text, delimiter, problems);
    CsvRecord header;
    if (!headerOnly.next(header) || !problems.empty()) {
      // Only the first delimiter with problems is remembered, so the message does not repeat one
      // fault for each delimiter.
      if (headerProblems.empty()) headerProblems = std::move(problems);
      continue;
    }
    if (!AllKnown(header, known)) continue;
    CsvSheet sheet{delimiter, {}};
    // A new parser starts at the top again, so the header becomes the first record; `problems` is
    // still empty here.
    Parser parser(text, delimiter, problems);
    for (CsvRecord record; parser.next(record);) {
      // Each record is measured against the header, not its neighbour, so one record of the wrong
      // length does not make the following ones look wrong. Line-wide problems carry column 0.
      if (!sheet.records.empty() && record.cells.size() != sheet.records.front().cells.size()) {
        problems.push_back({record.line, 0,
                            std::to_string(record.cells.size()) + " cells where the header has " +
                                std::to_string(sheet.records.front().cells.size())});
      }
      sheet.records.push_back(std::move(record));
    }
    if (!problems.empty()) return Refused(fileName, problems);
    return sheet;
  }
  std::vector<CsvProblem> problems = std::move(headerProblems);
  if (problems.empty()) {
    std::string names;
    // The count is capped because `first` must not be asked for more names than `known` holds.
    for (const std::string_view name : known.first(std::min<std::size_t>(known.size(), 3)))
      names += std::string(name) + ",";
    problems.push_back({1, 0,
                        "no header: no delimiter (" + DelimiterNames() +
                            ") splits the first line into column names of a craft table (" + names + "...)"});
  }
  return Refused(fileName, problems);
}

}  // namespace vellmora::mods
