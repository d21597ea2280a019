// The table of every craft with each value's origin, its sheet, and the
// import of a sheet as a mod file: a small stack made in code.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mods/CraftTable.h"
#include "mods/TableSheet.h"

namespace vellmora::mods {
namespace {

// Catalogue positions of the craft the game holds. Put() hands out the same numbers in the order
// it is called, so its calls must follow these.
constexpr int kFighter = 1;  // untouched
constexpr int kBomber = 2;   // a layer and an own edit over it
constexpr int kHammer = 3;   // an own edit alone; a name a spreadsheet would run

CraftAttributes Values(int power, int speed, int pitch, int hull) {
  CraftAttributes raw;
  raw.set(Field::Power, power);
  raw.set(Field::SpeedRating, speed);
  raw.set(Field::Pitch, pitch);
  raw.set(Field::HullRating, hull);
  return raw;
}

// A catalogue and a stack view small enough to trace by hand. Each test makes its own, may change
// `view`, and then calls table(), which builds from the current state every time.
struct Game {
  CraftCatalogue catalogue;
  StackView view;

  Game() {
    catalogue.setEntry(kFighter, {"Fighter", "AA1"});
    catalogue.setEntry(kBomber, {"Bomber", "BB2"});
    catalogue.setEntry(kHammer, {"=Hammer", "CC3"});
    catalogue.setEntry(4, {"Lost", "DD4"});  // not in the game file
    catalogue.setEntry(10, {"Heading", "HH0"});
    Put("AA1", Values(100, 90, 7, 1050), Values(100, 90, 7, 1050));
    // The bomber's Power of 500 equals the layer's value below, while its SpeedRating of 45
    // differs from the layer's 60; the first is therefore the layer's and the second an own edit.
    // Its hull is 30000 in both sets, so it counts as unchanged however large it is.
    Put("BB2", Values(100, 90, 7, 30000), Values(500, 45, 7, 30000));
    Put("CC3", Values(100, 90, 7, 1050), Values(100, 90, 9, 1050));
    Layer fighters{"Fighters", "", "fighters.json", "", "2026-12-26T00:34:31Z", {}};
    fighters.fields.push_back({kBomber, {"BB2", Field::Power}, 500, 100});
    fighters.fields.push_back({kBomber, {"BB2", Field::SpeedRating}, 60, 90});  // covered by an own edit
    view.record = StackRecord{0, "", {fighters}, std::nullopt};
  }

  // Stores each field of the table as a pair of original and current game value, and numbers the
  // key in order of first use: AA1 is 1, BB2 is 2, CC3 is 3. A repeated key would overwrite its
  // values and keep its number.
  void Put(const std::string& key, const CraftAttributes& original, const CraftAttributes& game) {
    for (const FieldInfo& info : kFields)
      view.ground[{key, info.field}] = {original.get(info.field), game.get(info.field)};
    view.positions.try_emplace(key, static_cast<int>(view.positions.size()) + 1);
  }

