// The CSV reader and writer: tables of sheets as spreadsheets export them,
// and of sheets that must be refused with their line and column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mods/Csv.h"

namespace vellmora::mods {
namespace {

// Runs ReadCsv over tables of in-memory sheets and compares either the delimiter it found and the
// cells of its records, or the error it returns. Both tables pass this list as the column names a
// header may use, so a sheet meant to be read needs a header drawn from it. CsvRecordText is held
// to exact text first and then fed back through ReadCsv, so the two have to agree on quoting. The
// formula test works on single cells, apart from both.
const std::vector<std::string_view> kKnown = {"position", "key", "name", "Power"};

using Cells = std::vector<std::vector<std::string>>;

struct ReadCase {
  const char* what;
  std::string text;
  // Expected, not passed in: ReadCsv has to work it out from the text.
  char delimiter;
  Cells cells;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the type
// it prints.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.what; }

class CsvReads : public testing::TestWithParam<ReadCase> {};

TEST_P(CsvReads, AsTheSpreadsheetMeantIt) {
  const ReadCase& c = GetParam();
  Result<CsvSheet> sheet = ReadCsv(c.text, "sheet.csv", kKnown);
  ASSERT_TRUE(sheet) << c.what << ": " << sheet.error().describe();
  EXPECT_EQ(sheet->delimiter, c.delimiter) << c.what;
  Cells cells;
  // The header is a record too, so each expected table starts with the header's cells.
  for (const CsvRecord& record : sheet->records) cells.push_back(record.cells);
  EXPECT_EQ(cells, c.cells) << c.what;
}

// The header settles the delimiter: in "1;Fighter, heavy" under "position;name" the comma stays
// text. Empty lines give no record, while "1,," gives three cells, two of them empty. Spaces
// around a header name don't stop it from being known, yet the cells keep them, as in "position "
// and " key".
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReads,
    testing::Values(
        ReadCase{"comma, LF", "position,key\n1,AB\n", ',', {{"position", "key"}, {"1", "AB"}}},
        ReadCase{"CRLF, no final line end", "position,key\r\n1,AB", ',', {{"position", "key"}, {"1", "AB"}}},
        ReadCase{"byte-order mark", "\xEF\xBB\xBFposition;key\r\n1;AB\r\n", ';', {{"position", "key"}, {"1", "AB"}}},
        ReadCase{"semicolon, commas inside",
                 "position;name\n1;Fighter, heavy\n",
                 ';',
                 {{"position", "name"}, {"1", "Fighter, heavy"}}},
        ReadCase{"tab", "position\tkey\n1\tAB\n", '\t', {{"position", "key"}, {"1", "AB"}}},
        ReadCase{"quoted header and cells",
                 "\"position\",\"name\"\n1,\"say \"\"hi\"\", then\"\n",
                 ',',
                 {{"position", "name"}, {"1", "say \"hi\", then"}}},
        ReadCase{"a line end inside quotes",
                 "position,name\n1,\"two\nlines\"\n2,x\n",
                 ',',
                 {{"position", "name"}, {"1", "two\nlines"}, {"2", "x"}}},
        ReadCase{"empty cells and empty lines",
                 "position,key,Power\n\n1,,\n\r\n",
                 ',',
                 {{"position", "key", "Power"}, {"1", "", ""}}},
        ReadCase{"spaces around header names", "position , key\n1,AB\n", ',', {{"position ", " key"}, {"1", "AB"}}},
        ReadCase{"the delimiter that splits the header, not another",
                 "position,name\n1,a;b\n",
                 ',',
                 {{"position", "name"}, {"1", "a;b"}}}));

struct RefusedCase {
  const char* what;
  // A std::string, since a plain literal pointer would end at the first NUL and lose the rest of
  // the sheet.
  std::string text;
  std::string said;  // a part of the reason
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.what; }

class CsvRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(CsvRefuses, WithLineAndColumn) {
  const RefusedCase& c = GetParam();
  Result<CsvSheet> sheet = ReadCsv(c.text, "sheet.csv", kKnown);
  ASSERT_FALSE(sheet) << c.what;
  EXPECT_EQ(sheet.error().kind, ErrorKind::BadSheet);
  EXPECT_EQ(sheet.error().file, "sheet.csv");
  EXPECT_NE(sheet.error().reason.find(c.said), std::string::npos) << sheet.error().reason;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRefuses,
    testing::Values(
        RefusedCase{"empty", "", "is empty"}, RefusedCase{"only line ends", "\xEF\xBB\xBF\r\n\n", "is empty"},
        RefusedCase{"binary",
                    std::string("\x7F"
                                "ELF\x02\x01\x01\0\0",
                                9),
                    "line 1, column 1: the control byte 0x7F"},
        RefusedCase{"NUL in a cell", std::string("position,key\n1,A\0B\n", 19), "line 2, column 2: a NUL byte"},
        RefusedCase{"no known header", "craft,speed\n1,2\n", "line 1: no header"},
        RefusedCase{"unknown column", "position,key,colour\n1,A,red\n", "line 1: no header"},
        RefusedCase{"10000 columns", "position" + std::string(10000, ',') + "\n", "line 1: no header"},
        RefusedCase{"short row", "position,key\n1,A\n2\n", "line 3: 1 cells where the header has 2"},
        RefusedCase{"long row", "position,key\n1,A,B\n", "line 2: 3 cells where the header has 2"},
        RefusedCase{"quote inside a cell", "position,key\n1,A\"B\n", "line 2, column 2: a quote inside a cell"},
        RefusedCase{"text after a closing quote", "position,key\n1,\"A\"B\n", "line 2, column 2: text after the quote"},
        RefusedCase{"quote never closed", "position,key\n1,A\n2,\"B\n3,C\n",
                    "line 3, column 2: a quoted cell is never"},
        RefusedCase{"over the cap", "position,key\n" + std::string(kSheetLimit, '1'), "larger than 1 MiB"}));

TEST(CsvRefuses, EveryProblemAtOnce) {
  Result<CsvSheet> sheet = ReadCsv("position,key\n1\n2,\"x\"y\n3,A,B\n", "sheet.csv", kKnown);
  ASSERT_FALSE(sheet);
  EXPECT_EQ(sheet.error().reason,
            "line 2: 1 cells where the header has 2; line 3, column 2: text after the quote that closes the cell; "
            "line 4: 3 cells where the header has 2");
}

TEST(CsvRefuses, ManyProblemsAreCountedNotAllListed) {
  std::string text = "position,key\n";
  for (int i = 0; i < 100; ++i) text += "1\n";
  Result<CsvSheet> sheet = ReadCsv(text, "sheet.csv", kKnown);
  ASSERT_FALSE(sheet);
  EXPECT_NE(sheet.error().reason.find("line 21: 1 cells"), std::string::npos);
  EXPECT_EQ(sheet.error().reason.find("line 22: 1 cells"), std::string::npos);
  EXPECT_NE(sheet.error().reason.find("; and 80 more"), std::string::npos);
}

struct WriteCase {
  std::vector<std::string> cells;
  char delimiter;
  std::string text;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << CsvRecordText(c.cells, c.delimiter); }

class CsvWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(CsvWrites, QuotingOnlyWhatMustBe) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(CsvRecordText(c.cells, c.delimiter), c.text);
}

// Quoting depends on the delimiter in use: with ';' the cell "a;b" is quoted and "a,b" is not. A
// leading space also calls for quotes, an empty cell does not.
INSTANTIATE_TEST_SUITE_P(Cases, CsvWrites,
                         testing::Values(WriteCase{{"1", "AB", "Fighter"}, ',', "1,AB,Fighter\r\n"},
                                         WriteCase{{"a,b", "say \"hi\"", "two\nlines"},
                                                   ',',
                                                   "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n"},
                                         WriteCase{{"a;b", "a,b"}, ';', "\"a;b\";a,b\r\n"},
                                         WriteCase{{" padded", ""}, ',', "\" padded\",\r\n"}));

TEST(CsvWrites, WhatItWritesReadsBackTheSame) {
  const std::vector<std::string> header = {"position", "name"};
  const std::vector<std::string> row = {"7", "The \"Hammer\", mk II\r\nrefit"};
  for (const char delimiter : kDelimiters) {
    // The header goes first because ReadCsv needs its known names to accept the sheet and find the
    // delimiter; the row under test is then record 1.
    Result<CsvSheet> sheet = ReadCsv(CsvRecordText(header, delimiter) + CsvRecordText(row, delimiter), "s", kKnown);
    ASSERT_TRUE(sheet) << sheet.error().describe();
    EXPECT_EQ(sheet->delimiter, delimiter);
    EXPECT_EQ(sheet->records.at(1).cells, row);
  }
}

TEST(CsvFormulas, TextThatWouldRunIsWrittenAsTextAndReadBack) {
  for (const std::string text : {"=1+1", "+A1", "-5", "@SUM(A1)"}) {
    EXPECT_EQ(QuoteFormula(text), "'" + text);
    EXPECT_EQ(ReadTextCell(QuoteFormula(text)), text);
  }
  EXPECT_EQ(QuoteFormula("Hammer"), "Hammer");
  // An apostrophe that isn't followed by a formula's first character belongs to the text and must
  // survive reading.
  EXPECT_EQ(ReadTextCell("'quoted"), "'quoted");
}

}  // namespace
}  // namespace vellmora::mods
