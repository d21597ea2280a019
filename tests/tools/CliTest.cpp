// Runs the built vellmora-craft over demo game folders, as a script would: its commands and their help.
#include "tests/tools/CliFixture.h"
#include "tools/cli/CommandLine.h"

namespace vellmora {
namespace {

// Changes two catalogue entries, one to a name with a non-ASCII letter and one to a key the game
// file lacks, then checks the JSON list entry by entry against the demo data and the text list by
// its line count and two phrases.
TEST_F(CliTest, ListGivesEveryPositionWithItsStateFromTheCurrentFolder) {
  const DemoCraft& renamed = DemoAt(1);
  const DemoCraft& missing = DemoAt(2);
  CraftCatalogue catalogue = BuildDemoGame().catalogue;
  // The catalogue holds single-byte ANSI text, where 0xE9 is an e with an acute accent. The real
  // key is kept, so this craft is still found.
  catalogue.setEntry(renamed.position, {"Caf\xE9 Runner", catalogue.key(renamed.position)});
  catalogue.setEntry(missing.position, {catalogue.name(missing.position), "NOKEY"});
  test::WriteFileBytes(CataloguePath(folder()), catalogue.serialize());

  // The arguments name no folder, so the tool has to take the one it is started in.
  RunOptions inFolder;
  inFolder.workingDir = folder();
  const Outcome result = Run({"list", "--json"}, inFolder);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json document = json::parse(result.out);
  EXPECT_EQ(document.at("format"), "vellmora-craft-list");
  EXPECT_EQ(document.at("version"), 1);
  const json& list = document.at("entries");
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), std::size_t{kCatalogueEntries});
  // Maps a position to the offset where the demo game placed that craft, to compare with what the
  // tool found by searching.
  std::map<int, RecordOffset> offsets;
  for (const DemoCraft& craft : BuildDemoGame().crafts) offsets[craft.position] = craft.offset;
  for (int position = 0; position < kCatalogueEntries; ++position) {
    SCOPED_TRACE(position);
    const json& item = list[static_cast<std::size_t>(position)];
    EXPECT_EQ(item.at("position"), position);
    EXPECT_EQ(item.at("name"), AnsiToUtf8(catalogue.name(position)));
    EXPECT_EQ(item.at("key"), AnsiToUtf8(catalogue.key(position)));
    // Headings and the like are sorted out first, then the entry with the unknown key; whatever
    // remains must be found.
    const std::string expected = isNonCraft(position)           ? "non-craft"
                                 : position == missing.position ? "not-found"
                                                                : "found";
    EXPECT_EQ(item.at("state"), expected);
    EXPECT_EQ(item.contains("offset"), expected == "found");
    if (expected == "found") {
      EXPECT_EQ(item.at("offset"), offsets.at(position));
    }
    // Position, name, key and state make four members, and the offset of a found craft makes five.
    // An exact count also catches a member that was added without a test.
    EXPECT_EQ(item.size(), expected == "found" ? 5u : 4u);
  }
  // The loop computes its expected names with AnsiToUtf8, so a mistake in that helper could go
  // unseen there. This literal does not depend on it.
  EXPECT_EQ(list[static_cast<std::size_t>(renamed.position)].at("name"), "Caf\u00e9 Runner");

  const Outcome text = Run({"list"}, inFolder);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // One line for each entry and no heading line, so scripts can count or cut lines directly.
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), kCatalogueEntries);
  EXPECT_NE(text.out.find("found at " + std::to_string(renamed.offset)), std::string::npos);
  EXPECT_NE(text.out.find("not found"), std::string::npos);
}