  [[nodiscard]] CraftTable table() const { return BuildCraftTable(catalogue, view); }
  // The check value of the table's present raw values, so expected sheets need no fixed one
  // written out. A position with no row gives an empty string.
  [[nodiscard]] std::string check(int position) const {
    for (const TableRow& row : table().rows)
      if (row.position == position) return CheckValue(row.key, row.raw());
    return {};
  }
};

TEST(CraftTable, ARowPerCraftFoundWithEachValuesOrigin) {
  const Game game;
  const CraftTable table = game.table();
  ASSERT_EQ(table.rows.size(), 3U);
  EXPECT_EQ(table.rows[0].position, kFighter);
  EXPECT_EQ(table.rows[2].name, "=Hammer");
  // 63 craft positions, three found; DD4 is not in the game, the rest have no key.
  EXPECT_EQ(table.notFound, 60);
  const TableRow& bomber = table.rows[1];
  EXPECT_EQ(bomber.cell(Field::Power).source, "layer 1, Fighters");
  EXPECT_EQ(bomber.cell(Field::SpeedRating).source, "your own edit");
  EXPECT_EQ(bomber.cell(Field::Pitch).source, "the original");
  EXPECT_EQ(table.rows[2].cell(Field::Pitch).source, "your own edit");
  EXPECT_TRUE(bomber.cell(Field::Power).changed());
  EXPECT_FALSE(bomber.cell(Field::Pitch).changed());
  EXPECT_FALSE(table.rows[0].changed());
  EXPECT_EQ(bomber.cell(Field::SpeedRating).raw, 45);
  EXPECT_EQ(bomber.cell(Field::SpeedRating).originalRaw, 90);
}

TEST(CraftTable, WithoutARecordEveryChangeIsAnOwnEdit) {
  Game game;
  game.view.record.reset();
  EXPECT_EQ(game.table().rows[1].cell(Field::Power).source, "your own edit");
  EXPECT_EQ(game.table().rows[0].cell(Field::Power).source, "the original");
}

TEST(CraftTable, ADisabledLayerIsNoOrigin) {
  Game game;
  game.view.record->layers.front().enabled = false;
  // The game still holds the layer's value: nothing enabled explains it.
  EXPECT_EQ(game.table().rows[1].cell(Field::Power).source, "your own edit");
  game.view.ground[{"BB2", Field::Power}].game = 100;
  EXPECT_EQ(game.table().rows[1].cell(Field::Power).source, "the original");
}

// Raises one field at a time by 1, so a field the check value left out would show up by name. The
// key counts too: equal values under AA1 and AA2 give different checks.
TEST(CraftTable, TheCheckValueChangesWithAnyStoredValue) {
  const CraftAttributes raw = Values(100, 90, 7, 1050);
  for (const FieldInfo& info : kFields) {
    CraftAttributes other = raw;
    other.set(info.field, raw.get(info.field) + 1);
    EXPECT_NE(CheckValue("AA1", other), CheckValue("AA1", raw)) << info.name;
  }
  EXPECT_NE(CheckValue("AA2", raw), CheckValue("AA1", raw));
  EXPECT_EQ(CheckValue("AA1", raw).front(), 'c');
}

// The header and a row as the sheet writes them, in the field table's order,
// so a field added to the table needs no edit here.
std::string Header() {
  std::string header = "position,key,name,";
  for (const FieldInfo& info : kFields) header += std::string(info.name) + ",";
  return header + "check\r\n";
}

// The cells of the four fields the game sets, in display units; every other field shows 0.
std::string Row(const std::string& start, const std::map<Field, std::string>& shown, const std::string& check) {
  std::string row = start + ",";
  for (const FieldInfo& info : kFields) {
    const auto cell = shown.find(info.field);
    row += (cell == shown.end() ? std::string("0") : cell->second) + ",";
  }
  return row + check + "\r\n";
}

// Expected figures are display units: hull 1050 shows as 10 and 30000 as 285, which fits 105 raw
// points to a unit with the rest dropped; speed 90 shows as 40 and 45 as 20. The leading
// apostrophe keeps a spreadsheet from running =Hammer as a formula.
TEST(TableSheet, EveryRowInDisplayUnitsWithFormulasMadeText) {
  const Game game;
  const std::string csv = TableCsv(game.table(), false);
  using enum Field;
  EXPECT_EQ(csv, Header() +
                     Row("1,AA1,Fighter", {{HullRating, "10"}, {Power, "100"}, {SpeedRating, "40"}, {Pitch, "7"}},
                         game.check(kFighter)) +
                     Row("2,BB2,Bomber", {{HullRating, "285"}, {Power, "500"}, {SpeedRating, "20"}, {Pitch, "7"}},
                         game.check(kBomber)) +
                     Row("3,CC3,'=Hammer", {{HullRating, "10"}, {Power, "100"}, {SpeedRating, "40"}, {Pitch, "9"}},
                         game.check(kHammer)));
}

// HullRating has no column because no craft's hull differs, and the fighter has no row. A column
// stays when one craft needs it, so the bomber's Pitch and =Hammer's Power and SpeedRating are
// empty cells.
TEST(TableSheet, ChangedOnlyTheRowsAndFieldsThatDiffer) {
  const Game game;
  EXPECT_EQ(TableCsv(game.table(), true),
            "position,key,name,Power,SpeedRating,Pitch,check\r\n"
            "2,BB2,Bomber,500,20,," +
                game.check(kBomber) + "\r\n" + "3,CC3,'=Hammer,,,9," + game.check(kHammer) + "\r\n");
}

// The bomber's hull is the hard case: 285 units come to 29925 raw, not the 30000 stored, and must
// still count as unchanged. The apostrophe before =Hammer must not raise a name note, and the
// empty cells of the shorter sheet must not read as values.
TEST(SheetImport, TheSheetAsWrittenChangesNothing) {
  const Game game;
  for (const bool changedOnly : {false, true}) {
    Result<SheetImport> imported = ImportSheet(TableCsv(game.table(), changedOnly), "t.csv", game.table(), {});
    ASSERT_TRUE(imported) << imported.error().describe();
    EXPECT_TRUE(imported->mod.craft.empty());
    EXPECT_TRUE(imported->notes.empty());
  }
}

TEST(SheetImport, CellsThatDifferBecomeFieldsWithTheirValuesBefore) {
  const Game game;
  // Columns in another order, a semicolon between them, one left out, an empty cell.
  const std::string sheet = "check;HullRating;Pitch;key;position\n" + game.check(kFighter) + ";3;;AA1;1\n" +
                            game.check(kBomber) + ";285;8;BB2;2\n";
  Result<SheetImport> imported = ImportSheet(sheet, "t.csv", game.table(), {false, "Tweaks", "Ann", "tool 1"});
  ASSERT_TRUE(imported) << imported.error().describe();
  const ModFile& mod = imported->mod;
  EXPECT_EQ(mod.tool, "tool 1");
  ASSERT_EQ(mod.about.size(), 2U);
  EXPECT_EQ(mod.about[0].name, "title");
  EXPECT_EQ(mod.about[0].json, "\"Tweaks\"");
  ASSERT_EQ(mod.craft.size(), 2U);
  EXPECT_EQ(mod.craft[0].position, kFighter);
  EXPECT_EQ(mod.craft[0].key, "AA1");
  ASSERT_EQ(mod.craft[0].fields.size(), 1U);
  EXPECT_EQ(mod.craft[0].fields[0].field, Field::HullRating);
  // The sheet's 3 units at 105 raw points each. `before` is raw as well: 1050, not the 10 a sheet
  // would show.
  EXPECT_EQ(mod.craft[0].fields[0].raw, 315);
  EXPECT_EQ(mod.craft[0].fields[0].before, 1050);
  // The bomber's hull of 285 lies beyond what may be set, but is the game's own: unchanged.
  ASSERT_EQ(mod.craft[1].fields.size(), 1U);
  EXPECT_EQ(mod.craft[1].fields[0].field, Field::Pitch);
  EXPECT_EQ(mod.craft[1].fields[0].raw, 8);
}

TEST(SheetImport, ANameThatDiffersIsANoteNeverRead) {
  const Game game;
  // The name here is a formula a spreadsheet might run. It is quoted in the note, while the
  // craft's name comes from the catalogue and the Pitch of 8 on the same row is still imported.
  const std::string sheet = "position,key,name,Pitch,check\n1,AA1,=cmd|' /C calc'!A0,8," + game.check(kFighter) + "\n";
  Result<SheetImport> imported = ImportSheet(sheet, "t.csv", game.table(), {});
  ASSERT_TRUE(imported) << imported.error().describe();
  ASSERT_EQ(imported->notes.size(), 1U);
  EXPECT_NE(imported->notes[0].find("line 2: the name '=cmd|' /C calc'!A0' is not craft 1 (Fighter)'s"),
            std::string::npos);
  EXPECT_EQ(imported->mod.craft.at(0).name, "Fighter");
}

struct RefusedCase {
  const char* what;
  std::string rows;  // after the header "position,key,Pitch,HullRating,check"
  std::string said;
};

// googletest finds this overload by argument-dependent lookup and prints the case's name; without
// it a struct like this is dumped as bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.what; }

class SheetImportRefuses : public testing::TestWithParam<RefusedCase> {};

// `{1}` in a case's rows stands for the fighter's check value.
std::string WithChecks(std::string rows, const Game& game) {
  // Searching from the start again covers rows with several marks, such as the case "twice". The
  // loop relies on a check value containing no {1} itself.
  for (std::size_t at = rows.find("{1}"); at != std::string::npos; at = rows.find("{1}"))
    rows.replace(at, 3, game.check(kFighter));
  return rows;
}

TEST_P(SheetImportRefuses, NamingLineAndColumn) {
  const Game game;
  const RefusedCase& c = GetParam();
  const std::string sheet = "position,key,Pitch,HullRating,check\n" + WithChecks(c.rows, game);
  Result<SheetImport> imported = ImportSheet(sheet, "t.csv", game.table(), {});
  ASSERT_FALSE(imported) << c.what;
  EXPECT_EQ(imported.error().kind, ErrorKind::BadSheet);
  EXPECT_NE(imported.error().reason.find(c.said), std::string::npos) << imported.error().reason;
}

// Unless the check is what a case is about, its rows carry the fighter's true check value, so a
// stale check is not what refuses them. In "twice" the first row sets nothing and still claims
// craft 1. A Pitch of 256 is one past the largest value allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetImportRefuses,
    testing::Values(
        RefusedCase{"another key", "1,AB1,8,,{1}\n",
                    "line 2, column 2: the key 'AB1' is not the key of craft 1 (Fighter)"},
        RefusedCase{"a heading", "10,HH0,8,,{1}\n", "line 2, column 1: position 10 heads a section"},
        RefusedCase{"not in the game", "4,DD4,8,,{1}\n", "line 2, column 1: craft 4 is not found in the game file"},
        RefusedCase{"beyond the catalogue", "71,AA1,8,,{1}\n", "line 2, column 1: no craft at position 71"},
        RefusedCase{"no number", "one,AA1,8,,{1}\n", "line 2, column 1: 'one' is not a catalogue position"},
        RefusedCase{"twice", "1,AA1,,,{1}\n1,AA1,8,,{1}\n", "line 3, column 1: craft 1 (Fighter) stands on line 2"},
        RefusedCase{"a formula", "1,AA1,=1+1,,{1}\n", "line 2, column 3: Pitch: '=1+1' is not a whole number"},
        RefusedCase{"a fraction", "1,AA1,7.5,,{1}\n", "line 2, column 3: Pitch: '7.5' is not a whole number"},
        RefusedCase{"out of range", "1,AA1,256,,{1}\n", "line 2, column 3: Pitch: 256 is out of range: 0 to 255"},
        RefusedCase{"negative", "1,AA1,,-1,{1}\n", "line 2, column 4: HullRating: -1 is out of range"},
        RefusedCase{"changed since", "1,AA1,8,,c0000000000\n", "line 2, column 5: craft 1 (Fighter) has changed"},
        RefusedCase{"no check value", "1,AA1,8,,\n", "line 2, column 5: craft 1 (Fighter) has no check value"}));

// Each row has one fault besides its made-up check c0. The exact match shows that the problems are
// joined in line order, and that a row with a bad cell or key gets no second message about its
// check.
TEST(SheetImportRefuses, EveryProblemAtOnce) {
  const Game game;
  const std::string sheet = "position,key,Pitch,check\n1,AA1,x,c0\n2,XX,1,c0\n3,CC3,300,c0\n";
  Result<SheetImport> imported = ImportSheet(sheet, "t.csv", game.table(), {});
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().reason,
            "line 2, column 3: Pitch: 'x' is not a whole number; "
            "line 3, column 2: the key 'XX' is not the key of craft 2 (Bomber), 'BB2'; "
            "line 4, column 3: Pitch: 300 is out of range: 0 to 255");
}

