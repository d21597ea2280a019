// The window's mod commands as the ship editor runs them (export, apply, revert, restore), through a fake window,
// checking the game files' bytes after.
#include "tests/editor/CommandsFixture.h"

namespace vellmora {
namespace {

// --- the mod commands ------------------------------------------------------------

const DemoCraft& First() { return BuildDemoGame().crafts.at(0); }
const DemoCraft& Second() { return BuildDemoGame().crafts.at(1); }

std::size_t At(const DemoCraft& craft, Field field) {
  return static_cast<std::size_t>(craft.offset + FieldInfoOf(field).offset);
}

// The edits the tests make and share: Laser1 of the first craft and Roll of
// the second, one more than the demo's values (both unscaled, one byte).
int NewLaser1() { return First().raw.get(Field::Laser1) + 1; }
int NewRoll() { return Second().raw.get(Field::Roll) + 1; }

// The demo game file with some bytes changed.
Bytes DemoWith(const std::vector<std::pair<std::size_t, int>>& bytes) {
  Bytes game = BuildDemoGame().gameFile;
  for (const auto& [at, value] : bytes) game.at(at) = static_cast<std::uint8_t>(value);
  return game;
}

// One editor over one demo game folder, started with the folder given.
struct Session {
  explicit Session(test::Faults faults = {}) {
    fs.faults = std::move(faults);
    EXPECT_TRUE(WriteDemoGame(OsFileSystem(), folder()).ok());
    view.attach(editor);
    editor.Start();
  }
  [[nodiscard]] fs::path folder() const { return dir / "game"; }
  [[nodiscard]] fs::path gameFile() const { return GameFilePath(folder()); }
  [[nodiscard]] Bytes game() const { return test::ReadFileBytes(gameFile()); }
  [[nodiscard]] bool hasBackup() const { return fs::exists(BackupPath(gameFile())); }
  [[nodiscard]] Bytes backup() const { return test::ReadFileBytes(BackupPath(gameFile())); }
  // Picks the craft and changes one value with its spin control.
  void edit(const DemoCraft& craft, int tag, int value) {
    editor.SelectEntry(craft.position);
    editor.SetSpinValue(tag, value);
  }
  void write(const DemoCraft& craft, int tag, int value) {
    edit(craft, tag, value);
    editor.Write();
  }
  [[nodiscard]] std::string lastMessage() const { return view.messages.empty() ? "" : view.messages.back().text; }

