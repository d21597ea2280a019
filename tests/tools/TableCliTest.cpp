// Runs the built vellmora-craft's table and import as a user does: a demo
// game with a mod applied as a layer and an own edit, its sheet edited and
// imported, the mod file made applied; sheets that must be refused leave
// every file as it was.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Outcome = test::ProcessOutcome;

// Gives the position the command line and the sheet use for a craft. The argument is its place in
// the demo game's list from 0, not the position itself, and at() throws when it lies past the end.
[[nodiscard]] std::string PositionOf(std::size_t index) {
  return std::to_string(BuildDemoGame().crafts.at(index).position);
}

// Removes an old file first, so that a sheet or mod can be written again under the same name. The
// text is passed on by its length, so NUL bytes inside it are kept.
void WriteText(const fs::path& path, const std::string& text) {
  if (fs::exists(path)) fs::remove(path);
  test::WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// The line of `csv` that starts with `position,`.
[[nodiscard]] std::string RowOf(const std::string& csv, const std::string& position) {
  // Searching with the line break in front ties the match to the start of a line: position 1 finds
  // "1," there, but neither "11," nor a cell further along. The two characters of the break are
  // then skipped, and the row comes back without its ending. An unknown position gives an empty
  // string.
  const std::size_t at = csv.find("\r\n" + position + ",");
  if (at == std::string::npos) return {};
  return csv.substr(at + 2, csv.find("\r\n", at + 2) - at - 2);
}

// `row` with its cell `column` (from 0) replaced by `value`.
[[nodiscard]] std::string WithCell(const std::string& row, std::size_t column, const std::string& value) {
  // Each pass moves begin past one more comma. For column 2 of "a,b,c,d" it goes 0, 2, 4 and end
  // is 5, which gives "a,b,", the value and ",d". Commas inside quotes are not understood, and the
  // column must not be the last, because substr throws when no comma follows.
  std::size_t begin = 0;
  for (std::size_t i = 0; i < column; ++i) begin = row.find(',', begin) + 1;
  const std::size_t end = row.find(',', begin);
  return row.substr(0, begin) + value + row.substr(end);
}

// Position, key and name come first, then the fields in the order of the Field enum. The index
// counts from 0, as WithCell expects.
constexpr std::size_t kPitchColumn = 3 + static_cast<std::size_t>(Field::Pitch);

// Holds two copies of the demo game: game_ is the one under test, other_ is where a mod is made,
// so that its value reaches game_ only through apply. Sheets and mod files go to scratch_, which
// keeps them out of the snapshots taken of the game folder.
class TableCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), game_.path()).ok());
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), other_.path()).ok());
  }

  // Puts the folder option before the command's own arguments. A process that did not start is
  // recorded as a failure here, but the outcome is still returned, so callers check the exit code
  // themselves.
  Outcome Run(const fs::path& folder, const std::vector<std::string>& args, const fs::path& stdinFile = {}) {
    std::vector<std::string> command{fs::absolute(VELLMORA_CRAFT_BIN).string(), "--dir", folder.string()};
    command.insert(command.end(), args.begin(), args.end());
    Outcome outcome = test::RunProcess(command, {}, stdinFile);
    EXPECT_TRUE(outcome.started) << "OS error " << outcome.startError;
    return outcome;
  }
  Outcome Run(const std::vector<std::string>& args, const fs::path& stdinFile = {}) {
    return Run(game_.path(), args, stdinFile);
  }

  // Craft 0's Pitch from a mod file applied as layer 1 "Pitches", craft 1's Roll an own edit.
  void Modded() {
    // A failed ASSERT_ in this helper leaves only the helper; the calling test goes on.
    ASSERT_EQ(Run(other_.path(), {"set", PositionOf(0), "Pitch=5"}).exitCode, 0);
    const fs::path mod = scratch_.path() / "pitches.json";
    ASSERT_EQ(Run(other_.path(), {"export", "--changed", "-o", mod.string()}).exitCode, 0);
    std::string text = test::ReadText(mod);
    // The title goes right after the opening brace and ends in a comma, so the exported object
    // must have another member after it. The table later names the layer by this title.
    text.insert(text.find('{') + 1, "\n  \"title\": \"Pitches\",");
    WriteText(mod, text);
    const Outcome applied = Run({"apply", mod.string()});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    ASSERT_EQ(Run({"set", PositionOf(1), "Roll=7"}).exitCode, 0);
  }

  [[nodiscard]] fs::path Sheet() const { return scratch_.path() / "table.csv"; }
  // Runs without --force, so it works only while no sheet exists yet; a second call in the same
  // test would be refused.
  [[nodiscard]] std::string WrittenSheet() {
    const Outcome written = Run({"table", "--csv", "-o", Sheet().string()});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    return test::ReadText(Sheet());
  }

  test::TempDir game_;
  test::TempDir other_;
  test::TempDir scratch_;
};

