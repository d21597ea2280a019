/*
 * Carries out the commands that list, apply, remove, revert, re-apply, export and restore mods on
 * a game file. The steps that change the stack share one path: open it under a lock, plan on the
 * view just read, carry the plan, collect the craft to show, close the game file, and only then
 * print. A failure on the way returns its error before the report, so a printed result means that
 * the file also closed well. Dry runs take the same path with an empty lock and differ in their
 * wording and in the returned Effect.
 */
#include "tools/cli/StackCommands.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "os/AnsiText.h"
#include "craft/StackNames.h"
#include "mods/Counts.h"
#include "mods/LayerNames.h"
#include "mods/ModFiles.h"
#include "mods/ModPlan.h"
#include "mods/StackArrange.h"
#include "mods/Sha256.h"
#include "mods/StackFiles.h"
#include "mods/StackReapply.h"
#include "mods/StackOnGame.h"
#include "tools/cli/ModCommands.h"
#include "tools/cli/Report.h"
#include "tools/cli/StackAccess.h"
#include "tools/cli/StackReport.h"
#include "vellmora/Version.h"

namespace vellmora::cli {

namespace {

namespace fs = std::filesystem;
using mods::StackView;

// Positions keep the order of the files and may repeat when two files touch the same craft;
// WithUnchanged drops the repeats later.
[[nodiscard]] std::vector<int> PositionsOf(std::span<const Loaded> loaded) {
  std::vector<int> positions;
  for (const Loaded& one : loaded) {
    for (const mods::ModCraft& craft : one.mod.craft) positions.push_back(craft.position);
  }
  return positions;
}

// The file pointer is borrowed and may be null, so the Loaded it points to has to outlive the call
// to RemoveAt.
struct RemoveWording {
  bool reverse;        // apply --reverse: the apply document and words
  const Loaded* file;  // the file it was named by, if any
};

// Shared by remove and apply --reverse. The layer is sought by the hash of the loaded file if
// there is one, and otherwise by the word from the command line. Both end in an index into the
// stack as read here under the lock.
[[nodiscard]] Result<Effect> RemoveAt(GameFolder& folder, const Invocation& invocation, const std::string& word,
                                      const RemoveWording& wording, std::ostream& out, std::ostream& notes) {
  Result<Opened> opened = OpenStack(folder, invocation.dryRun);
  if (!opened) return opened.error();
  const std::optional<std::size_t> byFile =
      wording.file != nullptr ? mods::LayerOfFile(mods::LayersOf(opened->view), wording.file->file.sha256)
                              : std::nullopt;
  Result<std::size_t> index = byFile ? Result<std::size_t>(*byFile) : NamedLayer(folder, opened->view, word);
  if (!index) return index.error();
  // Taken before the step is carried, because the index, the craft to show and the printed name
  // all refer to the stack that still has the layer.
  const std::vector<mods::Layer> layers = mods::LayersOf(opened->view);
  const mods::StackPlan plan = mods::PlanStackRemove(layers, opened->view.ground, *index, invocation.force);
  Result<mods::StepDone> done = mods::CarryStep(StackOf(folder), opened->lock, opened->view, plan, "remove");
  if (!done) return done.error();
  // All craft of the layer are gathered, not just the changed ones, so that a craft whose fields
  // were covered or edited by hand is reported as keeping its values.
  Result<std::vector<CraftChange>> all = LayerCraft(folder, layers[*index], done->changes);
  if (!all) return all.error();
  // Closing comes before the first line of output, so a failed close is returned as an error and
  // no success is printed.
  if (Status closed = CloseAfter(folder, opened->lock); !closed) return closed.error();
  PrintStackNotes(opened->view.notes, notes);
  PrintDropped(folder.catalogue, done->dropped, invocation.dryRun, notes);
  // These notes go into the JSON document alone; a layer named without a readable mod file has an
  // empty list.
  const std::span<const ModNote> about =
      wording.file != nullptr ? std::span(wording.file->mod.about) : std::span<const ModNote>();
  if (invocation.json) {
    PrintOutcomeJson({wording.reverse ? "vellmora-craft-apply" : "vellmora-craft-remove", invocation.dryRun,
                      wording.reverse, wording.reverse, about, *all},
                     out);
  } else {
    PrintBackupMade(done->backupMade, out);
    // Layers are counted from 1 for people: index 0 is printed as layer 1.
    const std::string name =
        "layer " + std::to_string(*index + 1) + " (" + EscapeControls(mods::LayerName(layers[*index])) + ")";
    PrintChanges(folder, *all, invocation.dryRun, "keeps its values (covered, or your own edit)",
                 wording.reverse ? "Reversed" : "Removed " + name + ":", out);
  }
  return done->written ? Effect::Written : Effect::NothingWritten;
}

// apply --reverse: a file in the stack comes off as its layer; any other as always.
[[nodiscard]] Result<Effect> Reverse(GameFolder& folder, const Invocation& invocation, std::istream& in,
                                     std::ostream& out, std::ostream& notes) {
  // The file is loaded before the stack is looked at, because its hash decides which of the two
  // ways is taken.
  Result<Loaded> loaded = Load(invocation.file, in);
  if (!loaded) return loaded.error();
  // This read without a lock just picks the way. RemoveAt reads the stack again under its own lock
  // and looks the layer up afresh, so no index is handed over.
  Result<StackView> view = mods::ReadStack(StackOf(folder));
  if (!view) return view.error();
  if (mods::LayerOfFile(mods::LayersOf(*view), loaded->file.sha256))
    return RemoveAt(folder, invocation, {}, {true, &*loaded}, out, notes);
  // Load may have used up `in` when the mod file came from standard input, so Apply gets a new
  // stream over the text already read.
  std::istringstream again(loaded->text);
  return Apply(folder, invocation, again, out);
}

// The files given, and those of them that are layers already and were not written again.
struct AppliedFiles {
  std::span<const Loaded> loaded;
  std::span<const InStackReport> inStack;
};

// Prints the outcome of apply once the file is closed. It gets the number of layers from before
// the step, since the new layers are told from the old ones by their place in the plan.
void PrintApplied(GameFolder& folder, const Invocation& invocation, const AppliedFiles& files,
                  const mods::StackPlan& plan, std::size_t layersBefore, const mods::StepDone& done,
                  std::span<const CraftChange> all, std::ostream& out) {
  const std::span<const Loaded> loaded = files.loaded;
  // New layers stand at the end of the plan: with 3 layers before and 5 in the plan, the last two
  // are new. The min keeps the start within the list, and a plan that adds none gives an empty
  // span.
  const std::span<const mods::Layer> added = std::span(plan.layers).subspan(std::min(layersBefore, plan.layers.size()));
  if (invocation.json) {
    // One file that is not yet a layer keeps the plain apply document. Several files, or one
    // already in the stack, get the stack document, which has room for layers and conflicts.
    if (loaded.size() == 1 && files.inStack.empty()) {
      PrintOutcomeJson({"vellmora-craft-apply", invocation.dryRun, true, false, loaded.front().mod.about, all}, out);
      return;
    }
    PrintStackApplyJson(folder.catalogue,
                        {invocation.dryRun, done.written, added, layersBefore + 1, plan.notes, plan.conflicts,
                         plan.writes, files.inStack},
                        out);
    return;
  }
  PrintInStack(folder.catalogue, files.inStack, out);
  PrintBackupMade(done.backupMade, out);
  if (invocation.dryRun) {
    for (const Loaded& one : loaded) PrintNotes(one.mod.about, out);
  }
  PrintChanges(folder, all, invocation.dryRun, "already holds the mod file's values", "Applied", out);
  // A real run gets here with conflicts only under --force, because ApplyFiles returns an error
  // otherwise; they are then listed as a record of what was overridden.
  for (const mods::Conflict& conflict : plan.conflicts)
    out << "Conflict: " << ConflictText(folder.catalogue, conflict) << '\n';
  if (invocation.dryRun && !plan.conflicts.empty() && !invocation.force)
    out << mods::Counted(plan.conflicts.size(), "conflict", "conflicts")
        << (plan.conflicts.size() == 1 ? ": apply refuses it" : ": apply refuses them")
        << " unless --force (the later file wins).\n";
  for (std::size_t i = 0; i < added.size(); ++i) {
    // With 2 layers before the step, the first new one is printed as layer 3.
    out << (invocation.dryRun ? "Would be layer " : "Layer ") << layersBefore + i + 1 << ": "
        << EscapeControls(mods::LayerName(added[i]));
    if (!added[i].title.empty()) out << " (" << EscapeControls(added[i].fileName) << ")";
    out << '\n';
  }
  // Places are shown for a dry run of a single file, so front() is the file that the craft in
  // `all` come from.
  if (invocation.dryRun && loaded.size() == 1) PrintPlaces(folder, all, loaded.front().mod, out);
}

}  // namespace

Result<Effect> ApplyFiles(GameFolder& folder, const Invocation& invocation, std::istream& in, std::ostream& out,
                          std::ostream& notes) {
  // Reverse takes a single file and has its own way through the stack, so it branches off before
  // the list of files is read.
  if (invocation.reverse) return Reverse(folder, invocation, in, out, notes);
  // All files are read before the lock is taken, so a slow standard input does not hold the game
  // file, and an unreadable file ends the command before the stack is opened.
  Result<std::vector<Loaded>> loaded = LoadAll(invocation.files, in);
  if (!loaded) return loaded.error();
  Result<Opened> opened = OpenStack(folder, invocation.dryRun);
  if (!opened) return opened.error();
  std::vector<mods::StackFile> files;
  for (const Loaded& one : *loaded) {
    // The checks of one file stay as they were: key, craft found, ranges, blocks.
    Result<mods::ApplyPlan> checked = mods::PlanApply(folder.ref(), one.mod, one.name);
    if (!checked) return checked.error();
    // One refused file ends the whole command while nothing has been written, so several files are
    // applied together or not at all.
    if (checked->refused) return *checked->refused;
    // The planner gets all loaded files, also those that are layers already. The split into
    // inStack and toWrite below serves the report.
    files.push_back(one.file);
  }
  const std::vector<mods::Layer> layers = mods::LayersOf(opened->view);
  // Files that are layers already are written again only with --force; else each field's truth is told.
  std::vector<InStackReport> inStack;
  std::vector<Loaded> toWrite;
  for (const Loaded& one : *loaded) {
    const std::optional<std::size_t> same = mods::LayerOfFile(layers, one.file.sha256);
    if (same && !invocation.force) {
      inStack.push_back(
          {one.file.fileName, *same + 1, mods::FileFieldStatuses(layers, opened->view.ground, *same, one.file)});
    } else {
      // This is a copy, because the full list is still needed for the notes and the report after
      // the step.
      toWrite.push_back(one);
    }
  }
  // A dry run shows the whole result, conflicts and all.
  Result<mods::StackPlan> plan = mods::PlanStackApply(
      layers, opened->view.ground, files, invocation.force || invocation.dryRun, mods::UtcNow(), invocation.force);
  if (!plan) return plan.error();
  // A real run stops at the next line with an error. A dry run carries on, so that the whole
  // outcome can be shown, and returns WouldBeRefused at the end.
  const bool refused = !plan->conflicts.empty() && !invocation.force;
  if (refused && !invocation.dryRun) return ConflictError(folder, plan->conflicts);
  Result<mods::StepDone> done = mods::CarryStep(StackOf(folder), opened->lock, opened->view, *plan, "apply");
  if (!done) return done.error();
  // Craft of files that were skipped as layers already are left out here; PrintInStack tells their
  // state field by field.
  Result<std::vector<CraftChange>> all = WithUnchanged(folder, PositionsOf(toWrite), done->changes);
  if (!all) return all.error();
  if (Status closed = CloseAfter(folder, opened->lock); !closed) return closed.error();
  PrintStackNotes(opened->view.notes, notes);
  PrintStackNotes(plan->notes, notes);
  PrintDropped(folder.catalogue, done->dropped, invocation.dryRun, notes);
  PrintApplied(folder, invocation, {*loaded, inStack}, *plan, layers.size(), *done, *all, out);
  // Just a dry run can reach this with refused set, since a real one has returned ConflictError by
  // now.
  if (refused) return Effect::WouldBeRefused;
  return done->written ? Effect::Written : Effect::NothingWritten;
}

Result<Effect> ListMods(GameFolder& folder, const Invocation& invocation, std::ostream& out, std::ostream& notes) {
  Result<StackView> view = mods::ReadStack(StackOf(folder));
  if (!view) return view.error();
  // The view holds all that is printed below, so the game file can be closed before the report.
  if (Status closed = folder.game.close(); !closed) return closed.error();
  PrintStackNotes(view->notes, notes);
  // A missing record is no error: the list below is still printed, and the note explains why it
  // shows no layers.
  if (!view->record) {
    notes << "vellmora-craft: note: no mod stack record " << PathText(StackRecordPath(folder.game.path()))
          << " yet: no mod file has been applied as a layer; any change from the backup is your own edit\n";
  }
  const std::vector<mods::Layer> layers = mods::LayersOf(*view);
  const std::vector<mods::OwnEdit> edits = mods::OwnEditsOf(*view);
  PrintMods(folder.catalogue, {view->record.has_value(), layers, view->ground, edits}, invocation.json, out);
  return Effect::NothingWritten;
}

Result<Effect> RemoveLayer(GameFolder& folder, const Invocation& invocation, std::ostream& out, std::ostream& notes) {
  // An empty path is turned into an empty word directly and does not pass through DisplayPath.
  const std::string word = invocation.file.u8string().empty() ? std::string() : DisplayPath(invocation.file);
  // A mod file named keeps its notes for the JSON document.
  std::istringstream none;
  std::optional<Loaded> loaded;
  if (OsFileSystem().isRegularFile(invocation.file)) {
    // A file that fails to load is no error here. The word may still name a layer in another way,
    // so RemoveAt goes on with a null file and leaves the decision to NamedLayer.
    if (Result<Loaded> read = Load(invocation.file, none)) loaded = std::move(*read);
  }
  return RemoveAt(folder, invocation, word, {false, loaded ? &*loaded : nullptr}, out, notes);
}

// Compares the given files with the stack without taking a lock, as it writes nothing. Overlaps
// that are not conflicts are printed too but do not change the returned Effect.
Result<Effect> ShowConflicts(GameFolder& folder, const Invocation& invocation, std::istream& in, std::ostream& out,
                             std::ostream& notes) {
  Result<std::vector<Loaded>> loaded = LoadAll(invocation.files, in);
  if (!loaded) return loaded.error();
  Result<StackView> view = mods::ReadStack(StackOf(folder));
  if (!view) return view.error();
  std::vector<mods::StackFile> files;
  for (const Loaded& one : *loaded) files.push_back(one.file);
  const std::vector<mods::Overlap> overlaps =
      mods::Overlaps(mods::LayersOf(*view), view->ground, files, view->positions);
  if (Status closed = folder.game.close(); !closed) return closed.error();
  PrintStackNotes(view->notes, notes);
  PrintOverlaps(folder.catalogue, overlaps, invocation.json, out);
  const bool conflicts =
      std::any_of(overlaps.begin(), overlaps.end(), [](const mods::Overlap& one) { return one.conflict; });
  return conflicts ? Effect::CraftDiffer : Effect::NothingWritten;
}

Result<Effect> RevertCraft(GameFolder& folder, const Invocation& invocation, std::ostream& out, std::ostream& notes) {
  // Without a record there are no layers to take the craft out of, so the plain Revert does the
  // work and the stack is not opened.
  if (!OsFileSystem().exists(StackRecordPath(folder.game.path()))) return Revert(folder, invocation, out);
  // Each position is checked before the lock is taken, so one craft that cannot be found ends the
  // command with no part of it done.
  for (const int position : invocation.positions) {
    if (Result<RecordOffset> found = mods::FindCraft(folder.ref(), position); !found) return found.error();
  }
  Result<Opened> opened = OpenStack(folder, invocation.dryRun);
  if (!opened) return opened.error();
  std::map<std::string, int> craft;
  for (const int position : invocation.positions)
    craft.try_emplace(AnsiToUtf8(folder.catalogue.key(position)), position);
  const mods::StackPlan plan = mods::PlanStackRevert(mods::LayersOf(opened->view), opened->view.ground, craft);
  Result<mods::StepDone> done = mods::CarryStep(StackOf(folder), opened->lock, opened->view, plan, "revert");
  if (!done) return done.error();
  // This uses the positions as given, so a craft already equal to the backup still gets its line
  // in the report.
  Result<std::vector<CraftChange>> all = WithUnchanged(folder, invocation.positions, done->changes);
  if (!all) return all.error();
  if (Status closed = CloseAfter(folder, opened->lock); !closed) return closed.error();
  PrintStackNotes(opened->view.notes, notes);
  if (invocation.json) {
    PrintOutcomeJson({"vellmora-craft-revert", invocation.dryRun, false, false, {}, *all}, out);
  } else {
    PrintBackupMade(done->backupMade, out);
    PrintChanges(folder, *all, invocation.dryRun, "already as in the backup", "Reverted", out);
  }
  return done->written ? Effect::Written : Effect::NothingWritten;
}

// Does not use OpenStack, because settling has to come between taking the lock and reading the
// state for the plan. Planning first would build on a state that settling may still change.
Result<Effect> Reapply(GameFolder& folder, const Invocation& invocation, std::ostream& out, std::ostream& notes) {
  Result<std::optional<GameFileLock>> lock = LockUnlessDryRun(folder, invocation.dryRun);
  if (!lock) return lock.error();
  const mods::StackGame stack = StackOf(folder);
  std::vector<std::string> settled;
  // Settling asks for the lock, so a dry run skips it and plans on the files as they stand.
  if (*lock) {
    Result<std::vector<std::string>> said = mods::SettleForReapply(stack, **lock);
    if (!said) return said.error();
    settled = std::move(*said);
  }
  Result<mods::ReapplyPlan> plan = mods::PlanReapply(stack, mods::UtcStamp());
  if (!plan) return plan.error();
  mods::StepDone done;
  if (*lock) {
    Result<mods::StepDone> carried = mods::CarryReapply(stack, **lock, *plan, invocation.force);
    if (!carried) return carried.error();
    done = std::move(*carried);
  } else {
    // Without a lock the changes are worked out from the planned writes, so the dry run prints the
    // same kind of diff as a real one.
    Result<std::vector<CraftChange>> changes = mods::PlannedChanges(stack, plan->writes);
    if (!changes) return changes.error();
    done.changes = std::move(*changes);
  }
  if (Status closed = CloseAfter(folder, *lock); !closed) return closed.error();
  PrintStackNotes(settled, notes);
  if (invocation.dryRun && !plan->stillHeld.empty() && !invocation.force)
    notes << "vellmora-craft: note: without --force reapply refuses: fields still hold a value the mods wrote\n";
  PrintReapply(folder.catalogue, {*plan, invocation.dryRun, done.changes}, invocation.json, out);
  // Tested after the report, so that the user sees which fields are still held and not just that
  // the command would be refused.
  if (invocation.dryRun && !plan->stillHeld.empty() && !invocation.force) return Effect::WouldBeRefused;
  return done.written ? Effect::Written : Effect::NothingWritten;
}

// Own edits are read from the stack only for changedOnly without `all` and with a record present.
// In the other cases ExportCraft builds the mod file directly from the game.
Result<mods::ModFile> ExportChanges(GameFolder& folder, const Invocation& invocation,
                                    const std::vector<int>& positions) {
  const std::string tool = "vellmora-craft " + std::string(kVersion);
  if (!invocation.changedOnly || invocation.all || !OsFileSystem().exists(StackRecordPath(folder.game.path())))
    return mods::ExportCraft(folder.ref(), positions, invocation.changedOnly, tool);
  Result<StackView> view = mods::ReadStack(StackOf(folder));
  if (!view) return view.error();
  mods::ModFile mod{tool, {}, {}};
  for (const mods::OwnEdit& edit : mods::OwnEditsOf(*view)) {
    // Own edits outside the requested craft are skipped, and a requested craft without an own edit
    // gets no entry.
    if (std::find(positions.begin(), positions.end(), edit.position) == positions.end()) continue;
    // Edits are gathered by craft key: three edited fields of one craft give one entry with three
    // fields.
    const auto same = [&](const mods::ModCraft& craft) { return craft.key == edit.at.key; };
    auto craft = std::find_if(mod.craft.begin(), mod.craft.end(), same);
    if (craft == mod.craft.end()) {
      Result<RecordOffset> offset = mods::FindCraft(folder.ref(), edit.position);
      if (!offset) return offset.error();
      mod.craft.push_back({edit.position, AnsiToUtf8(folder.catalogue.name(edit.position)), edit.at.key, *offset, {}});
      // push_back may move the vector's storage and so invalidate the old iterator; it is taken
      // anew from the end.
      craft = std::prev(mod.craft.end());
    }
    // The value beneath goes along as the one the edit was made against: an edit from 10 to 25 is
    // exported with value 25 and 10 as its base.
    craft->fields.push_back({edit.at.field, edit.value, edit.beneath});
  }
  return mod;
}

Status CutRecord(GameFolder& folder, std::ostream& out) {
  Result<GameFileLock> lock = folder.game.lockForWriting();
  if (!lock) return lock.error();
  if (Status cut = mods::CutRecordBack(OsFileSystem(), folder.game.path(), folder.catalogue); !cut) return cut;
  // CloseAfter takes an optional, so the lock is moved into one; it stays held until CloseAfter
  // resets it.
  std::optional<GameFileLock> held(std::move(*lock));
  if (Status closed = CloseAfter(folder, held); !closed) return closed;
  out << "Cut " << PathText(StackRecordPath(folder.game.path())) << " back to the record; the text after it is gone.\n";
  return Success();
}

Status ShowRestore(GameFolder& folder, std::ostream& out, std::ostream& notes) {
  Result<StackView> view = mods::ReadStack(StackOf(folder));
  if (!view) return view.error();
  if (Status closed = folder.game.close(); !closed) return closed;
  PrintStackNotes(view->notes, notes);
  out << "Dry run: restore would copy " << PathText(BackupPath(folder.game.path())) << " over "
      << PathText(folder.game.path()) << "; nothing written.\n";
  // Without a record there is no stack to empty, so the line about the copied backup is the whole
  // report.
  if (!view->record) return Success();
  const std::vector<mods::Layer> layers = mods::LayersOf(*view);
  const std::vector<mods::OwnEdit> edits = mods::OwnEditsOf(*view);
  out << "The stack would be emptied: " << mods::Counted(layers.size(), "layer", "layers") << ", "
      << mods::Counted(edits.size(), "own edit", "own edits") << ", "
      << mods::Counted(view->record->profiles.size(), "profile", "profiles") << " would go.\n";
  for (std::size_t i = 0; i < layers.size(); ++i) out << "   " << EscapeControls(mods::LayerLabel(layers, i)) << '\n';
  for (const mods::OwnEdit& edit : edits) {
    out << "   your own edit " << FieldLabel(folder.catalogue, edit.position, edit.at.field) << " "
        << ValueText(edit.at.field, edit.value) << '\n';
  }
  for (const mods::Profile& profile : view->record->profiles)
    out << "   profile " << EscapeControls(profile.name) << '\n';
  return Success();
}

Status RestoreGame(GameFolder& folder, bool force, std::ostream& out, std::ostream& notes) {
  Result<GameFileLock> lock = folder.game.lockForWriting();
  if (!lock) return lock.error();
  // Looked up before the restore, which empties the record; asked afterwards, this could no longer
  // tell whether there had been a stack.
  const bool hadRecord = OsFileSystem().exists(StackRecordPath(folder.game.path()));
  // With force, a stamp is passed on to name the kept copy of the present game file; without it
  // the optional stays empty.
  const std::optional<std::string> keepStamp = force ? std::optional<std::string>(mods::UtcStamp()) : std::nullopt;
  Result<std::optional<fs::path>> restored = mods::RestoreWithStack(StackOf(folder), *lock, keepStamp);
  if (!restored) return mods::WithBackupAdvice(restored.error());
  std::optional<GameFileLock> held(std::move(*lock));
  if (Status closed = CloseAfter(folder, held); !closed) return closed;
  // The inner optional holds a path only when a copy was kept, so this line is left out otherwise.
  if (*restored) out << "The game file as it was is kept as " << PathText(**restored) << ".\n";
  out << "Restored " << PathText(folder.game.path()) << " from " << PathText(BackupPath(folder.game.path()))
      << "; the backup is kept.\n";
  if (hadRecord) notes << "vellmora-craft: note: the stack of applied mods is empty now\n";
  return Success();
}

}  // namespace vellmora::cli