  test::TempDir dir;
  test::FaultyFileSystem fs;
  FlowView view;
  ShipEditor editor{view, fs, StartFolder{dir / "game", dir.path()}};
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ExportRow {
  const char* what;
  bool writtenBefore;  // Laser1 of the first craft was written, which made the backup
  bool pendingEdit;    // Roll of the second craft is edited and not written
  UnwrittenAnswer answer;
  bool saved;  // the save dialog gives a name (else it is cancelled)
  // The exported fields, "position Field raw before"; none: no file.
  std::optional<std::vector<std::string>> exported;
  const char* told;  // part of the last message
};

std::string FieldLine(const DemoCraft& craft, Field field, int raw) {
  return std::to_string(craft.position) + " " + std::string(FieldInfoOf(field).name) + " " + std::to_string(raw) + " " +
         std::to_string(craft.raw.get(field));
}

std::vector<ExportRow> ExportRows() {
  const std::string laser = FieldLine(First(), Field::Laser1, NewLaser1());
  const std::string roll = FieldLine(Second(), Field::Roll, NewRoll());
  return {
      {"NoBackupYet", false, false, UnwrittenAnswer::Stay, true, std::nullopt, "There is no backup yet"},
      {"ChangedValues", true, false, UnwrittenAnswer::Stay, true, std::vector{laser},
       "Wrote 1 changed value of 1 craft"},
      {"UnwrittenEditWrittenFirst", true, true, UnwrittenAnswer::Write, true, std::vector{laser, roll},
       "Wrote 2 changed values of 2 craft"},
      {"UnwrittenEditDiscarded", true, true, UnwrittenAnswer::Discard, true, std::vector{laser}, "Wrote 1"},
      {"UnwrittenEditKeptByStaying", true, true, UnwrittenAnswer::Stay, true, std::nullopt, ""},
      {"SaveCancelled", true, false, UnwrittenAnswer::Stay, false, std::nullopt, ""},
  };
}

class ExportChanges : public ::testing::TestWithParam<ExportRow> {};

TEST_P(ExportChanges, WritesTheFieldsThatDifferFromTheBackup) {
  const ExportRow& row = GetParam();
  Session s;
  EXPECT_FALSE(s.view.commands[Command::ExportChanges].first);
  if (row.writtenBefore) {
    s.write(First(), kTagLaser1, NewLaser1());
    EXPECT_TRUE(s.view.commands[Command::ExportChanges].first);
  }
  if (row.pendingEdit) s.edit(Second(), kTagRoll, NewRoll());
  s.view.answer = row.answer;
  const fs::path modFile = s.dir / "shared.json";
  if (row.saved) s.view.saveAs = modFile;
  const Bytes before = s.game();
  s.view.messages.clear();

  s.editor.exportChanges();

  EXPECT_EQ(s.view.questions.size(), row.pendingEdit ? 1u : 0u);
  ASSERT_EQ(fs::exists(modFile), row.exported.has_value());
  if (row.exported) {
    auto mod = mods::ParseModFile(test::ReadText(modFile), "shared.json");
    ASSERT_TRUE(mod.ok()) << mod.error().describe();
    std::vector<std::string> fields;
    for (const mods::ModCraft& craft : mod->craft)
      for (const mods::ModField& field : craft.fields)
        fields.push_back(std::to_string(craft.position) + " " + std::string(FieldInfoOf(field.field).name) + " " +
                         std::to_string(field.raw) + " " + std::to_string(field.before.value_or(-1)));
    EXPECT_EQ(fields, *row.exported);
    // Never in the game folder: with no folder of the player's own, beside it.
    EXPECT_EQ(s.view.suggestions,
              std::vector<std::string>{DisplayPath(s.folder().parent_path() / "game-changes.json")});
  }
  EXPECT_TRUE(Has(s.lastMessage(), row.told)) << s.lastMessage();
  // Exporting writes the game file only when the user says to write the edit first.
  Bytes expected = before;
  if (row.pendingEdit && row.answer == UnwrittenAnswer::Write) expected.at(At(Second(), Field::Roll)) = NewRoll();
  EXPECT_TRUE(test::SameBytes(s.game(), expected));
  EXPECT_EQ(s.hasBackup(), row.writtenBefore);
  if (row.writtenBefore) {
    EXPECT_TRUE(test::SameBytes(s.backup(), BuildDemoGame().gameFile));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ExportChanges, ::testing::ValuesIn(ExportRows()), test::CaseName{});

// The window's export is the tool's `export --changed`, but for the name of the program that wrote it.
TEST(ExportChanges, WritesWhatTheToolWrites) {
  Session s;
  s.write(First(), kTagLaser1, NewLaser1());
  s.write(Second(), kTagRoll, NewRoll());
  s.view.saveAs = s.dir / "window.json";
  s.editor.exportChanges();
  s.editor.CloseEditor();
  const auto parsed = cli::ParseCommandLine(
      {"--dir", s.folder().string(), "export", "--changed", "-o", (s.dir / "tool.json").string()});
  ASSERT_TRUE(std::holds_alternative<cli::Invocation>(parsed));
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream notes;
  ASSERT_TRUE(cli::RunCommand(std::get<cli::Invocation>(parsed), in, out, notes).ok()) << out.str();
  std::string window = test::ReadText(s.dir / "window.json");
  const std::string tool = test::ReadText(s.dir / "tool.json");
  const auto writer = window.find("\"vellmora-editor ");
  ASSERT_NE(writer, std::string::npos) << window;
  window.replace(writer, std::string("\"vellmora-editor ").size(), "\"vellmora-craft ");
  EXPECT_EQ(window, tool);
}

TEST(ExportChanges, NeverReplacesAFile) {
  Session s;
  s.write(First(), kTagLaser1, NewLaser1());
  const fs::path taken = s.dir / "taken.json";
  test::WriteFileBytes(taken, Bytes{'x'});
  s.view.saveAs = taken;
  s.editor.exportChanges();
  EXPECT_EQ(s.view.messages.back().kind, MessageKind::Error);
  EXPECT_TRUE(Has(s.lastMessage(), "already exists")) << s.lastMessage();
  EXPECT_EQ(test::ReadFileBytes(taken), Bytes{'x'});
}

// A mod file made against the demo game: Laser1 of the first craft and Roll
// of the second, each one more, with their values before.
mods::ModFile SharedMod() {
  const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
  mods::ModFile mod{"vellmora-craft test", {}, {}};
  for (const auto& [craft, field, value] :
       {std::tuple{&First(), Field::Laser1, NewLaser1()}, std::tuple{&Second(), Field::Roll, NewRoll()}}) {
    mod.craft.push_back({craft->position,
                         catalogue.name(craft->position),
                         catalogue.key(craft->position),
                         craft->offset,
                         {{field, value, craft->raw.get(field)}}});
  }
  return mod;
}

struct ApplyRow {
  const char* what;
  std::vector<std::pair<std::size_t, int>> gameBefore;  // bytes of this game that differ from the demo's
  std::function<void(mods::ModFile&)> changeMod;
  std::vector<std::string> verdicts;  // the start of each row's verdict
  bool canApply;
  bool canForce;
  PreviewAnswer answer;
  bool written;
  test::Faults faults;
  const char* told;  // part of the last message
};

std::vector<ApplyRow> ApplyRows() {
  const std::size_t laser = At(First(), Field::Laser1);
  const std::size_t roll = At(Second(), Field::Roll);
  const int otherRoll = Second().raw.get(Field::Roll) + 5;
  const auto failOnRoll = [roll](const fs::path& path, std::uint64_t offset) {
    return path.filename() == kGameFileName && offset == roll;
  };
  return {
      {"Clean", {}, {}, {"Will change", "Will change"}, true, false, PreviewAnswer::Apply, true, {}, "2 craft changed"},
      {"CleanCancelled", {}, {}, {"Will change", "Will change"}, true, false, PreviewAnswer::Cancel, false, {}, ""},
      {"AlreadyHeld",
       {{laser, NewLaser1()}, {roll, NewRoll()}},
       {},
       {"Already as in the mod", "Already as in the mod"},
       false,
       false,
       PreviewAnswer::Apply,
       false,
       {},
       ""},
      {"ConflictNotForced",
       {{roll, otherRoll}},
       {},
       {"Will change", "Differs: this game holds"},
       false,
       true,
       PreviewAnswer::Apply,
       false,
       {},
       ""},
      {"ConflictForced",
       {{roll, otherRoll}},
       {},
       {"Will change", "Differs: this game holds"},
       false,
       true,
       PreviewAnswer::ApplyAnyway,
       true,
       {},
       "2 craft changed"},
      {"RefusedKey",
       {},
       [](mods::ModFile& mod) { mod.craft[1].key = "QQQQ"; },
       {"Will change", "Refused: "},
       false,
       false,
       PreviewAnswer::ApplyAnyway,
       false,
       {},
       ""},
      {"RefusedOutOfRange",
       {},
       [](mods::ModFile& mod) {
         mod.craft[0].fields.push_back({Field::Hyperdrive, 2, std::nullopt});
       },
       {"Will change", "Refused: Hyperdrive 2 is out of range", "Will change"},
       false,
       false,
       PreviewAnswer::ApplyAnyway,
       false,
       {},
       ""},
      // A refused row takes Apply anyway away, whatever else differs.
      {"RefusedBesideAConflict",
       {{roll, otherRoll}},
       [](mods::ModFile& mod) {
         mod.craft[0].fields.push_back({Field::Hyperdrive, 2, std::nullopt});
       },
       {"Will change", "Refused: Hyperdrive 2 is out of range", "Differs: this game holds"},
       false,
       false,
       PreviewAnswer::ApplyAnyway,
       false,
       {},
       ""},
      {"RolledBack",
       {},
       {},
       {"Will change", "Will change"},
       true,
       false,
       PreviewAnswer::Apply,
       false,
       [&] {
         test::Faults faults;
         faults.failWrite = failOnRoll;
         return faults;
       }(),
       "the game file holds its values from before"},
  };
}

class ApplyModFile : public ::testing::TestWithParam<ApplyRow> {};

TEST_P(ApplyModFile, PreviewsThenWritesAllOrNothing) {
  const ApplyRow& row = GetParam();
  Session s(row.faults);
  const Bytes original = DemoWith(row.gameBefore);
  test::WriteFileBytes(s.gameFile(), original);
  mods::ModFile mod = SharedMod();
  if (row.changeMod) row.changeMod(mod);
  const fs::path modFile = s.dir / "friend.json";
  test::WriteText(modFile, mods::FormatModFile(mod));
  s.editor.SelectEntry(First().position);
  s.view.openFile = modFile;
  s.view.previewAnswer = row.answer;

  s.editor.applyModFile();

  ASSERT_EQ(s.view.previews.size(), 1u);
  const ModPreview& preview = s.view.previews.front();
  ASSERT_EQ(preview.rows.size(), row.verdicts.size());
  for (std::size_t i = 0; i < row.verdicts.size(); ++i)
    EXPECT_EQ(preview.rows[i].verdict.rfind(row.verdicts[i], 0), 0u) << preview.rows[i].verdict;
  // Named as the selector and the page name them, with the stored name beside.
  EXPECT_EQ(preview.rows.front().craft, AnsiToUtf8(BuildDemoGame().catalogue.name(First().position)));
  EXPECT_EQ(preview.rows.front().field, "Laser 1 (Primary)");
  EXPECT_EQ(preview.rows.front().stored, "Laser1");
  EXPECT_EQ(preview.rows.front().here, std::to_string(original.at(At(First(), Field::Laser1))));
  EXPECT_EQ(preview.rows.front().mod, std::to_string(NewLaser1()));
  EXPECT_EQ(preview.canApply, row.canApply);
  EXPECT_EQ(preview.canForce, row.canForce);
  // Where Apply is not offered, the preview says why.
  EXPECT_EQ(preview.noApply.empty(), row.canApply) << preview.noApply;
  for (const ModPreviewRow& shown : preview.rows) {
    const bool refused = shown.verdict.rfind("Refused: ", 0) == 0;
    EXPECT_EQ(shown.kind == PreviewVerdict::Refused, refused) << shown.verdict;
    // A row that keeps Apply off says why in its verdict, beside its mark.
    const bool differs = shown.verdict.rfind("Differs: ", 0) == 0 || shown.verdict.rfind("Conflicts with ", 0) == 0;
    EXPECT_EQ(shown.kind == PreviewVerdict::StartDiffers, differs) << shown.verdict;
    // The craft was found in this game in every row here, refused or not.
    EXPECT_FALSE(shown.here.empty()) << shown.verdict;
  }
  EXPECT_TRUE(Has(s.lastMessage(), row.told)) << s.lastMessage();

  Bytes expected = original;
  if (row.written) {
    expected.at(At(First(), Field::Laser1)) = NewLaser1();
    expected.at(At(Second(), Field::Roll)) = NewRoll();
    EXPECT_EQ(s.view.panels[Panel::Status], "Applied 2 craft");
    // The craft shown is read again.
    EXPECT_EQ(s.editor.values().get(Field::Laser1), NewLaser1());
  }
  EXPECT_TRUE(test::SameBytes(s.game(), expected));
  // The backup is made before the first byte is written, and holds the game as it was.
  const bool wrote = row.written || row.faults.failWrite;
  EXPECT_EQ(s.hasBackup(), wrote);
  if (wrote) {
    EXPECT_TRUE(test::SameBytes(s.backup(), original));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ApplyModFile, ::testing::ValuesIn(ApplyRows()), test::CaseName{});

TEST(ApplyModFile, ANonModFileIsToldAndNothingShown) {
  Session s;
  const fs::path file = s.dir / "notes.json";
  test::WriteText(file, "{\"format\": \"something else\"}");
  s.editor.applyModFileAt(file);
  EXPECT_TRUE(s.view.previews.empty());
  EXPECT_EQ(s.view.messages.back().title, "Not a mod file");
  EXPECT_TRUE(test::SameBytes(s.game(), BuildDemoGame().gameFile));
  EXPECT_FALSE(s.hasBackup());
}

// What is written is what the preview showed: a change by another program
// while it was open is found under the lock, and nothing is written.
TEST(ApplyModFile, AGameFileChangedWhileThePreviewIsOpenIsNotWritten) {
  Session s;
  const fs::path modFile = s.dir / "friend.json";
  test::WriteText(modFile, mods::FormatModFile(SharedMod()));
  const Bytes changed = DemoWith({{At(Second(), Field::Roll), Second().raw.get(Field::Roll) + 9}});
  s.view.whilePreviewed = [&] { test::WriteFileBytes(s.gameFile(), changed); };
  s.view.previewAnswer = PreviewAnswer::Apply;
  s.editor.applyModFileAt(modFile);
  ASSERT_EQ(s.view.previews.size(), 1u);
  EXPECT_TRUE(s.view.previews.front().canApply);
  EXPECT_TRUE(Has(s.lastMessage(), "changed while the preview was open")) << s.lastMessage();
  EXPECT_TRUE(test::SameBytes(s.game(), changed));
  EXPECT_FALSE(s.hasBackup());
}

struct PutBackRow {
  const char* what;
  Command command;
  bool backupMade;  // values were written first, which made the backup
  bool confirmed;
  bool putBack;
  const char* told;
};

std::vector<PutBackRow> PutBackRows() {
  return {
      {"RevertWithoutBackup", Command::RevertCraft, false, true, false, "There is no backup yet"},
      {"RevertDeclined", Command::RevertCraft, true, false, false, ""},
      {"RevertConfirmed", Command::RevertCraft, true, true, true, "holds its values from the backup again"},
      {"RestoreWithoutBackup", Command::RestoreOriginal, false, true, false, "There is no backup yet"},
      {"RestoreDeclined", Command::RestoreOriginal, true, false, false, ""},
      {"RestoreConfirmed", Command::RestoreOriginal, true, true, true, "is the original again"},
  };
}

class PutBack : public ::testing::TestWithParam<PutBackRow> {};

TEST_P(PutBack, ConfirmedWithWhatChangesAndOnlyFromATrueBackup) {
  const PutBackRow& row = GetParam();
  Session s;
  if (row.backupMade) {
    s.write(Second(), kTagRoll, NewRoll());
    s.write(First(), kTagLaser1, NewLaser1());
  } else {
    s.editor.SelectEntry(First().position);
  }
  EXPECT_EQ(s.view.commands[row.command].first, row.backupMade);
  if (!row.backupMade) {
    EXPECT_TRUE(Has(s.view.commands[row.command].second, "no backup yet")) << s.view.commands[row.command].second;
  }
  const Bytes before = s.game();
  s.view.confirmAnswer = row.confirmed;

  if (row.command == Command::RevertCraft)
    s.editor.revertCraft();
  else
    s.editor.restoreOriginal();

  EXPECT_EQ(s.view.confirmations.size(), row.backupMade ? 1u : 0u);
  if (row.backupMade) {
    const std::string& asked = s.view.confirmations.front();
    // What goes back: the craft shown for a revert, every changed craft for a restore.
    EXPECT_TRUE(Has(asked, "Laser 1 (Primary) " + std::to_string(NewLaser1()) + " -> " +
                               std::to_string(First().raw.get(Field::Laser1))))
        << asked;
    EXPECT_EQ(Has(asked, "Roll " + std::to_string(NewRoll())), row.command == Command::RestoreOriginal) << asked;
  }
  EXPECT_TRUE(Has(s.lastMessage(), row.told)) << s.lastMessage();
  Bytes expected = before;
  if (row.putBack) {
    expected.at(At(First(), Field::Laser1)) = First().raw.get(Field::Laser1);
    if (row.command == Command::RestoreOriginal) expected.at(At(Second(), Field::Roll)) = Second().raw.get(Field::Roll);
    EXPECT_EQ(s.editor.values().get(Field::Laser1), First().raw.get(Field::Laser1));
  }
  EXPECT_TRUE(test::SameBytes(s.game(), expected));
  EXPECT_EQ(s.hasBackup(), row.backupMade);
  if (row.backupMade) {
    EXPECT_TRUE(test::SameBytes(s.backup(), BuildDemoGame().gameFile));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, PutBack, ::testing::ValuesIn(PutBackRows()), test::CaseName{});

}  // namespace
}  // namespace vellmora
