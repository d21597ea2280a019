// Runs the built vellmora-craft over demo game folders: the conventions scripts expect of it.
#include "tests/tools/CliFixture.h"

namespace vellmora {
namespace {

// The conventions scripts rely on: "--" ends the options, "-" is standard
// input or output, export asks before it replaces a file, and the exit
// statuses of diff --exit-code and of an apply refused for differing values.
enum class GameFileAfter { Unchanged, RollSet };

// One row of the table. A row may stop after `err`; the defaults then mean no preparation, no
// input, and a game folder that must stay as it was.
struct Convention {
  std::string name;
  std::vector<std::string> args;  // "@scratch" and "@game" stand for those paths
  int exitCode;
  // An empty string is found in any output, so leaving this empty checks nothing, unlike an empty
  // `err`.
  std::string out;  // part of stdout
  std::string err;  // part of stderr; empty: stderr stays empty
  GameFileAfter after = GameFileAfter::Unchanged;
  // Runs before the folder is snapshotted, so what it puts into the game folder counts as the
  // starting state.
  std::function<void(const fs::path& folder, const fs::path& scratch)> prepare = {};
  std::string stdinFile = {};  // in the scratch folder
  // Checks on the scratch folder afterwards.
  std::function<void(const fs::path& scratch)> check = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the object's
// raw bytes.
void PrintTo(const Convention& c, std::ostream* out) { *out << c.name; }

// A mod file that sets craft 0's Roll to 1 over `before`.
void WriteRollMod(const fs::path& path, int before) {
  const DemoCraft& craft = DemoAt(0);
  // `before` is the value the mod expects to find in the game. The real one lets apply go ahead; a
  // different one makes it refuse with status 3.
  const json mod = {{"format", "vellmora-craft-mod"},
                    {"version", 1},
                    {"craft",
                     {{{"position", craft.position},
                       {"key", BuildDemoGame().catalogue.key(craft.position)},
                       {"fields", {{"Roll", {{"raw", 1}, {"before", before}}}}}}}}};
  const std::string text = mod.dump(2);
  test::WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

void WriteRollModFiles(const fs::path& /*folder*/, const fs::path& scratch) {
  WriteRollMod(scratch / "roll.json", DemoAt(0).raw.get(Field::Roll));
  // The leading dash would make this name look like an option, so it serves the row that puts it
  // after "--". The plain name holds the same mod and is fed in as standard input.
  WriteRollMod(scratch / "-roll.json", DemoAt(0).raw.get(Field::Roll));
}

void WriteOldFile(const fs::path& /*folder*/, const fs::path& scratch) {
  // These bytes are not JSON, so a leftover old file cannot pass for an exported one.
  test::WriteFileBytes(scratch / "old.json", Bytes{'o', 'l', 'd'});
}

void BackUpInto(const fs::path& folder, const fs::path& /*scratch*/) {
  // An exact copy, so a diff straight afterwards finds nothing. The unused scratch parameter lets
  // the function serve as a row's `prepare`.
  fs::copy_file(GameFilePath(folder), BackupPath(GameFilePath(folder)));
}

// The backup of the original, and craft 0's Roll changed in the game file.
void ChangeRollAfterBackup(const fs::path& folder, const fs::path& scratch) {
  BackUpInto(folder, scratch);
  Bytes changed = test::ReadFileBytes(GameFilePath(folder));
  // The byte lies at the craft's offset plus the field's offset within the craft. Flipping its
  // lowest bit makes it differ from the backup whatever value it had.
  changed.at(static_cast<std::size_t>(DemoAt(0).offset + FieldInfoOf(Field::Roll).offset)) ^= 1;
  test::WriteFileBytes(GameFilePath(folder), changed);
}

// The rows are built before any fixture has its temporary folders, which is why paths appear as
// "@scratch" and "@game" and are filled in by the test body.
std::vector<Convention> Conventions() {
  const std::string craft = PositionOf(DemoAt(0));
  const auto oldFileIs = [](Bytes expected) {
    // Captures `expected` by copy, since the returned check runs long after this call has ended.
    return [=](const fs::path& scratch) { EXPECT_EQ(test::ReadFileBytes(scratch / "old.json"), expected); };
  };
  return {
      {"DoubleDashEndsTheOptions",
       {"apply", "--", "-roll.json"},
       0,
       "Applied 1 craft.",
       "",
       GameFileAfter::RollSet,
       WriteRollModFiles},
      {"AWordAfterDoubleDashIsAnOperand", {"apply", "--", "--dry-run"}, 1, "", "vellmora-craft: --dry-run: "},
      {"ApplyDashReadsStandardInput",
       {"apply", "-"},
       0,
       "Applied 1 craft.",
       "",
       GameFileAfter::RollSet,
       WriteRollModFiles,
       "roll.json"},
      {"ApplyDashNamesStandardInputInMessages",
       {"apply", "-"},
       1,
       "",
       "standard input: is not a mod file: not JSON at line 2, column 3",
       GameFileAfter::Unchanged,
       [](const fs::path&, const fs::path& scratch) {
         test::WriteFileBytes(scratch / "bad.json", Bytes{'{', '\n', ' ', ' ', ']'});
       },
       "bad.json"},
      {"ExportDashWritesStandardOutput",
       {"export", craft, "-o", "-"},
       0,
       "\"format\": \"vellmora-craft-mod\"",
       "",
       GameFileAfter::Unchanged,
       {},
       {},
       [](const fs::path& scratch) { EXPECT_FALSE(fs::exists(scratch / "-")); }},
      {"ExportOntoAnExistingFileAsksForForce",
       {"export", craft, "-o", "@scratch/old.json"},
       1,
       "",
       "old.json: already exists; --force replaces it",
       GameFileAfter::Unchanged,
       WriteOldFile,
       {},
       oldFileIs(Bytes{'o', 'l', 'd'})},
      {"ExportWithForceReplacesTheFile",
       {"export", craft, "-o", "@scratch/old.json", "--force"},
       0,
       "Wrote 1 craft",
       "",
       GameFileAfter::Unchanged,
       WriteOldFile,
       {},
       [](const fs::path& scratch) {
         // Parsing throws on the old three bytes, so this fails too if the file was not replaced.
         EXPECT_EQ(json::parse(test::ReadFileBytes(scratch / "old.json")).at("format"), "vellmora-craft-mod");
         // The replacement must leave no file of this name beside the result.
         EXPECT_FALSE(fs::exists(scratch / "old.json.new"));
       }},
      {"ExportWithForceNeverReplacesTheGameFile",
       {"export", "-o", "@game", "--force"},
       1,
       "",
       "z_vlm__.exe: is a name the game file, its backup or their temporary copies use"},
      {"ExportWithForceNeverReplacesTheGameFileUnderAnotherName",
       {"export", "-o", "@scratch/linked.exe", "--force"},
       1,
       "",
       "linked.exe: is a file of the game folder; export never replaces it",
       GameFileAfter::Unchanged,
       [](const fs::path& folder, const fs::path& scratch) {
         // A hard link is the same file under a path outside the game folder, so comparing paths
         // alone would not reveal it. Both temporary folders must be on one volume for the link to
         // be made.
         fs::create_hard_link(GameFilePath(folder), scratch / "linked.exe");
       }},
      {"ExportForceWithoutAFile", {"export", "--force"}, 2, "", "export --force replaces only a file -o names"},
      {"DiffWithoutABackupIsEmptyWithANote", {"diff", "--json", "--exit-code"}, 0, "\"craft\": []", "note: no backup"},
      {"DiffExitCodeWhenNoCraftDiffer",
       {"diff", "--exit-code"},
       0,
       "No craft field differs",
       "",
       GameFileAfter::Unchanged,
       BackUpInto},
      {"DiffExitCodeWhenCraftDiffer",
       {"diff", "--exit-code"},
       1,
       "Roll",
       "",
       GameFileAfter::Unchanged,
       ChangeRollAfterBackup},
      {"DiffExitCodeOnAProblem",
       {"diff", "--exit-code"},
       2,
       "",
       "is not a usable backup",
       GameFileAfter::Unchanged,
       [](const fs::path& folder, const fs::path&) { fs::create_directory(BackupPath(GameFilePath(folder))); }},
      {"DiffWithoutExitCodeWhenCraftDiffer", {"diff"}, 0, "Roll", "", GameFileAfter::Unchanged, ChangeRollAfterBackup},
      {"ApplyRefusedForDifferingValuesHasItsOwnStatus",
       {"apply", "@scratch/roll.json"},
       3,
       "",
       "1 value differs from those the mod file was made against",
       GameFileAfter::Unchanged,
       [](const fs::path&, const fs::path& scratch) {
         // One more than the real value, so exactly one value differs, matching the "1 value" in
         // the message.
         WriteRollMod(scratch / "roll.json", DemoAt(0).raw.get(Field::Roll) + 1);
       }},
      {"HelpListsTheExitStatuses", {"--help"}, 0, "  3  apply refused: values differ", ""},
  };
}

// Each row runs on its own fixture object, with a fresh demo game and an empty scratch folder, so
// rows cannot affect one another.
class CliConvention : public CliTest, public ::testing::WithParamInterface<Convention> {};

TEST_P(CliConvention, BehavesAsScriptsExpect) {
  const Convention& c = GetParam();
  if (c.prepare) c.prepare(folder(), scratch_.path());
  const auto before = test::SnapshotFolder(folder());
  const Bytes original = test::ReadFileBytes(gameFile());
  // Given here because Run adds --dir only when no working folder is set, and this test sets one
  // below.
  std::vector<std::string> args{"--dir", folder().string()};
  for (std::string word : c.args) {
    // Nine characters cover "@scratch" and its slash: "@scratch/old.json" leaves "old.json". A
    // kept slash would make the rest an absolute path that replaces the scratch folder in the
    // join. A bare "@scratch" is too short, and substr would throw.
    if (word.starts_with("@scratch")) word = (scratch_.path() / word.substr(9)).string();
    if (word == "@game") word = gameFile().string();
    args.push_back(word);
  }
  RunOptions run;
  // Lets relative names in the rows, such as "-roll.json", resolve in the scratch folder.
  run.workingDir = scratch_.path();
  if (!c.stdinFile.empty()) run.stdinFile = scratch_.path() / c.stdinFile;

  const Outcome result = Run(args, run);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  if (c.err.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
  if (c.after == GameFileAfter::RollSet) {
    Bytes expected = original;
    // Roll's byte is the one place where the game file may differ from the original. The backup
    // must then hold the original bytes, so the snapshot is not compared here: apply adds that
    // file.
    expected.at(static_cast<std::size_t>(DemoAt(0).offset + FieldInfoOf(Field::Roll).offset)) = 1;
    EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
    EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), original);
  } else {
    // Compares paths as well as bytes, so a file added to or missing from the game folder fails
    // the test too.
    EXPECT_EQ(test::SnapshotFolder(folder()), before);
  }
  if (c.check) c.check(scratch_.path());
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cli, CliConvention, ::testing::ValuesIn(Conventions()),
                         [](const ::testing::TestParamInfo<Convention>& test) { return test.param.name; });

}  // namespace
}  // namespace vellmora
