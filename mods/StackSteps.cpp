/*
 * Carries the steps of the mod stack out on the game file and keeps its record in line, so that a
 * step cut short can be settled later. A step that writes saves the record with the step pending,
 * changes the game file, then saves the record again with the new layers and nothing pending.
 * ReadStack only notes a pending step and alters nothing on disk, while ReadStackForWriting
 * finishes it or rolls it back. Writing through CarryStep therefore needs a view from
 * ReadStackForWriting, because the new pending step replaces the one on disk.
 */
#include "mods/StackSteps.h"

#include <algorithm>
#include <ctime>
#include <functional>

#include "craft/AnsiText.h"
#include "craft/StackNames.h"
#include "mods/CraftWrites.h"
#include "mods/ModPlan.h"
#include "mods/Sha256.h"
#include "mods/StackFiles.h"
#include "mods/StackRecord.h"

namespace vellmora::mods {

namespace {

namespace fs = std::filesystem;

[[nodiscard]] fs::path RecordPath(const StackGame& game) { return StackRecordPath(game.game.game.path()); }

[[nodiscard]] Error MatchesNoBackup(const StackGame& game, const std::string& why) {
  return Error{ErrorKind::BadData, DisplayPath(RecordPath(game)),
               "matches no backup: " + why +
                   ". Nothing written: move the mod stack record out of the game folder (the mods it lists then "
                   "count as your own edits), or put the backup it was made with back",
               {}};
}

// The record must describe the original the backup holds.
[[nodiscard]] Status CheckRecordMatchesBackup(const StackGame& game, const StackRecord& record, RandomAccessFile& backup) {
  Result<std::uint64_t> size = backup.size();
  if (!size) return size.error();
  const std::string name = DisplayPath(BackupPath(game.game.game.path()));
  // The sizes are compared first, so a backup of another length is refused with both numbers and
  // without hashing it.
  if (*size != record.originalSize) {
    return MatchesNoBackup(game, "it records an original of " + std::to_string(record.originalSize) + " bytes, the backup " +
                                     name + " holds " + std::to_string(*size));
  }
  Result<std::string> sha = Sha256OfFile(backup, *size);
  if (!sha) return sha.error();
  if (*sha != record.originalSha256) return MatchesNoBackup(game, "the backup " + name + " is not the original it records");
  return Success();
}

// Every craft field found in the game file, with the backup's value (the
// game's own before there is a backup: nothing was written yet).
[[nodiscard]] Status ReadGround(StackGame game, RandomAccessFile* backup, StackView& view) {
  for (const int position : AllCraftPositions()) {
    const std::string key = AnsiToUtf8(game.game.catalogue.key(position));
    // A key shared by two positions belongs to the first that is found; without this the later one
    // would replace its position and values.
    if (view.positions.contains(key)) continue;
    Result<std::optional<RecordOffset>> found = game.game.game.search(game.game.catalogue.key(position));
    if (!found) return found.error();
    if (!found->has_value()) continue;
    Result<HeldCraft> now = game.game.game.read(**found);
    if (!now) return now.error();
    CraftAttributes original = now->raw;
    if (backup != nullptr) {
      // The offset comes from the search in the game file and is used for the backup too, so both
      // must hold the craft at the same place.
      Result<HeldCraft> before = ReadCraftAttributes(*backup, **found);
      if (!before) return before.error();
      original = before->raw;
    }
    view.positions[key] = position;
    for (const FieldInfo& info : kFields) view.ground[{key, info.field}] = {original.get(info.field), now->raw.get(info.field)};
  }
  return Success();
}

// A field that was not found counts as not written. A step with no writes, such as one that only
// changes layers, counts as wholly written.
[[nodiscard]] bool AllWritten(const PendingStep& pending, const Ground& ground) {
  return std::all_of(pending.writes.begin(), pending.writes.end(), [&](const StepWrite& write) {
    const auto values = ground.find(write.at);
    return values != ground.end() && values->second.game == write.to;
  });
}

[[nodiscard]] std::string PendingNote(const StackGame& game, const PendingStep& pending, std::string_view outcome) {
  return "an interrupted " + pending.step + " was found in " + DisplayPath(RecordPath(game)) + ": " + std::string(outcome);
}

// The craft of `writes`, each as a change to the `to` values (`keep` says
// which writes count), from what the game file holds now.
[[nodiscard]] Result<std::vector<CraftChange>> ChangesFor(StackGame game, std::span<const StepWrite> writes,
                                                          const std::function<bool(const StepWrite&, int)>& keep) {
  std::vector<CraftChange> changes;
  std::map<std::string, std::size_t> byKey;
  for (const StepWrite& write : writes) {
    // A new craft is entered under the index its change is about to get; later writes to the same
    // craft find that index and add to the one change.
    auto [slot, fresh] = byKey.try_emplace(write.at.key, changes.size());
    if (fresh) {
      Result<ShownCraft> now = ReadCraft(game.game, write.position);
      if (!now) return now.error();
      changes.push_back({*now, now->held, {}});
    }
    CraftChange& change = changes[slot->second];
    // The value tested is the one the file held at the start, whatever earlier writes in the list
    // have set. When every write of a craft is turned down, its change stays in the list with
    // empty fields, which Recover counts on.
    if (!keep(write, change.before.held.raw.get(write.at.field))) continue;
    CraftAttributes target = change.after.raw;
    target.set(write.at.field, write.to);
    change.after = HoldRaw(target);
    // Fields are compared with what the file holds, so a write of the value already there adds no
    // field.
    change.fields = DifferingFields(change.before.held.raw, target);
  }
  return changes;
}

[[nodiscard]] Result<CraftWritesDone> WriteChanges(StackGame game, const GameFileLock& lock,
                                                   std::span<const CraftChange> changes) {
  Result<std::vector<CraftWrite>> writes = WritesOf(game.game, changes);
  if (!writes) return writes.error();
  if (Status apart = CheckOtherCraftKept(game.game, *writes); !apart) return apart.error();
  if (writes->empty()) return CraftWritesDone{};
  return WriteAllOrNothing(game.game.game, lock, *writes);
}

[[nodiscard]] Status WriteRecord(const StackGame& game, const StackRecord& record) {
  return WriteStackText(game.fs, game.game.game.path(), FormatStackRecord(record, game.tool));
}

// A pending step settled from the bytes: finished when the game holds every
// value it writes, else each field it wrote goes back.
[[nodiscard]] Result<std::string> Recover(StackGame game, const GameFileLock& lock, StackRecord record) {
  // A copy, because the record's pending step is cleared before the closing note is made from it.
  const PendingStep pending = *record.pending;
  // Only writes still missing from the file are kept, so a change without fields means that craft
  // is done. For a write from 10 to 15, a file holding 15 drops out, and one holding 10 leaves a
  // field and makes the step unfinished.
  Result<std::vector<CraftChange>> now =
      ChangesFor(game, pending.writes, [](const StepWrite& write, int here) { return here != write.to; });
  if (!now) return now.error();
  const bool finished = std::all_of(now->begin(), now->end(), [](const CraftChange& change) { return change.fields.empty(); });
  std::string outcome = "finished (the game file holds all of it)";
  if (finished) {
    record.layers = pending.layers;
  } else {
    std::vector<StepWrite> back;
    // Each write is turned round: 10 to 15 becomes 15 to 10.
    for (const StepWrite& write : pending.writes) back.push_back({write.position, write.at, write.to, write.from});
    // Only fields that hold the value the step wrote go back. With the write from 10 to 15, a 15
    // returns to 10, while a 10 or a 12 is left alone.
    Result<std::vector<CraftChange>> undo =
        ChangesFor(game, back, [](const StepWrite& write, int here) { return here == write.from; });
    if (!undo) return undo.error();
    // The bytes go back before the record drops the step. If this fails, the step is still pending
    // on disk and the next writing command tries again.
    if (Result<CraftWritesDone> written = WriteChanges(game, lock, *undo); !written) return written.error();
    outcome = "rolled back (the fields it had written hold their values from before)";
  }
  // After a rollback the record keeps the layers it had before the step; only a finished step
  // brings in the new ones.
  record.pending.reset();
  if (Status saved = WriteRecord(game, record); !saved) return saved.error();
  return PendingNote(game, pending, outcome);
}

[[nodiscard]] Result<std::unique_ptr<RandomAccessFile>> OpenBackupIfAny(StackGame game, bool& none) {
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenTrueBackup(game.game);
  // Any failure other than NoBackup leaves `none` false, so callers do not mistake an unreadable
  // backup for a missing one.
  none = !backup && backup.error().kind == ErrorKind::NoBackup;
  return backup;
}

[[nodiscard]] Result<StackRecord> NewRecord(StackGame game) {
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenTrueBackup(game.game);
  if (!backup) return backup.error();
  Result<std::uint64_t> size = (*backup)->size();
  if (!size) return size.error();
  Result<std::string> sha = Sha256OfFile(**backup, *size);
  (void)(*backup)->close();  // read only
  if (!sha) return sha.error();
  return StackRecord{*size, *sha, {}, std::nullopt};
}

// The backup must exist before the record names its original: made, where
// there is none, by a write of one craft that changes no byte.
[[nodiscard]] Result<std::optional<fs::path>> EnsureBackup(StackGame game, const StackView& view) {
  bool none = false;
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenBackupIfAny(game, none);
  if (backup) {
    (void)(*backup)->close();
    return std::optional<fs::path>();
  }
  if (!none) return backup.error();
  if (view.positions.empty()) return Error{ErrorKind::BadData, DisplayPath(game.game.game.path()), "holds no craft", {}};
  Result<ShownCraft> craft = ReadCraft(game.game, view.positions.begin()->second);
  if (!craft) return craft.error();
  // Writing the craft's own values back makes the backup without changing a field; the path of the
  // backup comes from the write's report.
  Result<WriteReport> made =
      game.game.game.writeRaw(craft->offset, game.game.catalogue.key(craft->position), craft->held.raw, craft->held.raw);
  if (!made) return made.error();
  return made->backupMade;
}

}  // namespace

Result<StackView> ReadStack(StackGame game) {
  StackView view;
  Result<std::optional<StackRecord>> record = ReadStackRecord(game.fs, game.game.game.path(), game.game.catalogue);
  if (!record) return record.error();
  view.record = *record;
  bool none = false;
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenBackupIfAny(game, none);
  if (!backup && !none) return backup.error();
  // A record names an original that only a backup can confirm, so a record alone is refused. No
  // record and no backup is the plain state before the first step.
  if (view.record && none) {
    return MatchesNoBackup(game, "there is no backup " + DisplayPath(BackupPath(game.game.game.path())));
  }
  if (view.record) {
    if (Status matches = CheckRecordMatchesBackup(game, *view.record, **backup); !matches) return matches.error();
  }
  if (Status read = ReadGround(game, backup ? backup->get() : nullptr, view); !read) return read.error();
  if (backup) (void)(*backup)->close();
  // The pending step is settled in the view alone: a finished one shows its new layers, any other
  // the old ones. The ground values are those in the file, so a half-written step still shows the
  // values it wrote.
  if (view.record && view.record->pending) {
    const PendingStep& pending = *view.record->pending;
    const bool finished = AllWritten(pending, view.ground);
    view.notes.push_back(PendingNote(game, pending,
                                     finished ? "the next command that writes marks it done"
                                              : "the next command that writes rolls it back"));
    if (finished) view.record->layers = pending.layers;
    view.record->pending.reset();
  }
  return view;
}

Result<StackView> ReadStackForWriting(StackGame game, const GameFileLock& lock) {
  if (Status settled = SettleStackFiles(game.fs, game.game.game.path(), game.game.catalogue); !settled) return settled.error();
  Result<std::optional<StackRecord>> record = ReadStackRecord(game.fs, game.game.game.path(), game.game.catalogue);
  if (!record) return record.error();
  std::optional<std::string> note;
  if (*record && (*record)->pending) {
    // Settled from the bytes only once the record is shown to be this game's.
    if (Result<StackView> view = ReadStack(game); !view) return view.error();
    // The record as read from disk is passed on, because ReadStack clears the pending step in the
    // view it returns.
    Result<std::string> recovered = Recover(game, lock, **record);
    if (!recovered) return recovered.error();
    note = *recovered;
  }
  // Read again after recovery, which may have changed both the record and the game file, so the
  // view shows what is there now.
  Result<StackView> view = ReadStack(game);
  if (view && note) view->notes.insert(view->notes.begin(), *note);
  return view;
}

StackFile StackFileOf(const ModFile& mod, const std::string& fileName, const std::string& sha256) {
  StackFile file{{}, {}, fileName, sha256, {}};
  for (const ModNote& note : mod.about) {
    // Where a note name occurs more than once, the last one stands.
    if (note.name == "title") file.title = NoteText(note);
    if (note.name == "author") file.author = NoteText(note);
  }
  for (const ModCraft& craft : mod.craft) {
    for (const ModField& field : craft.fields) file.fields.push_back({craft.position, {craft.key, field.field}, field.raw, field.before});
  }
  return file;
}

// Without a lock this is a trial run: the changes are worked out and checked, then returned with
// `written` false and nothing saved.
Result<StepDone> CarryStep(StackGame game, const std::optional<GameFileLock>& lock, const StackView& view,
                           const StackPlan& plan, const std::string& step) {
  // Every write is kept; those whose value is in the file already drop out because their craft
  // gets no differing field.
  Result<std::vector<CraftChange>> changes =
      ChangesFor(game, plan.writes, [](const StepWrite&, int) { return true; });
  if (!changes) return changes.error();
  StepDone done{*changes, std::nullopt, false};
  Result<std::vector<CraftWrite>> writes = WritesOf(game.game, *changes);
  if (!writes) return writes.error();
  // Checked before the backup or the record is touched, so a refused plan leaves no trace.
  if (Status apart = CheckOtherCraftKept(game.game, *writes); !apart) return apart.error();
  const std::vector<Layer> before = view.record ? view.record->layers : std::vector<Layer>();
  // A plan that changes the layers but no byte still goes on, because the record has to be saved.
  // It is what happens when a layer wholly covered by a higher one is disabled.
  if (!lock || (plan.layers == before && writes->empty())) return done;
  Result<std::optional<fs::path>> made = EnsureBackup(game, view);
  if (!made) return made.error();
  done.backupMade = *made;
  // A first record takes its size and hash from the backup, so EnsureBackup has to come before
  // this.
  Result<StackRecord> record = view.record ? Result<StackRecord>(*view.record) : NewRecord(game);
  if (!record) return record.error();
  // The record still lists the old layers here. The step carries the new layers and every old and
  // new value, which is all that Recover needs to go either way.
  record->pending = PendingStep{step, plan.layers, plan.writes};
  // This must be saved before the first byte of the game file changes; otherwise an interruption
  // would leave changed fields that no record explains.
  if (Status saved = WriteRecord(game, *record); !saved) return saved.error();
  if (!writes->empty()) {
    Result<CraftWritesDone> written = WriteAllOrNothing(game.game.game, *lock, *writes);
    if (!written) {
      record->pending.reset();
      (void)WriteRecord(game, *record);  // else the next command settles it from the bytes
      return written.error();
    }
    // Set only when the write made a backup, so a path from EnsureBackup is not lost.
    if (written->backupMade) done.backupMade = written->backupMade;
  }
  done.written = true;
  record->layers = plan.layers;
  record->pending.reset();
  // The record on disk still has the step pending while the game holds all its values, so Recover
  // will find it finished and take over its layers.
  if (Status saved = WriteRecord(game, *record); !saved) {
    Error error = saved.error();
    error.reason += " (the game file holds the whole change; the next command marks it done)";
    return error;
  }
  return done;
}

// With no record there are no layers to keep in line, and the backup is simply copied back.
// Otherwise the restore runs as a pending step that ends with no layers.
Status RestoreWithStack(StackGame game, const GameFileLock& lock) {
  Result<StackView> view = ReadStackForWriting(game, lock);
  if (!view) return view.error();
  if (!view->record) return game.game.game.restoreFromBackup(game.game.catalogue);
  StackRecord record = *view->record;
  std::vector<StepWrite> writes;
  for (const auto& [at, values] : view->ground) {
    // Every field that differs from the original is listed, own edits included, because the
    // restore takes those back too and a rollback must be able to return them.
    if (values.game != values.original) writes.push_back({view->positions.at(at.key), at, values.game, values.original});
  }
  record.pending = PendingStep{"restore", {}, writes};
  if (Status saved = WriteRecord(game, record); !saved) return saved;
  // On failure the step stays pending on disk, and the next writing command settles it from the
  // bytes.
  if (Status restored = game.game.game.restoreFromBackup(game.game.catalogue); !restored) return restored;
  record.layers.clear();
  record.pending.reset();
  return WriteRecord(game, record);
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  // The two functions take their arguments in opposite order: the result comes first here and last
  // in gmtime_r.
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  // The text takes 20 characters and a closing zero while the year has four digits, so it fits.
  char text[32] = {};
  (void)std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace vellmora::mods