// Compares the JSON form with the demo craft field by field, then spot-checks the text form
// through the offset and Pitch.
TEST_F(CliTest, ShowGivesTheFieldsInDisplayAndRawUnits) {
  const DemoCraft& craft = DemoAt(0);
  const Outcome result = Run({"show", PositionOf(craft), "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json document = json::parse(result.out);
  EXPECT_EQ(document.at("format"), "vellmora-craft-show");
  EXPECT_EQ(document.at("version"), 1);
  const json& shown = document.at("craft");
  std::set<std::string> keys;
  for (const auto& item : shown.items()) keys.insert(item.key());
  // Comparing whole sets makes an extra key fail as well as a missing one, so a change to the
  // format has to be made here too.
  EXPECT_EQ(keys, (std::set<std::string>{"position", "name", "key", "offset", "fields", "totalMissiles"}));
  EXPECT_EQ(shown.at("position"), craft.position);
  EXPECT_EQ(shown.at("name"), BuildDemoGame().catalogue.name(craft.position));
  EXPECT_EQ(shown.at("key"), BuildDemoGame().catalogue.key(craft.position));
  EXPECT_EQ(shown.at("offset"), craft.offset);
  const CraftAttributes display = ToDisplayUnits(craft.raw);
  ASSERT_EQ(shown.at("fields").size(), kFields.size());
  for (const FieldInfo& info : kFields) {
    const json& field = shown.at("fields").at(std::string(info.name));
    // Compares the whole object, so each field holds a display and a raw value and nothing else.
    EXPECT_EQ(field, (json{{"display", display.get(info.field)}, {"raw", craft.raw.get(info.field)}})) << info.name;
  }
  // A derived value that stands beside the fields: the raw capacity times the raw multiplier.
  EXPECT_EQ(shown.at("totalMissiles"), craft.raw.get(Field::MissileCapacity) * craft.raw.get(Field::MissileMultiplier));

  const Outcome text = Run({"show", PositionOf(craft)});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("Offset: " + std::to_string(craft.offset)), std::string::npos);
  // Pitch has the same value in both units, so its number appears twice. The line end after the
  // second one keeps 12 from matching the start of 123, and the loose spacing leaves the column
  // widths free.
  EXPECT_TRUE(std::regex_search(text.out, std::regex("Pitch +" + std::to_string(craft.raw.get(Field::Pitch)) + " +" +
                                                     std::to_string(craft.raw.get(Field::Pitch)) + "\n")));
}

// Sets four fields of different kinds in one run (a scaled one, a flag, a plain byte and a
// two-byte number) and compares the whole file with a copy patched by hand at literal offsets, so
// the expectation does not lean on the field table.
TEST_F(CliTest, SetWritesExactlyTheNamedFieldsAndKeepsTheRestsBytes) {
  const DemoCraft& craft = DemoAt(0);
  // An unedited field that a write re-deriving it from its display value would change.
  ASSERT_NE(craft.raw.get(Field::ShieldRating) % 50, 0);
  // The flag has to start at 1, or setting it to 0 would leave no trace.
  ASSERT_EQ(craft.raw.get(Field::Hyperdrive), 1);
  const Bytes original = test::ReadFileBytes(gameFile());

  const Outcome result = Run({"set", PositionOf(craft), "SpeedRating=48", "Hyperdrive=0", "Laser1=7", "Power=32767"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  Bytes expected = original;
  // Returns a reference to the byte at an offset within the craft's block, and at() throws if that
  // lies outside the file.
  const auto at = [&](int fieldOffset) -> std::uint8_t& {
    return expected.at(static_cast<std::size_t>(craft.offset + fieldOffset));
  };
  at(17) = 0;                    // Hyperdrive
  // Two-byte fields are stored low byte first: 32767 is 0x7FFF, so 0xFF comes before 0x7F.
  at(26) = 0xFF, at(27) = 0x7F;  // Power 32767
  // 48 x 2.25 is 108, which fits the low byte. The high byte is written too, so whatever it held
  // before must become 0.
  at(29) = 108, at(30) = 0;      // SpeedRating 48 x 2.25
  at(56) = 7;                    // Laser1
  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), original);
  EXPECT_TRUE(std::regex_search(result.out, std::regex("SpeedRating +48 +108\n"))) << result.out;
}

// Edits two crafts in separate runs, then expects the diff to name just those two, each with its
// single changed field.
TEST_F(CliTest, DiffAfterSetListsTheChangedFieldsBeforeAndAfter) {
  const DemoCraft& first = DemoAt(0);
  const DemoCraft& second = DemoAt(5);
  // Adding one guarantees a difference from the current value. A sum above 255 would be refused by
  // set and stop the test at the assertions below.
  const int laser = first.raw.get(Field::Laser1) + 1;
  const int pitch = second.raw.get(Field::Pitch) + 1;
  ASSERT_EQ(Run({"set", PositionOf(first), "Laser1=" + std::to_string(laser)}).exitCode, 0);
  ASSERT_EQ(Run({"set", PositionOf(second), "Pitch=" + std::to_string(pitch)}).exitCode, 0);

  const Outcome result = Run({"diff", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Uses one number for both units, so it suits only fields whose display value equals the raw
  // value, as with Laser1 and Pitch.
  const auto change = [](int before, int after) {
    return json{{"before", {{"display", before}, {"raw", before}}}, {"after", {{"display", after}, {"raw", after}}}};
  };
  const json document = json::parse(result.out);
  EXPECT_EQ(document.at("format"), "vellmora-craft-diff");
  EXPECT_EQ(document.at("version"), 1);
  const json& changes = document.at("craft");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].at("position"), first.position);
  EXPECT_EQ(changes[0].at("offset"), first.offset);
  EXPECT_EQ(changes[0].at("name"), BuildDemoGame().catalogue.name(first.position));
  EXPECT_EQ(changes[0].at("fields"), (json{{"Laser1", change(first.raw.get(Field::Laser1), laser)}}));
  EXPECT_EQ(changes[1].at("position"), second.position);
  EXPECT_EQ(changes[1].at("fields"), (json{{"Pitch", change(second.raw.get(Field::Pitch), pitch)}}));

  const Outcome text = Run({"diff"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::string before = std::to_string(second.raw.get(Field::Pitch));
  const std::string after = std::to_string(pitch);
  // For a Pitch going from 5 to 6 the expected text would be "5 (raw 5) -> 6 (raw 6)".
  EXPECT_NE(text.out.find(before + " (raw " + before + ") -> " + after + " (raw " + after + ")"), std::string::npos)
      << text.out;
}

TEST_F(CliTest, RestorePutsTheBackupBackInPlace) {
  const Bytes original = test::ReadFileBytes(gameFile());
  ASSERT_EQ(Run({"set", PositionOf(DemoAt(0)), "Roll=1", "Pitch=2"}).exitCode, 0);
  // A second name for the same file sees the restore only if it happens in place.
  const fs::path link = scratch_ / "linked.exe";
  // A hard link works only within one file system, so the scratch folder and the game folder have
  // to share one.
  fs::create_hard_link(gameFile(), link);

  const Outcome result = Run({"restore"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ReadFileBytes(gameFile()), original);
  EXPECT_EQ(test::ReadFileBytes(link), original);
  // Restoring does not use the backup up; it stays as it was and can serve again.
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), original);
}

// Two sets started together on one folder: each writes its own field or is
// told another editor is writing, and the backup is the untouched original.
TEST_F(CliTest, TwoSetsAtOnceKeepBothChangesAndATrueBackup) {
  // Which process wins is not fixed, so the expected file is worked out from the exit codes the
  // two runs report.
  const DemoCraft& craft = DemoAt(0);
  const Bytes original = test::ReadFileBytes(gameFile());
  struct Edit {
    const char* field;
    int offset;
    int value;
  };
  // Adding one modulo 256 stays within a byte and always differs from the current value: 7 becomes
  // 8 and 255 becomes 0. A lost write therefore shows.
  const std::vector<Edit> edits = {{"Pitch", 40, (craft.raw.get(Field::Pitch) + 1) % 256},
                                   {"Roll", 42, (craft.raw.get(Field::Roll) + 1) % 256}};
  constexpr int kRuns = 4;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Both the game file and the backup are reset, so in each round the two processes also compete
    // to make the first backup.
    test::WriteFileBytes(gameFile(), original);
    fs::remove(BackupPath(gameFile()));
    // Sized before the threads start: each one then writes only its own element, and the vector
    // never reallocates under them.
    std::vector<Outcome> outcomes(edits.size());
    std::vector<std::thread> started;
    for (std::size_t i = 0; i < edits.size(); ++i) {
      const std::string assignment = std::string(edits[i].field) + "=" + std::to_string(edits[i].value);
      // The index and the assignment are captured by value because the loop moves on before the
      // thread may have read them. The rest is captured by reference and outlives the threads,
      // which are joined below.
      started.emplace_back([&, i, assignment] { outcomes[i] = Run({"set", PositionOf(craft), assignment}); });
    }
    for (std::thread& thread : started) thread.join();

    Bytes expected = original;
    for (std::size_t i = 0; i < edits.size(); ++i) {
      // Only an edit reported as successful is expected in the file. A refused one must have left
      // its field alone.
      if (outcomes[i].exitCode == 0) {
        expected.at(static_cast<std::size_t>(craft.offset + edits[i].offset)) =
            static_cast<std::uint8_t>(edits[i].value);
      } else {
        EXPECT_EQ(outcomes[i].exitCode, 1);
        EXPECT_NE(outcomes[i].err.find("another program (the editor, or another vellmora-craft) is writing"),
                  std::string::npos)
            << outcomes[i].err;
      }
    }
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), expected));
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), original));
    // The temporary file used while a backup is made must be gone, whichever process made it.
    for (const auto& entry : fs::directory_iterator(folder()))
      EXPECT_FALSE(IsBackupTemporary(gameFile(), entry.path())) << entry.path();
  }
}