TEST_F(TableCli, EveryCraftWithWhereEachValueComesFrom) {
  Modded();
  const Outcome shown = Run({"table", "--json"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  const json document = json::parse(shown.out);
  EXPECT_EQ(document["format"], "vellmora-craft-table");
  ASSERT_EQ(document["craft"].size(), BuildDemoGame().crafts.size());
  const json& first = document["craft"][0]["fields"];
  EXPECT_EQ(first["Pitch"]["source"], "layer 1, Pitches");
  EXPECT_EQ(first["Pitch"]["display"], 5);
  EXPECT_EQ(first["Pitch"]["changed"], true);
  EXPECT_EQ(first["Roll"]["source"], "the original");
  EXPECT_EQ(document["craft"][1]["fields"]["Roll"]["source"], "your own edit");

  // --changed narrows both levels: only crafts 0 and 1 remain of the whole list, and craft 0 keeps
  // Pitch alone.
  const Outcome changed = Run({"table", "--changed", "--json"});
  const json only = json::parse(changed.out)["craft"];
  ASSERT_EQ(only.size(), 2U);
  EXPECT_EQ(only[0]["fields"].size(), 1U);
  EXPECT_TRUE(only[0]["fields"].contains("Pitch"));

  const Outcome text = Run({"table", "--changed"});
  // In the text table a star after the number marks a changed value.
  EXPECT_NE(text.out.find("5*"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("7*"), std::string::npos) << text.out;
}

TEST_F(TableCli, ASheetEditedAndImportedChangesExactlyThatCell) {
  Modded();
  const std::string csv = WrittenSheet();
  EXPECT_TRUE(csv.starts_with("position,key,name,Hyperdrive,"));
  const std::string row = RowOf(csv, PositionOf(2));
  ASSERT_FALSE(row.empty());
  std::string edited = csv;
  // Only this row is replaced and the rest of the sheet goes back as written. Crafts 0 and 1 still
  // carry their changed values there, but these equal what the game holds, so the mod must contain
  // craft 2 alone.
  edited.replace(edited.find(row), row.size(), WithCell(row, kPitchColumn, "3"));
  WriteText(Sheet(), edited);

  const fs::path mod = scratch_.path() / "sheet.json";
  const Outcome imported = Run({"import", Sheet().string(), "-o", mod.string(), "--title", "From a sheet"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  const json made = json::parse(test::ReadText(mod));
  EXPECT_EQ(made["title"], "From a sheet");
  ASSERT_EQ(made["craft"].size(), 1U);
  EXPECT_EQ(made["craft"][0]["fields"].size(), 1U);
  EXPECT_EQ(made["craft"][0]["fields"]["Pitch"]["raw"], 3);

  const Bytes before = test::ReadFileBytes(GameFilePath(game_.path()));
  const Outcome applied = Run({"apply", mod.string()});
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  const Bytes after = test::ReadFileBytes(GameFilePath(game_.path()));
  // The field's place in the file is the craft's offset plus the field's offset within the craft.
  // Pitch takes one byte, so every other byte has to stay equal.
  const std::size_t pitch = static_cast<std::size_t>(BuildDemoGame().crafts.at(2).offset) +
                            static_cast<std::size_t>(FieldInfoOf(Field::Pitch).offset);
  EXPECT_EQ(after[pitch], 3);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i != pitch) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  // Modded() has already applied layer 1, so this mod becomes layer 2.
  EXPECT_EQ(json::parse(Run({"table", "--json"}).out)["craft"][2]["fields"]["Pitch"]["source"],
            "layer 2, From a sheet");
}

TEST_F(TableCli, ASheetFromStandardInputWithSemicolonsAndAMark) {
  // The sheet starts with a UTF-8 byte order mark, separates cells with semicolons and has just
  // three columns.
  WriteText(Sheet(), "\xEF\xBB\xBFposition;key;Pitch\r\n" + PositionOf(0) + ";VKAA0;4\r\n");
  // The dash makes import read standard input, which is fed from the sheet file. Without -o the
  // mod is printed, so it is parsed from the output.
  const Outcome forced = Run({"import", "-", "--force"}, Sheet());
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(json::parse(forced.out)["craft"][0]["fields"]["Pitch"]["raw"], 4);
}

TEST_F(TableCli, AStaleSheetIsRefusedUnlessForced) {
  const std::string csv = WrittenSheet();
  // Changes the craft after its sheet was written, so the row no longer describes what the game
  // holds.
  ASSERT_EQ(Run({"set", PositionOf(0), "Roll=1"}).exitCode, 0);
  const std::string row = RowOf(csv, PositionOf(0));
  std::string edited = csv;
  edited.replace(edited.find(row), row.size(), WithCell(row, kPitchColumn, "9"));
  WriteText(Sheet(), edited);
  const fs::path mod = scratch_.path() / "stale.json";
  const Outcome refused = Run({"import", Sheet().string(), "-o", mod.string()});
  EXPECT_EQ(refused.exitCode, 1);
  // The check column, after position, key, name and every field.
  const std::string checkColumn = std::to_string(3 + kFieldCount + 1);
  EXPECT_NE(refused.err.find("line 2, column " + checkColumn + ": craft " + PositionOf(0)), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("has changed in the game since the sheet was written"), std::string::npos);
  EXPECT_NE(refused.err.find("(nothing written)"), std::string::npos);
  EXPECT_FALSE(fs::exists(mod));
  const Outcome forced = Run({"import", Sheet().string(), "-o", mod.string(), "--force"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  // Forced, the sheet's older Roll goes back too: that is what --force means.
  EXPECT_EQ(json::parse(test::ReadText(mod))["craft"][0]["fields"].size(), 2U);
}

// One refused sheet: its name also becomes the test's name, so it may hold only letters, digits
// and underscores; says is a part of the expected error text.
struct BadSheet {
  std::string name;
  std::string text;
  std::string says;
};

// GoogleTest calls this to show a parameter, which keeps a sheet of over a million characters out
// of the report.
void PrintTo(const BadSheet& c, std::ostream* out) { *out << c.name; }

class TableCliRefuses : public TableCli, public ::testing::WithParamInterface<BadSheet> {};

TEST_P(TableCliRefuses, NamingThePlaceAndWritingNothing) {
  const BadSheet& c = GetParam();
  WriteText(Sheet(), c.text);
  // Taken just before the import, so the comparison at the end covers the whole game folder and
  // not just the game file.
  const auto folder = test::SnapshotFolder(game_.path());
  const fs::path mod = scratch_.path() / "out.json";
  const Outcome refused = Run({"import", Sheet().string(), "-o", mod.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("table.csv: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(mod));
  EXPECT_EQ(test::SnapshotFolder(game_.path()), folder);
}

// Texts with a NUL need their length given, or the string would end at it: the last one has 13
// bytes of header line and 6 more, 19 in all. OverTheCap adds 13 header bytes to 1048576 digits
// and so passes the limit by 13.
INSTANTIATE_TEST_SUITE_P(
    Cli, TableCliRefuses,
    ::testing::Values(BadSheet{"Empty", "", "is empty"},
                      BadSheet{"Binary", std::string("MZ\x90\0\x03\0", 6), "line 1, column 1: a NUL byte"},
                      BadSheet{"OverTheCap", "position,key\n" + std::string((1U << 20U), '1'), "larger than 1 MiB"},
                      BadSheet{"TenThousandColumns", "position" + std::string(10000, ',') + "\n", "line 1: no header"},
                      BadSheet{"RowsOfDifferentLengths", "position,key,Pitch\n1,VKAA0\n", "line 2: 2 cells"},
                      BadSheet{"AFormula", "position,key,Pitch\n1,VKAA0,=1+1\n",
                               "line 2, column 3: Pitch: '=1+1' is not a whole number"},
                      BadSheet{"ANul", std::string("position,key\n1,VK\0\n", 19), "line 2, column 2: a NUL byte"}),
    [](const ::testing::TestParamInfo<BadSheet>& test) { return test.param.name; });

TEST_F(TableCli, OutputKeepsExportsGuards) {
  const auto folder = test::SnapshotFolder(game_.path());
  for (const fs::path& own : {GameFilePath(game_.path()), CataloguePath(game_.path())}) {
    // --force is given on purpose: it may replace an ordinary file, but never the game file or the
    // catalogue.
    const Outcome refused = Run({"table", "--csv", "--force", "-o", own.string()});
    EXPECT_EQ(refused.exitCode, 1) << own;
    EXPECT_NE(refused.err.find(own.filename().string() + ": is a"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(test::SnapshotFolder(game_.path()), folder);
  WriteText(Sheet(), "mine");
  const Outcome taken = Run({"table", "--csv", "-o", Sheet().string()});
  EXPECT_EQ(taken.exitCode, 1);
  EXPECT_NE(taken.err.find("already exists; --force replaces it"), std::string::npos) << taken.err;
  EXPECT_EQ(test::ReadText(Sheet()), "mine");
  EXPECT_EQ(Run({"table", "--csv", "--force", "-o", Sheet().string()}).exitCode, 0);
  EXPECT_TRUE(test::ReadText(Sheet()).starts_with("position,key,name,"));
}

// Wrong usage exits with 2, where a refused sheet or output file exits with 1.
TEST_F(TableCli, UsageRefusedBeforeAnyFile) {
  EXPECT_EQ(Run({"table", "--csv", "--json"}).exitCode, 2);
  EXPECT_EQ(Run({"table", "--force"}).exitCode, 2);
  EXPECT_EQ(Run({"import"}).exitCode, 2);
}

}  // namespace
}  // namespace vellmora
