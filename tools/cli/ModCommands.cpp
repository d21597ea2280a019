/*
 * Moves craft values between the game file and mod files, and back from the backup. Apply and
 * Revert run the same course: take the lock unless it is a dry run, plan the changes against the
 * open game file, then hand lock and changes to one shared step that writes, closes the file and
 * reports. Export goes the other way, collecting values and closing the game file before any
 * output. Planning and writing rely on the lock being held throughout, and reports rely on data
 * already gathered, since the file is closed by then.
 */
#include "tools/cli/ModCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "os/AnsiText.h"
#include "mods/CraftWrites.h"
#include "mods/ModFiles.h"
#include "mods/ModPlan.h"
#include "tools/cli/Report.h"
#include "tools/cli/StackCommands.h"
#include "vellmora/Version.h"

namespace vellmora::cli {

namespace {

namespace fs = std::filesystem;
using mods::ModCraft;
using mods::ModField;
using mods::ModFile;

constexpr std::string_view kStandardInput = "standard input";

[[nodiscard]] Result<std::string> ReadModText(const fs::path& path, std::istream& in) {
  if (NamesStandardStream(path)) return mods::ReadModText(in, std::string(kStandardInput));
  return mods::ReadModText(OsFileSystem(), path);
}

// Named craft must be found; without names, every craft found is taken.
[[nodiscard]] Result<std::vector<int>> FoundPositions(GameFolder& folder, const std::vector<int>& named) {
  // No check is needed per craft here, as the user named none that could be missing.
  if (named.empty()) return mods::AllCraftPositions();
  for (const int position : named) {
    if (Result<RecordOffset> found = mods::FindCraft(folder.ref(), position); !found) return found.error();
  }
  // The positions go back just as given, in the same order and with any duplicates.
  return named;
}

// The mod file the other way round: each field's value before is applied,
// over its own value. A field that does not say what it replaced cannot go back.
[[nodiscard]] Result<ModFile> Reversed(ModFile mod, const std::string& modName) {
  // Works on its own copy, so a field without a value before, met halfway through, discards the
  // half-swapped mod with the error.
  for (ModCraft& craft : mod.craft) {
    for (ModField& field : craft.fields) {
      if (!field.before) {
        const std::string named = craft.name.empty() ? "" : " (" + craft.name + ")";
        return Error{ErrorKind::BadModFile, modName,
                     "craft " + std::to_string(craft.position) + named + " " +
                         std::string(FieldInfoOf(field.field).name) +
                         " gives no value before, so the mod cannot be reversed (export --changed gives them; "
                         "nothing written)"};
      }
      // A swap, not an assignment: raw 5 with 3 before becomes raw 3 with 5 before, so the
      // reversed mod still states which value it expects to replace.
      std::swap(field.raw, *field.before);
    }
  }
  return mod;
}

// What differs between apply and revert in the shared reporting. `mod` is borrowed, so it must
// outlive the call to Carry; null means that no mod file is involved.
struct Wording {
  std::string_view format;     // of the JSON report
  std::string_view unchanged;  // after "craft N (Name): "
  std::string_view done;       // "Applied", "Reverted"
  const ModFile* mod;          // apply's, whose notes a dry run shows
};

void PrintOutcome(const GameFolder& folder, std::span<const CraftChange> changes, const Invocation& invocation,
                  const Wording& wording, std::ostream& out) {
  const std::span<const ModNote> about =
      wording.mod != nullptr ? std::span(wording.mod->about) : std::span<const ModNote>();
  // JSON keeps craft already as wanted, with no fields, so a script sees every craft it named.
  if (invocation.json) {
    return PrintOutcomeJson(
        {wording.format, invocation.dryRun, wording.mod != nullptr, invocation.reverse, about, changes}, out);
  }
  if (invocation.dryRun) PrintNotes(about, out);
  const std::vector<CraftChange> changed = mods::OnlyChanged(changes);
  // PrintDiff is skipped when nothing changed, because its sentence for an empty list speaks of
  // the backup, which would be wrong for apply.
  if (!changed.empty()) PrintDiff(changed, false, out);
  // Craft without changed fields get a line of their own: if three are named and one already
  // matches, that one is listed here as not written.
  for (const CraftChange& change : changes) {
    if (change.fields.empty()) {
      out << EscapeControls(CraftLabel(folder.catalogue, change.before.position)) << ": " << wording.unchanged
          << "; not written\n";
    }
  }
  if (invocation.dryRun) {
    out << "Dry run: " << changed.size() << " craft would change; nothing written.\n";
  } else {
    out << wording.done << ' ' << changed.size() << " craft.\n";
  }
}

// Prints and, given the lock (none for a dry run), writes the changes: all of them or none.
[[nodiscard]] Result<Effect> Carry(GameFolder& folder, std::optional<GameFileLock> lock,
                                   std::span<const CraftChange> changes, const Invocation& invocation,
                                   const Wording& wording, std::ostream& out) {
  Result<std::vector<mods::CraftWrite>> planned = mods::WritesOf(folder.ref(), changes);
  if (!planned) return planned.error();
  const std::vector<mods::CraftWrite>& writes = *planned;
  mods::CraftWritesDone done;
  // Both conditions matter: a dry run has no lock, and a run whose craft all hold their values has
  // a lock but no writes. Either way the game file is left alone and the effect is NothingWritten.
  const bool writing = lock && !writes.empty();
  // Runs for a dry run too, so it meets the same refusal as the real run.
  if (Status apart = mods::CheckOtherCraftKept(folder.ref(), writes); !apart) return apart.error();
  if (writing) {
    Result<mods::CraftWritesDone> written = mods::WriteAllOrNothing(folder.game, *lock, writes);
    if (!written) return written.error();
    done = *written;
  }
  // The lock ends before the file closes; the report comes once both are done.
  lock.reset();
  if (Status closed = folder.game.close(); !closed) return closed.error();
  // Text only, since a plain line ahead of the JSON would make the document unparsable.
  if (!invocation.json) PrintBackupMade(done.backupMade, out);
  PrintOutcome(folder, changes, invocation, wording, out);
  // Uses the flag taken earlier, because the lock has been released and can no longer tell a dry
  // run from a real one.
  return writing ? Effect::Written : Effect::NothingWritten;
}

}  // namespace

// An empty optional means a dry run, not a failure; failures come back as the Error. Writability
// is checked first, so a read-only file is refused with its own reason before a lock is tried.
Result<std::optional<GameFileLock>> LockUnlessDryRun(GameFolder& folder, bool dryRun) {
  if (dryRun) return std::optional<GameFileLock>();
  if (Status writable = CheckWritable(folder); !writable) return writable.error();
  Result<GameFileLock> lock = folder.game.lockForWriting();
  if (!lock) return lock.error();
  return std::optional<GameFileLock>(std::move(lock).value());
}

Status Export(GameFolder& folder, const Invocation& invocation, std::ostream& out) {
  Result<std::vector<int>> positions = FoundPositions(folder, invocation.positions);
  if (!positions) return positions.error();
  Result<mods::ModFile> mod = ExportChanges(folder, invocation, *positions);
  if (!mod) return mod.error();
  mods::AddTextNote(*mod, "title", invocation.title);
  mods::AddTextNote(*mod, "author", invocation.author);
  mods::AddTextNote(*mod, "description", invocation.description);
  // Closed before output, so a failure to close is reported without a mod file having been
  // written. WriteOutput needs only the game file's path from here on.
  if (Status closed = folder.game.close(); !closed) return closed;
  return WriteOutput(folder, invocation, mods::FormatModFile(*mod), mod->craft.size(), out);
}

Status WriteOutput(const GameFolder& folder, const Invocation& invocation, const std::string& text, std::size_t craft,
                   std::ostream& out) {
  const fs::path& path = invocation.file;
  // Standard output gets the text alone, without the "Wrote" line, so that it can be piped on as a
  // mod file.
  if (path.empty() || NamesStandardStream(path)) {
    out << text;
    return Success();
  }
  // Comes before the look at --force, so forcing cannot get past it.
  if (Status allowed = mods::CheckNotTheGameFilesName(OsFileSystem(), folder.game.path(), path); !allowed)
    return allowed;
  if (OsFileSystem().exists(path)) {
    if (!invocation.force) {
      return Error{ErrorKind::NameTaken, DisplayPath(path), "already exists; --force replaces it"};
    }
    if (Status replaced = mods::ReplaceModFile(OsFileSystem(), path, text); !replaced) return replaced;
  } else if (Status made = mods::CreateModFile(OsFileSystem(), path, text); !made) {
    return made;
  }
  out << "Wrote " << craft << " craft to " << PathText(path) << '\n';
  return Success();
}

// Works after the game file is closed, as the offsets were stored in the changes during planning.
void PrintPlaces(const GameFolder& folder, std::span<const CraftChange> changes, const ModFile& mod,
                 std::ostream& out) {
  for (const CraftChange& change : changes) {
    out << EscapeControls(CraftLabel(folder.catalogue, change.before.position)) << ": found at offset "
        << change.before.offset;
    const auto recorded = std::find_if(mod.craft.begin(), mod.craft.end(),
                                       [&](const ModCraft& craft) { return craft.position == change.before.position; });
    // A mod file may lack the craft or its offset, and then nothing is added. Found at 5200 with
    // 5100 recorded adds "records offset 5100"; equal offsets add nothing.
    if (recorded != mod.craft.end() && recorded->offset && *recorded->offset != change.before.offset)
      out << "; the mod file records offset " << *recorded->offset;
    out << '\n';
  }
}

Result<Effect> Apply(GameFolder& folder, const Invocation& invocation, std::istream& in, std::ostream& out) {
  const std::string modName =
      NamesStandardStream(invocation.file) ? std::string(kStandardInput) : DisplayPath(invocation.file);
  // The mod is read, parsed and reversed before the lock is taken, so a bad mod file, or slow
  // standard input, never holds the game file locked.
  Result<std::string> text = ReadModText(invocation.file, in);
  if (!text) return text.error();
  Result<mods::ModFile> mod = mods::ParseModFile(*text, modName);
  if (!mod) return mod.error();
  if (invocation.reverse) mod = Reversed(std::move(*mod), modName);
  // Catches a failed reversal; without --reverse it passes again.
  if (!mod) return mod.error();
  Result<std::optional<GameFileLock>> lock = LockUnlessDryRun(folder, invocation.dryRun);
  if (!lock) return lock.error();
  Result<mods::ApplyPlan> plan = mods::PlanApply(folder.ref(), *mod, modName, invocation.reverse);
  if (!plan) return plan.error();
  Result<std::vector<CraftChange>> changes =
      mods::AcceptedChanges(*plan, invocation.force, folder.game.path(), invocation.reverse);
  if (!changes) return changes.error();
  const Wording wording =
      invocation.reverse
          ? Wording{"vellmora-craft-apply", "already holds its values from before the mod", "Reversed", &*mod}
          : Wording{"vellmora-craft-apply", "already holds the mod file's values", "Applied", &*mod};
  Result<Effect> carried = Carry(folder, std::move(*lock), *changes, invocation, wording, out);
  // Only for text: the JSON document is already complete, and more lines would spoil it.
  if (carried && invocation.dryRun && !invocation.json) PrintPlaces(folder, *changes, *mod, out);
  return carried;
}

Result<Effect> Revert(GameFolder& folder, const Invocation& invocation, std::ostream& out) {
  Result<std::optional<GameFileLock>> lock = LockUnlessDryRun(folder, invocation.dryRun);
  if (!lock) return lock.error();
  Result<std::vector<CraftChange>> changes = mods::PlanRevert(folder.ref(), invocation.positions);
  if (!changes) return changes.error();
  // The null mod makes the report leave out the "reverse" and "mod" members and any notes.
  return Carry(folder, std::move(*lock), *changes, invocation,
               {"vellmora-craft-revert", "already as in the backup", "Reverted", nullptr}, out);
}

}  // namespace vellmora::cli