TEST(SheetImportRefuses, AHeaderWithoutItsKeysOrWithAColumnTwice) {
  const Game game;
  Result<SheetImport> noKey = ImportSheet("position,Pitch\n1,8\n", "t.csv", game.table(), {});
  ASSERT_FALSE(noKey);
  EXPECT_EQ(noKey.error().reason, "line 1: no 'key' column: rows are matched by position and key");
  Result<SheetImport> twice = ImportSheet("position,key,Pitch,Pitch\n1,AA1,8,9\n", "t.csv", game.table(), {});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().reason, "line 1, column 4: the column 'Pitch' stands twice");
}

TEST(SheetImport, ForceTakesRowsChangedSinceAndSheetsWithoutChecks) {
  const Game game;
  for (const std::string sheet : {"position,key,Pitch,check\n1,AA1,8,c0000000000\n", "position,key,Pitch\n1,AA1,8\n"}) {
    // The same sheet must fail without force first, or the forced import would prove nothing.
    EXPECT_FALSE(ImportSheet(sheet, "t.csv", game.table(), {})) << sheet;
    Result<SheetImport> forced = ImportSheet(sheet, "t.csv", game.table(), {true, "", "", ""});
    ASSERT_TRUE(forced) << forced.error().describe();
    ASSERT_EQ(forced->mod.craft.size(), 1U);
    EXPECT_EQ(forced->mod.craft[0].fields.at(0).raw, 8);
  }
}

// The check only guards a change. Pitch 7 is what the game holds, so the empty check cell is
// accepted here, while the refused case with Pitch 8 and no check is not.
TEST(SheetImport, ARowThatChangesNothingNeedsNoCheck) {
  const Game game;
  Result<SheetImport> imported = ImportSheet("position,key,Pitch,check\n1,AA1,7,\n", "t.csv", game.table(), {});
  ASSERT_TRUE(imported) << imported.error().describe();
  EXPECT_TRUE(imported->mod.craft.empty());
}

}  // namespace
}  // namespace vellmora::mods
