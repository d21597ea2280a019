/*
 * Reads craft fields from the game file and its backup, turns planned writes into whole-craft
 * changes, and writes those changes and the stack record. ReadGround fills the view that
 * EnsureBackup later picks a craft from; ChangesFor builds what WriteChanges writes. EnsureBackup
 * has to succeed before NewRecord, which measures and hashes the backup and fails without one.
 */
#include "mods/StackStepIo.h"

#include "os/AnsiText.h"
#include "craft/StackNames.h"
#include "mods/ModPlan.h"
#include "mods/Sha256.h"
#include "mods/StackFiles.h"
#include "mods/StackRecord.h"

namespace vellmora::mods {

namespace fs = std::filesystem;

fs::path RecordPath(const StackGame& game) { return StackRecordPath(game.game.game.path()); }

// Every craft field found in the game file, with the backup's value (the
// game's own before there is a backup: nothing was written yet).
Status ReadGround(StackGame game, RandomAccessFile* backup, StackView& view) {
  for (const int position : AllCraftPositions()) {
    const std::string key = AnsiToUtf8(game.game.catalogue.key(position));
    // Where two catalogue positions share a key, the first one found in the game file keeps it,
    // and later ones are skipped.
    if (view.positions.contains(key)) continue;
    Result<std::optional<RecordOffset>> found = game.game.game.search(game.game.catalogue.key(position));
    if (!found) return found.error();
    if (!found->has_value()) continue;
    Result<HeldCraft> now = game.game.game.read(**found);
    if (!now) return now.error();
    CraftAttributes original = now->raw;
    if (backup != nullptr) {
      // The backup is read at the offset found in the game file, so this relies on both files
      // holding the craft at the same place.
      Result<HeldCraft> before = ReadCraftAttributes(*backup, **found);
      if (!before) return before.error();
      original = before->raw;
    }
    view.positions[key] = position;
    for (const FieldInfo& info : kFields)
      view.ground[{key, info.field}] = {original.get(info.field), now->raw.get(info.field)};
  }
  return Success();
}

// The craft of `writes`, each as a change to the `to` values (`keep` says
// which writes count), from what the game file holds now.
Result<std::vector<CraftChange>> ChangesFor(StackGame game, std::span<const StepWrite> writes,
                                            const std::function<bool(const StepWrite&, int)>& keep) {
  std::vector<CraftChange> changes;
  std::map<std::string, std::size_t> byKey;
  for (const StepWrite& write : writes) {
    // The map holds each craft's index in `changes`. The size before the push is the index a new
    // craft will get, so several writes to one craft gather in one change.
    auto [slot, fresh] = byKey.try_emplace(write.at.key, changes.size());
    if (fresh) {
      Result<ShownCraft> now = ReadCraft(game.game, write.position);
      if (!now) return now.error();
      changes.push_back({*now, now->held, {}});
    }
    CraftChange& change = changes[slot->second];
    // `keep` is given the value the file held at the start, not one set by an earlier write of the
    // list. A craft whose writes are all turned down still has its change, with no fields in it.
    if (!keep(write, change.before.held.raw.get(write.at.field))) continue;
    CraftAttributes target = change.after.raw;
    target.set(write.at.field, write.to);
    change.after = HeldCraftFromRaw(target);
    change.fields = DifferingFields(change.before.held.raw, target);
  }
  return changes;
}

Result<CraftWritesDone> WriteChanges(StackGame game, const GameFileLock& lock, std::span<const CraftChange> changes) {
  Result<std::vector<CraftWrite>> writes = WritesOf(game.game, changes);
  if (!writes) return writes.error();
  // This check comes before the write, so a refusal leaves the game file as it was.
  if (Status apart = CheckOtherCraftKept(game.game, *writes); !apart) return apart.error();
  if (writes->empty()) return CraftWritesDone{};
  return WriteAllOrNothing(game.game.game, lock, *writes);
}

Status WriteRecord(const StackGame& game, const StackRecord& record) {
  return WriteStackText(game.fs, game.game.game.path(), FormatStackRecord(record, game.tool));
}

Error Leaving(Error error, std::string_view outcome) {
  error.reason += outcome;
  return error;
}

Result<std::unique_ptr<RandomAccessFile>> OpenBackupIfAny(StackGame game, bool& none) {
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenTrueBackup(game.game);
  // Only NoBackup sets `none`; a backup that exists but cannot be opened stays an error for the
  // caller to pass on.
  none = !backup && backup.error().kind == ErrorKind::NoBackup;
  return backup;
}

Result<StackRecord> NewRecord(StackGame game) {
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
Result<std::optional<fs::path>> EnsureBackup(StackGame game, const StackView& view) {
  bool none = false;
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenBackupIfAny(game, none);
  if (backup) {
    (void)(*backup)->close();
    // An empty path means that the backup was there already, not that making it failed.
    return std::optional<fs::path>();
  }
  if (!none) return backup.error();
  if (view.positions.empty())
    return Error{ErrorKind::CraftNotFound, DisplayPath(game.game.game.path()), "holds no craft", {}};
  Result<ShownCraft> craft = ReadCraft(game.game, view.positions.begin()->second);
  if (!craft) return craft.error();
  // The held values are written over themselves: the fields stay as they are, and the write makes
  // the backup on its way.
  Result<WriteReport> made = game.game.game.writeRaw(craft->offset, game.game.catalogue.key(craft->position),
                                                     craft->held.raw, craft->held.raw);
  if (!made) return made.error();
  return made->backupMade;
}

}  // namespace vellmora::mods
