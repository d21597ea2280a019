/*
 * Carries out one parsed Invocation and answers with an Effect or an Error. RunCommand picks the
 * case; a command that needs a game goes through onFolder, which settles the folder's path, opens
 * it and hands the open GameFolder on. Listing, showing, setting and comparing craft are done
 * here, the other commands by functions declared elsewhere. The helpers here that open the game
 * close it before they print their result to `out`, so a failed close is returned as the error in
 * place of that result. Warnings and remarks go to `notes`, which keeps `out` for the result
 * itself.
 */
#include "tools/cli/Commands.h"

#include <string>
#include <utility>
#include <vector>

#include "os/AnsiText.h"
#include "craft/Catalogue.h"
#include "os/FileSystem.h"
#include "craft/GameFile.h"
#include "stores/GameSearch.h"
#include "tools/DemoGame.h"
#include "tools/cli/FindGame.h"
#include "tools/cli/GameFolder.h"
#include "tools/cli/ModCommands.h"
#include "tools/cli/Report.h"
#include "craft/StackNames.h"
#include "mods/StackOnGame.h"
#include "tools/cli/ArrangeCommands.h"
#include "tools/cli/StackAccess.h"
#include "tools/cli/StackCommands.h"
#include "tools/cli/TableCommands.h"

namespace vellmora::cli {

namespace {

namespace fs = std::filesystem;

// One read of the search window places every craft.
[[nodiscard]] Status List(GameFolder& folder, bool json, std::ostream& out) {
  Result<std::vector<PlacedCraft>> placed = folder.game.locateAll(folder.catalogue);
  if (!placed) return placed.error();
  std::vector<ListedEntry> entries;
  // Entries are added in position order with none left out, so an entry's index is its position;
  // the loop below relies on that. A craft placed at position 5 fills entries[5], and an entry
  // that was not placed keeps an empty offset.
  for (int position = 0; position < kCatalogueEntries; ++position)
    entries.push_back({position, folder.catalogue.entry(position), isNonCraft(position), std::nullopt});
  for (const PlacedCraft& craft : *placed) entries[static_cast<std::size_t>(craft.position)].offset = craft.offset;
  if (Status closed = folder.game.close(); !closed) return closed;
  PrintList(entries, json, out);
  return Success();
}

[[nodiscard]] Status Show(GameFolder& folder, int position, bool json, std::ostream& out) {
  Result<ShownCraft> craft = mods::ReadCraft(folder.ref(), position);
  if (!craft) return craft.error();
  if (Status closed = folder.game.close(); !closed) return closed;
  PrintCraft(*craft, json, out);
  return Success();
}

// Over recorded mods that are off, a write is made as asked, and said to leave them off.
void WarnIfModsOff(GameFolder& folder, std::ostream& notes) {
  // Without a stack record there are no recorded mods to warn about, and the stack need not be
  // read.
  if (!OsFileSystem().exists(StackRecordPath(folder.game.path()))) return;
  Result<mods::StackView> view = mods::ReadStack(StackOf(folder));
  // A stack that cannot be read gives no warning and no error: Set calls this after its write, and
  // the outcome of that write is what it has to report.
  if (!view || !view->modsOff) return;
  notes << "vellmora-craft: warning: the recorded mods are off (the game file holds other values where they wrote "
           "theirs: a reinstall, or a check of the game's files?); 'vellmora-craft reapply' puts them back and keeps "
           "this change as your own edit\n";
}

// Reads the craft, changes a copy, writes it, then reads it back from the same offset.
// CheckWritable comes first, so a game that cannot be written is refused before any of this.
[[nodiscard]] Status Set(GameFolder& folder, const Invocation& invocation, std::ostream& out, std::ostream& notes) {
  if (Status writable = CheckWritable(folder); !writable) return writable;
  Result<ShownCraft> craft = mods::ReadCraft(folder.ref(), invocation.positions.front());
  if (!craft) return craft.error();
  // The copy starts from the values just read, so fields without an assignment go back into the
  // write as they were.
  HeldCraft edited = craft->held;
  for (const Assignment& assignment : invocation.assignments) {
    edited.display.set(assignment.field, assignment.display);
  }
  Result<WriteReport> written =
      folder.game.write(craft->offset, folder.catalogue.key(invocation.positions.front()), edited);
  if (!written) return written.error();
  // Only `held` is replaced, by what the file now holds, so the craft printed shows the stored
  // values and not the ones asked for.
  ShownCraft after = *craft;
  Result<HeldCraft> stored = folder.game.read(after.offset);
  if (!stored) return stored.error();
  after.held = *stored;
  // Called after the write and before the close, while the folder's game is still open for reading
  // the stack.
  WarnIfModsOff(folder, notes);
  if (Status closed = folder.game.close(); !closed) return closed;
  PrintBackupMade(written->backupMade, out);
  PrintCraft(after, false, out);
  return Success();
}

// Compares the craft fields of the game file with those of its backup, at the
// offsets where the game file holds the keys now. Before the first write there
// is no backup, and nothing differs yet.
[[nodiscard]] Result<Effect> Diff(GameFolder& folder, bool json, std::ostream& out, std::ostream& notes) {
  Result<std::unique_ptr<RandomAccessFile>> backup = folder.game.openBackup();
  // A missing backup is an ordinary answer here; any other failure to open it falls through to the
  // error return below.
  if (!backup && backup.error().kind == ErrorKind::NoBackup) {
    if (Status closed = folder.game.close(); !closed) return closed.error();
    notes << "vellmora-craft: note: no backup " << PathText(BackupPath(folder.game.path()))
          << " yet, so nothing has been written and no craft differs\n";
    // With JSON asked for, an empty diff is still printed, so whoever reads `out` gets a result
    // and not silence.
    if (json) PrintDiff({}, true, out);
    return Effect::NothingWritten;
  }
  if (!backup) return mods::WithBackupAdvice(backup.error());
  Result<std::vector<CraftChange>> compared =
      mods::CompareWithBackup(folder.ref(), **backup, mods::AllCraftPositions());
  if (!compared) return compared.error();
  // The comparison covers all craft positions; what stays here decides both the printout and the
  // Effect. If one craft differs, the list has one change and the answer is CraftDiffer.
  const std::vector<CraftChange> changes = mods::OnlyChanged(*compared);
  if (Status closed = (*backup)->close(); !closed) return closed.error();
  if (Status closed = folder.game.close(); !closed) return closed.error();
  PrintDiff(changes, json, out);
  return changes.empty() ? Effect::NothingWritten : Effect::CraftDiffer;
}

[[nodiscard]] Status MakeDemo(const fs::path& folder, std::ostream& out) {
  if (Status written = WriteDemoGame(OsFileSystem(), folder); !written) return written;
  out << "Wrote the demo game files " << PathText(CataloguePath(folder)) << " and " << PathText(GameFilePath(folder))
      << '\n';
  return Success();
}

// What a command changed, or why it failed: `writes` tells whether its success
// wrote a file.
[[nodiscard]] Result<Effect> EffectOf(const Status& done, bool writes) {
  // An error passes through whatever `writes` says; the flag counts only on success.
  if (!done) return done.error();
  return writes ? Effect::Written : Effect::NothingWritten;
}

}  // namespace

// Every command prints only after its files are written and closed, so a
// command that succeeded has made its change.
Result<Effect> RunCommand(const Invocation& invocation, std::istream& in, std::ostream& out, std::ostream& notes) {
  // Takes any callable that accepts a GameFolder& and returns a Result<Effect>. The folder is a
  // local of this lambda, so a command must not keep a reference to it after returning.
  const auto onFolder = [&invocation, &notes](const auto& command) -> Result<Effect> {
    Result<std::filesystem::path> path = invocation.gameFolder;
    // With findGame set, the search result replaces gameFolder altogether, even its default ".".
    if (invocation.findGame) path = FoundGameFolder(FindGamesHere(), notes);
    if (!path) return path.error();
    Result<GameFolder> folder = OpenGameFolder(*path);
    if (!folder) return folder.error();
    return command(*folder);
  };
  // No default: the compiler names a command left out (-Wswitch).
  switch (invocation.command) {
    // Here `file` is the folder to write to. No game is opened, since this command makes one.
    case Command::MakeDemo: return EffectOf(MakeDemo(invocation.file, out), true);
    case Command::List:
      return onFolder([&](GameFolder& folder) { return EffectOf(List(folder, invocation.json, out), false); });
    case Command::Show:
      return onFolder([&](GameFolder& folder) {
        return EffectOf(Show(folder, invocation.positions.front(), invocation.json, out), false);
      });
    case Command::Set:
      return onFolder([&](GameFolder& folder) { return EffectOf(Set(folder, invocation, out, notes), true); });
    case Command::Diff: return onFolder([&](GameFolder& folder) { return Diff(folder, invocation.json, out, notes); });
    case Command::Restore:
      return onFolder([&](GameFolder& folder) {
        // A dry run only shows the restore and so counts as nothing written; `force` is passed on
        // only to the real one.
        if (invocation.dryRun) return EffectOf(ShowRestore(folder, out, notes), false);
        return EffectOf(RestoreGame(folder, invocation.force, out, notes), true);
      });
    case Command::Export:
      return onFolder([&](GameFolder& folder) {
        // Counts as a write only when a real file is named: an empty `file` or "-" gives
        // NothingWritten, "my.json" gives Written.
        return EffectOf(Export(folder, invocation, out),
                        !invocation.file.empty() && !NamesStandardStream(invocation.file));
      });
    case Command::Apply:
      return onFolder([&](GameFolder& folder) { return ApplyFiles(folder, invocation, in, out, notes); });
    case Command::Revert:
      return onFolder([&](GameFolder& folder) { return RevertCraft(folder, invocation, out, notes); });
    case Command::Mods: return onFolder([&](GameFolder& folder) { return ListMods(folder, invocation, out, notes); });
    case Command::Remove:
      return onFolder([&](GameFolder& folder) { return RemoveLayer(folder, invocation, out, notes); });
    case Command::Reapply: return onFolder([&](GameFolder& folder) { return Reapply(folder, invocation, out, notes); });
    case Command::Conflicts:
      return onFolder([&](GameFolder& folder) { return ShowConflicts(folder, invocation, in, out, notes); });
    // The three share one function, which can tell them apart by invocation.command.
    case Command::Move:
    case Command::Disable:
    case Command::Enable:
      return onFolder([&](GameFolder& folder) { return ArrangeLayers(folder, invocation, out, notes); });
    case Command::Replace:
      return onFolder([&](GameFolder& folder) { return ReplaceLayer(folder, invocation, in, out, notes); });
    case Command::CutRecord:
      return onFolder([&](GameFolder& folder) { return EffectOf(CutRecord(folder, out), true); });
    case Command::Profile:
      return onFolder([&](GameFolder& folder) { return UseProfiles(folder, invocation, out, notes); });
    // Works on the search result itself, so no game folder is opened and gameFolder is not used.
    case Command::Where: return Where(FindGamesHere(), out, notes);
    case Command::Table:
      return onFolder([&](GameFolder& folder) { return PrintCraftTable(folder, invocation, out, notes); });
    case Command::Import:
      return onFolder([&](GameFolder& folder) { return ImportSheet(folder, invocation, in, out, notes); });
  }
  // Each case above returns, so this is reached only by a value outside the enumeration, such as
  // one made by a cast.
  return Error{ErrorKind::BadUsage, "", "no such command"};
}

}  // namespace vellmora::cli