TEST_F(CliTest, HelpPrintsUsageForTheToolAndEachCommand) {
  const Outcome general = Run({"--help"});
  EXPECT_EQ(general.exitCode, 0);
  EXPECT_NE(general.out.find("Usage: vellmora-craft [--dir DIR | --find] COMMAND"), std::string::npos);
  EXPECT_NE(general.out.find("make-demo DIR"), std::string::npos);
  const Outcome set = Run({"set", "--help"});
  EXPECT_EQ(set.exitCode, 0);
  EXPECT_NE(set.out.find("set POSITION FIELD=VALUE..."), std::string::npos);
  // The spaces belong to the expected text, so a change of the column width in the help has to be
  // repeated here.
  EXPECT_NE(set.out.find("Power               0 to 32767"), std::string::npos);
  EXPECT_EQ(general.err + set.err, "");
}

// The help counts the table's fields in words.
TEST_F(CliTest, HelpCountsTheFieldsOfTheTable) {
  // The number comes from the field table, so adding a field changes the expected help text
  // without an edit here.
  const std::string fields = "the " + cli::CountInWords(kFieldCount) + " fields";
  const Outcome show = Run({"show", "--help"});
  EXPECT_NE(show.out.find("Shows name, key, offset, " + fields + " and the total missiles."), std::string::npos)
      << show.out;
  const Outcome revert = Run({"revert", "--help"});
  EXPECT_NE(revert.out.find("Writes " + fields + " of each named craft back"), std::string::npos) << revert.out;
  // A brace left in either text would mean that a placeholder had not been filled in.
  for (const Outcome* help : {&show, &revert}) EXPECT_EQ(help->out.find('{'), std::string::npos) << help->out;
}

