/*
 * Joins the stack record, the backup and the game file into one view, and carries changes as steps
 * journalled in the record. A reader calls ReadStack, which writes nothing and works out a pending
 * step's outcome in memory alone. A writer holds the game file's lock and calls
 * ReadStackForWriting, which settles that step on disk first. The view and a plan then go to
 * CarryStep, which saves the record as pending, writes the game, and saves the record as done;
 * RestoreWithStack keeps the same order around a copy of the whole backup. After a stop, Recover
 * compares the game's values with the pending step.
 */
#include "mods/StackOnGame.h"

#include <algorithm>
#include <ctime>
#include <functional>

#include "os/AnsiText.h"
#include "craft/StackNames.h"
#include "mods/CraftWrites.h"
#include "mods/ModPlan.h"
#include "mods/Sha256.h"
#include "mods/StackArrange.h"
#include "mods/StackFiles.h"
#include "mods/StackStepIo.h"
#include "mods/StackRecord.h"

namespace vellmora::mods {

namespace {

namespace fs = std::filesystem;

// The reason lands in the middle of a sentence, so callers pass a clause with no capital and no
// full stop.
[[nodiscard]] Error MatchesNoBackup(const StackGame& game, const std::string& why) {
  return Error{ErrorKind::BadStackRecord,
               DisplayPath(RecordPath(game)),
               "matches no backup: " + why +
                   ". Nothing written: move the mod stack record out of the game folder (the mods it lists then "
                   "count as your own edits), or put the backup it was made with back",
               {}};
}

// The record must describe the original the backup holds.
[[nodiscard]] Status CheckRecordMatchesBackup(const StackGame& game, const StackRecord& record,
                                              RandomAccessFile& backup) {
  // The size is compared before the hash: a backup of another length is refused without being
  // hashed, and the message can give both lengths.
  Result<std::uint64_t> size = backup.size();
  if (!size) return size.error();
  const std::string name = DisplayPath(BackupPath(game.game.game.path()));
  if (*size != record.originalSize) {
    return MatchesNoBackup(game, "it records an original of " + std::to_string(record.originalSize) +
                                     " bytes, the backup " + name + " holds " + std::to_string(*size));
  }
  Result<std::string> sha = Sha256OfFile(backup, *size);
  if (!sha) return sha.error();
  if (*sha != record.originalSha256)
    return MatchesNoBackup(game, "the backup " + name + " is not the original it records");
  return Success();
}

// A field that is not in the ground counts as not written. A step with no writes counts as
// finished, since all_of over an empty list is true.
[[nodiscard]] bool AllWritten(const PendingStep& pending, const Ground& ground) {
  return std::all_of(pending.writes.begin(), pending.writes.end(), [&](const StepWrite& write) {
    const auto values = ground.find(write.at);
    return values != ground.end() && values->second.game == write.to;
  });
}

[[nodiscard]] std::string PendingNote(const StackGame& game, const PendingStep& pending, std::string_view outcome) {
  return "an interrupted " + pending.step + " was found in " + DisplayPath(RecordPath(game)) + ": " +
         std::string(outcome);
}

// Past every id the record's layers hold: a pending step's new layers have theirs from the next id on.
[[nodiscard]] int NextIdAfter(const StackRecord& record) {
  // CarryStep saves a pending step with nextLayerId still unmoved, so the counter alone may lag
  // behind the layers. With a counter of 4 and layers 2, 4 and 5 this gives 6; with layers 1 and 2
  // it stays 4, so the id of a removed layer is not handed out again.
  int next = record.nextLayerId;
  for (const Layer& layer : record.layers) next = std::max(next, layer.id + 1);
  return next;
}

// A pending step settled from the bytes: finished when the game holds every
// value it writes, else each field it wrote goes back.
[[nodiscard]] Result<std::string> Recover(StackGame game, const GameFileLock& lock, StackRecord record) {
  // A copy, because record.pending is reset below while the step's name is still needed for the
  // messages.
  const PendingStep pending = *record.pending;
  // Keeps the writes whose field does not hold its new value. The test that follows looks at each
  // change's fields, so a craft listed with nothing left to write does not make the step
  // unfinished.
  Result<std::vector<CraftChange>> now =
      ChangesFor(game, pending.writes, [](const StepWrite& write, int here) { return here != write.to; });
  if (!now) return now.error();
  const bool finished =
      std::all_of(now->begin(), now->end(), [](const CraftChange& change) { return change.fields.empty(); });
  std::string outcome = "finished (the game file holds all of it)";
  if (finished) {
    record.layers = pending.layers;
    record.ownEdits = pending.ownEdits;
    record.nextLayerId = NextIdAfter(record);
  } else {
    std::vector<StepWrite> back;
    // Each write is turned round. For a field that went from 10 to 25 the way back is 25 to 10,
    // and the filter takes it only where the game holds 25 now. A field still at 10 was never
    // reached, and one at 40 was changed by something else; both are left alone.
    for (const StepWrite& write : pending.writes) back.push_back({write.position, write.at, write.to, write.from});
    Result<std::vector<CraftChange>> undo =
        ChangesFor(game, back, [](const StepWrite& write, int here) { return here == write.from; });
    if (!undo) return undo.error();
    if (Result<CraftWritesDone> written = WriteChanges(game, lock, *undo); !written) return written.error();
    outcome = "rolled back (the fields it had written hold their values from before)";
  }
  // The record is saved only after the game file is settled. A stop in between leaves the step
  // pending, and the next run reaches the same end: finished again, or a roll back that finds no
  // field left to undo.
  record.pending.reset();
  if (Status saved = WriteRecord(game, record); !saved) {
    if (finished) return Leaving(saved.error(), kGameUntouched);
    return Leaving(saved.error(), "; the game file holds its values from before the interrupted " + pending.step +
                                      ", and the next command that writes marks it so");
  }
  return PendingNote(game, pending, outcome);
}

constexpr std::string_view kReapplyAdvice =
    ". If the game was updated, 'vellmora-craft reapply' keeps that backup under a dated name and applies the "
    "recorded mods to the new version";

// The steps that add to or rearrange what the layers give: over mods that
// are off they would be judged against a game that does not show them.
[[nodiscard]] bool NeedsModsOn(const std::string& step) {
  // Steps are told apart by their text, so a new step that builds on the layers must be added
  // here, or CarryStep will carry it out while the mods are off.
  return step == "apply" || step == "move" || step == "disable" || step == "enable" || step == "replace" ||
         step == "profile";
}

}  // namespace

std::vector<Layer> LayersOf(const StackView& view) { return view.record ? view.record->layers : std::vector<Layer>(); }

Result<StackView> ReadStack(StackGame game) {
  StackView view;
  Result<std::optional<StackRecord>> record = ReadStackRecord(game.fs, game.game.game.path(), game.game.catalogue);
  if (!record) return record.error();
  view.record = *record;
  // Tells a backup that does not exist from one that could not be opened. The first is an error
  // only when there is a record; the second is an error in either case.
  bool none = false;
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenBackupIfAny(game, none);
  if (!backup && !none) {
    Error error = backup.error();
    // Only with a record, since without one there are no recorded mods to apply again.
    if (view.record && error.kind == ErrorKind::BadBackup) error.reason += kReapplyAdvice;
    return error;
  }
  if (view.record && none) {
    return MatchesNoBackup(game, "there is no backup " + DisplayPath(BackupPath(game.game.game.path())));
  }
  if (view.record) {
    if (Status matches = CheckRecordMatchesBackup(game, *view.record, **backup); !matches) return matches.error();
  }
  if (Status read = ReadGround(game, backup ? backup->get() : nullptr, view); !read) return read.error();
  if (backup) (void)(*backup)->close();
  if (view.record && view.record->pending) {
    const PendingStep& pending = *view.record->pending;
    // The record looks the same whether its step is under way or was cut off; the lock is what
    // tells the two apart.
    Result<bool> running = game.game.game.anotherWriterHoldsLock();
    if (!running) return running.error();
    const bool finished = AllWritten(pending, view.ground);
    if (*running) {
      // Not interrupted: its writer still holds the lock. Shown as it stood before.
      view.notes.push_back("another program is writing to " + DisplayPath(game.game.game.path()) + " (its " +
                           pending.step + " is under way); the stack is shown as it was before that step");
    } else {
      view.notes.push_back(PendingNote(
          game, pending,
          finished ? "the next command that writes marks it done" : "the next command that writes rolls it back"));
      if (finished) {
        // The same three assignments as in Recover, made on the view alone, so a reader sees the
        // layers the next writer will save. For a step to be rolled back nothing is assigned: the
        // record's own layers are still those from before it.
        view.record->layers = pending.layers;
        view.record->ownEdits = pending.ownEdits;
        view.record->nextLayerId = NextIdAfter(*view.record);
      }
    }
    // Cleared in each of the three cases, so no view leaves here with a pending step and CarryStep
    // can put its own into a copy of this record.
    view.record->pending.reset();
  }
  // Must come after the pending step is folded in: the record is judged against the game's values,
  // and the layers from before a finished step would not account for what that step wrote.
  view.modsOff = view.record && ModsOff(*view.record, view.ground);
  if (view.modsOff) {
    view.notes.push_back("the recorded mods are off: the game file holds other values where the mods recorded in " +
                         DisplayPath(RecordPath(game)) +
                         " wrote theirs (a reinstall, or a check of the game's files?); " +
                         "'vellmora-craft reapply' writes them and your recorded own edits again");
  }
  return view;
}

std::vector<OwnEdit> OwnEditsOf(const StackView& view) {
  // The record is dereferenced without a test because ReadStack sets modsOff only where there is
  // one.
  if (view.modsOff) return OwnEditsWhileOff(*view.record, view.ground, view.positions);
  return OwnEdits(LayersOf(view), view.ground, view.positions);
}

Error ModsOffError(const StackGame& game) {
  return Error{ErrorKind::ValuesDiffer,
               DisplayPath(game.game.game.path()),
               "the recorded mods are off (the game file holds other values where they wrote theirs: a reinstall, or "
               "a check of the game's files?), so nothing is written. Put them back with 'vellmora-craft reapply', "
               "or empty the stack with 'vellmora-craft restore'",
               {}};
}

Result<StackView> ReadStackForWriting(StackGame game, const GameFileLock& lock) {
  // Comes before the read, since settling may give the record's name to the temporary, and that is
  // then the record to read.
  if (Status settled = SettleStackFiles(game.fs, game.game.game.path(), game.game.catalogue); !settled)
    return settled.error();
  Result<std::optional<StackRecord>> record = ReadStackRecord(game.fs, game.game.game.path(), game.game.catalogue);
  if (!record) return record.error();
  std::optional<std::string> note;
  if (*record && (*record)->pending) {
    // Settled from the bytes only once the record is shown to be this game's.
    if (Result<StackView> view = ReadStack(game); !view) return view.error();
    // Takes the record as read from the file, not the view's copy: the view has had its pending
    // step cleared, and Recover dereferences it.
    Result<std::string> recovered = Recover(game, lock, **record);
    if (!recovered) return recovered.error();
    note = *recovered;
  }
  // Read afresh, because Recover has changed the record and perhaps the game file since the view
  // above was made.
  Result<StackView> view = ReadStack(game);
  if (view && note) view->notes.insert(view->notes.begin(), *note);
  return view;
}

StackFile StackFileOf(const ModFile& mod, const std::string& fileName, const std::string& sha256) {
  // Title and author stay empty where the mod has no such note; of two notes with the same name
  // the later one wins.
  StackFile file{{}, {}, fileName, sha256, {}};
  for (const ModNote& note : mod.about) {
    if (note.name == "title") file.title = NoteText(note);
    if (note.name == "author") file.author = NoteText(note);
  }
  for (const ModCraft& craft : mod.craft) {
    for (const ModField& field : craft.fields)
      file.fields.push_back({craft.position, {craft.key, field.field}, field.raw, field.before});
  }
  return file;
}

// Up to the test of the lock this only reads and computes, so a dry run meets the same refusals
// and reports the same changes and dropped edits as a real one up to that point. From there the
// order is backup, pending record, game file, finished record. The pending record must be saved
// before the first game byte, since Recover has nothing else to tell it what to undo.
Result<StepDone> CarryStep(StackGame game, const std::optional<GameFileLock>& lock, const StackView& view,
                           const StackPlan& plan, const std::string& step) {
  Result<std::vector<CraftChange>> changes = ChangesFor(game, plan.writes, [](const StepWrite&, int) { return true; });
  if (!changes) return changes.error();
  StepDone done{*changes, std::nullopt, false};
  Result<std::vector<CraftWrite>> writes = WritesOf(game.game, *changes);
  if (!writes) return writes.error();
  if (Status apart = CheckOtherCraftKept(game.game, *writes); !apart) return apart.error();
  if (view.modsOff && NeedsModsOn(step)) return ModsOffError(game);
  const std::vector<Layer> before = view.record ? view.record->layers : std::vector<Layer>();
  // Own edits are taken against the layers from before the step, because the ground was read while
  // those stood.
  done.dropped = DroppedEdits(OwnEdits(before, view.ground, view.positions), plan.layers, view.ground, plan.writes);
  // Changed layers are recorded even when no game byte changes. If layer 1 gives a field 20 and
  // layer 2 above it gives 30, disabling layer 1 leaves the field at 30, yet the stack is a
  // different one.
  if (!lock || (plan.layers == before && writes->empty())) return done;
  Result<std::optional<fs::path>> made = EnsureBackup(game, view);
  if (!made) return made.error();
  done.backupMade = *made;
  Result<StackRecord> record = view.record ? Result<StackRecord>(*view.record) : NewRecord(game);
  if (!record) return record.error();
  // The record's next id moves on once the step is done, so a step rolled
  // back leaves the ids as an unstopped run would.
  std::vector<Layer> layers = plan.layers;
  // A layer new to the stack comes with id 0. With a counter of 7, two new layers get 7 and 8 and
  // nextId ends at 9, while the pending record still says 7; if the run stops here, NextIdAfter
  // finds the 9 again from the layers.
  int nextId = record->nextLayerId;
  for (Layer& layer : layers) {
    if (layer.id == 0) layer.id = nextId++;
  }
  // The own edits as they will stand once the writes are in. They are kept in the pending step so
  // that Recover can finish it without the plan.
  const std::vector<OwnEdit> edits = OwnEdits(layers, GroundAfter(view.ground, plan.writes), view.positions);
  // The record's own layers are still the old ones here, so a roll back needs only to drop the
  // pending step.
  record->pending = PendingStep{step, layers, plan.writes, edits};
  if (Status saved = WriteRecord(game, *record); !saved) return Leaving(saved.error(), kGameUntouched);
  if (!writes->empty()) {
    Result<CraftWritesDone> written = WriteAllOrNothing(game.game.game, *lock, *writes);
    if (!written) {
      record->pending.reset();
      (void)WriteRecord(game, *record);  // else the next command settles it from the bytes
      // The caller gets the error of the game write, whether or not the record could be cleared of
      // the step.
      return written.error();
    }
    if (written->backupMade) done.backupMade = written->backupMade;
  }
  done.written = true;
  record->nextLayerId = nextId;
  record->layers = std::move(layers);
  record->ownEdits = edits;
  record->pending.reset();
  // The game holds the whole step by now. If this save fails the record still says pending, and
  // the next writer finds all the values in place and marks the step finished.
  if (Status saved = WriteRecord(game, *record); !saved) return Leaving(saved.error(), kGameHoldsTheStep);
  return done;
}

namespace {

// The fields to put back, as the pending step records them: none where the
// game file is no longer a copy of the backup at its size, whose fields the
// stack cannot read (the whole file is copied all the same).
[[nodiscard]] Result<std::vector<StepWrite>> RestoreWrites(StackGame game, const GameFileLock& lock,
                                                           StackRecord& record) {
  Result<StackView> view = ReadStackForWriting(game, lock);
  std::vector<StepWrite> writes;
  if (view) {
    // Reading for writing may have settled an earlier step and saved a changed record, so the
    // caller's copy, read before that, is replaced.
    if (view->record) record = *view->record;
    for (const auto& [at, values] : view->ground) {
      if (values.game != values.original)
        writes.push_back({view->positions.at(at.key), at, values.game, values.original});
    }
    return writes;
  }
  const ErrorKind kind = view.error().kind;
  // With these three kinds the fields cannot be compared one by one, but copying the whole backup
  // can still put the game right. Any other failure ends the restore.
  if (kind != ErrorKind::GameResized && kind != ErrorKind::BadBackup && kind != ErrorKind::GameOverwritten)
    return view.error();
  Result<std::unique_ptr<RandomAccessFile>> backup = game.game.game.openBackup();
  if (!backup) return backup.error();
  // ReadStack may have failed before it reached this check. It is made here so that a backup which
  // is not the record's original is not copied over the game.
  Status matches = CheckRecordMatchesBackup(game, record, **backup);
  (void)(*backup)->close();  // read only
  if (!matches) return matches.error();
  return writes;
}

}  // namespace

Result<std::optional<fs::path>> RestoreWithStack(StackGame game, const GameFileLock& lock,
                                                 const std::optional<std::string>& keepStamp) {
  GameFile& file = game.game.game;
  const CraftCatalogue& catalogue = game.game.catalogue;
  const auto restore = [&]() -> Result<std::optional<fs::path>> {
    if (keepStamp) return file.restoreKeepingOtherBytes(catalogue, *keepStamp);
    if (Status restored = file.restoreFromBackup(catalogue); !restored) return restored.error();
    return std::optional<fs::path>();
  };
  if (Status settled = SettleStackFiles(game.fs, file.path(), catalogue); !settled) return settled.error();
  Result<std::optional<StackRecord>> found = ReadStackRecord(game.fs, file.path(), catalogue);
  if (!found) return found.error();
  if (!*found) return restore();
  // Refused before the record changes, so a refusal leaves the stack as it is.
  if (!keepStamp) {
    if (Status restorable = file.checkRestorable(catalogue); !restorable) return restorable.error();
  }
  StackRecord record = **found;
  Result<std::vector<StepWrite>> writes = RestoreWrites(game, lock, record);
  if (!writes) return writes.error();
  // Empty layers and own edits are what Recover puts in the record if it finds the step finished.
  record.pending = PendingStep{"restore", {}, *writes, {}};
  if (Status saved = WriteRecord(game, record); !saved) return Leaving(saved.error(), kGameUntouched);
  Result<std::optional<fs::path>> restored = restore();
  // A failed copy returns with the step still pending in the record, so the next writer judges
  // from the bytes how far it got.
  if (!restored) return restored.error();
  // The profiles name the layers, which go with it.
  record.layers.clear();
  record.ownEdits.clear();
  record.profiles.clear();
  record.pending.reset();
  if (Status saved = WriteRecord(game, record); !saved) return Leaving(saved.error(), kGameHoldsTheStep);
  return restored;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  // The tool and the window ask from one thread: std::gmtime's shared result is safe here.
  const std::tm* utc = std::gmtime(&now);  // NOLINT(concurrency-mt-unsafe): see above
  // The text is 20 characters and a closing zero. strftime returns 0 if it does not fit, and then,
  // as when there is no calendar time, the caller still gets a time in the same form.
  char text[32] = {};
  if (utc == nullptr || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc) == 0) return "1970-01-01T00:00:00Z";
  return text;
}

}  // namespace vellmora::mods