TEST_F(CliTest, MakeDemoWritesTheDemoFolderAndNeverReplacesIt) {
  const fs::path target = scratch_ / "Vellmora Demo";  // a space, as in "Program Files"
  const Outcome made = Run({"make-demo", target.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(test::ReadFileBytes(CataloguePath(target)), BuildDemoGame().catalogue.serialize());
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(target)), BuildDemoGame().gameFile);

  // Different contents make a second write visible; over an untouched demo file it would put back
  // the same bytes and go unnoticed.
  test::WriteFileBytes(GameFilePath(target), Bytes{1, 2, 3});
  const Outcome again = Run({"make-demo", target.string()});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(target)), (Bytes{1, 2, 3}));
}

TEST_F(CliTest, WindowsHelpSwitchPrintsTheSameHelp) {
  EXPECT_EQ(Run({"/?"}).out, Run({"--help"}).out);
  const Outcome set = Run({"set", "/?"});
  EXPECT_EQ(set.exitCode, 0);
  EXPECT_EQ(set.out, Run({"set", "--help"}).out);
}

// Folder and file names with letters of no single ANSI code page, and
// spaces, through every argument that names a file.
TEST_F(CliTest, NamesOutsideTheAnsiCodePageReachTheFilesWhole) {
  const fs::path fleet = scratch_ / fs::path(u8"Спіле Флот 日本");
  const fs::path other = scratch_ / fs::path(u8"Ὅμηρος ゲーム");
  const fs::path mod = scratch_ / fs::path(u8"мод 日本.json");
  const DemoCraft& craft = DemoAt(0);
  // The result lies between 1 and 6 and never equals the current value: 0 becomes 1, 5 becomes 6
  // and 6 becomes 1. So the set is a real change, and the export of changed crafts has something
  // to write.
  const std::string value = "Laser1=" + std::to_string(craft.raw.get(Field::Laser1) % 6 + 1);
  struct Step {
    std::vector<std::string> args;
    std::string printed;  // part of standard output
  };
  // The steps build on each other: make two folders, list and edit the first, export its change to
  // a mod file, apply that to the second. Their order must stay, and an empty `printed` matches
  // any output.
  const Step steps[] = {
      {{"make-demo", Utf8(fleet)}, Utf8(GameFilePath(fleet))},
      {{"make-demo", Utf8(other)}, Utf8(CataloguePath(other))},
      {{"--dir", Utf8(fleet), "list"}, AnsiToUtf8(BuildDemoGame().catalogue.name(craft.position))},
      {{"--dir", Utf8(fleet), "set", PositionOf(craft), value}, ""},
      {{"--dir", Utf8(fleet), "export", "--changed", "-o", Utf8(mod)}, Utf8(mod)},
      {{"--dir", Utf8(other), "apply", Utf8(mod)}, ""},
  };
  for (const Step& step : steps) {
    // Starts the process directly, since each step brings its own folder arguments. The lambda,
    // called on the spot, puts the program's absolute path in front of them.
    const Outcome done = test::RunProcess([&] {
      std::vector<std::string> command{fs::absolute(VELLMORA_CRAFT_BIN).string()};
      command.insert(command.end(), step.args.begin(), step.args.end());
      return command;
    }());
    // Stops at the first failing step, because the later ones need its files.
    ASSERT_EQ(done.exitCode, 0) << step.args.front() << " " << step.args.back() << ": " << done.err;
    EXPECT_NE(done.out.find(step.printed), std::string::npos) << done.out;
  }
  EXPECT_TRUE(fs::exists(mod));
  // The mod made in one folder, applied in the other: the two game files are the same again.
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(other)), test::ReadFileBytes(GameFilePath(fleet)));
  // Without this, two game files that were both never changed would pass the comparison above.
  EXPECT_NE(test::ReadFileBytes(GameFilePath(other)), BuildDemoGame().gameFile);
}

}  // namespace
}  // namespace vellmora
