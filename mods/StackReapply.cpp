/*
 * Puts the recorded mods back on a game that was updated or reset, in two phases. PlanReapply
 * writes nothing: it finds the backup the record was made over, decides whether the game is that
 * original, the same version or a new one, and judges field by field what can be kept.
 * CarryReapply takes that plan under the lock, moves an outdated backup to a dated name, makes a
 * new backup and record, and writes the fields as a pending step. SettleForReapply deals with a
 * step an earlier run left, and must come before the plan, which reads the record as it finds it.
 */
#include "mods/StackReapply.h"

#include <algorithm>

#include "craft/CraftPlacement.h"
#include "craft/StackNames.h"
#include "mods/Counts.h"
#include "mods/Sha256.h"
#include "mods/StackArrange.h"
#include "mods/StackFiles.h"
#include "mods/StackStepIo.h"

namespace vellmora::mods {

namespace {

namespace fs = std::filesystem;

// The record's original by size and SHA-256.
[[nodiscard]] Result<bool> IsOriginal(RandomAccessFile& file, const StackRecord& record) {
  // A file of another length is ruled out without hashing it.
  Result<std::uint64_t> size = file.size();
  if (!size) return size.error();
  if (*size != record.originalSize) return false;
  Result<std::string> sha = Sha256OfFile(file, *size);
  if (!sha) return sha.error();
  return *sha == record.originalSha256;
}

[[nodiscard]] Result<std::unique_ptr<RandomAccessFile>> OpenToRead(StackGame game, const fs::path& path) {
  return game.fs.open(path, OpenMode::Read);
}

// The backup holding the record's original: at the backup's name, or, after
// a reapply stopped once it had renamed it, at a dated name.
[[nodiscard]] Result<fs::path> FindOriginal(StackGame game, const StackRecord& record) {
  const fs::path gamePath = game.game.game.path();
  std::vector<fs::path> candidates{BackupPath(gamePath)};
  // If the folder cannot be listed, the backup's usual name is still tried.
  if (Result<std::vector<fs::path>> names = game.fs.list(gamePath.parent_path())) {
    std::vector<fs::path> dated;
    for (const fs::path& name : *names) {
      if (StackNameOf(gamePath, name) == StackName::DatedBackup) dated.push_back(name);
    }
    // Sorting through reverse iterators gives descending order. A stamp from UtcStamp starts with
    // the year and has a fixed width, so the later name is the later backup.
    std::sort(dated.rbegin(), dated.rend());  // the newest first
    candidates.insert(candidates.end(), dated.begin(), dated.end());
  }
  for (const fs::path& candidate : candidates) {
    // Links are passed over, and so is a candidate that cannot be opened. One that opens but fails
    // while being read ends the search with its error, since it might have been the original.
    if (!game.fs.exists(candidate) || game.fs.isLink(candidate)) continue;
    Result<std::unique_ptr<RandomAccessFile>> file = OpenToRead(game, candidate);
    if (!file) continue;
    Result<bool> original = IsOriginal(**file, record);
    (void)(*file)->close();  // read only
    if (!original) return original.error();
    if (*original) return candidate;
  }
  return Error{ErrorKind::BadBackup,
               DisplayPath(BackupPath(gamePath)),
               "is not the original that " + DisplayPath(StackRecordPath(gamePath)) +
                   " records, so this is not a game update the recorded mods can follow; nothing written",
               {}};
}

[[nodiscard]] bool SameFile(StackGame game, const fs::path& a, const fs::path& b) {
  // An identity that cannot be read counts as a different file, so CarryReapply then renames and
  // does not remove.
  const Result<FileIdentity> first = game.fs.identityAt(a);
  const Result<FileIdentity> second = game.fs.identityAt(b);
  return first && second && *first == *second;
}

// Where the backup is to be kept: the dated name a stopped run already gave
// it (the backup under both names), else the first of the stamp's names that
// is free.
[[nodiscard]] fs::path DatedNameFor(StackGame game, const std::string& stamp) {
  const fs::path gamePath = game.game.game.path();
  const fs::path backup = BackupPath(gamePath);
  if (Result<std::vector<fs::path>> names = game.fs.list(gamePath.parent_path())) {
    for (const fs::path& name : *names) {
      if (StackNameOf(gamePath, name) == StackName::DatedBackup && SameFile(game, name, backup)) return name;
    }
  }
  fs::path dated = DatedBackupPath(gamePath, stamp);
  // If 20261226T003431Z is taken, the next names tried end in -2 and then -3; the bare stamp
  // counts as the first.
  for (int taken = 2; game.fs.exists(dated); ++taken)
    dated = DatedBackupPath(gamePath, stamp + "-" + std::to_string(taken));
  return dated;
}

[[nodiscard]] std::string Placement(const CraftCatalogue& catalogue, int position) {
  return CraftLabel(catalogue, position) + ": ";
}

// Where each craft stood in the old original and stands in the game now.
[[nodiscard]] Status DescribeUpdate(StackGame game, RandomAccessFile& old, RandomAccessFile& now, ReapplyPlan& plan) {
  const CraftCatalogue& catalogue = game.game.catalogue;
  Result<std::vector<PlacedCraft>> before = LocateAllCraft(old, catalogue);
  if (!before) return before.error();
  Result<std::vector<PlacedCraft>> after = LocateAllCraft(now, catalogue);
  if (!after) return after.error();
  // Cut before its craft or written over: what a restore is for, not an update.
  if (after->empty() && !before->empty()) {
    return Error{ErrorKind::GameOverwritten,
                 now.name(),
                 "holds no craft of the catalogue, so it is no update that the recorded mods can follow; nothing "
                 "written: restore the original from the backup",
                 {}};
  }
  std::vector<ByteRange> fields;
  for (const PlacedCraft& craft : *before) {
    // Crafts are paired by catalogue position, which stays the same when the update moves their
    // bytes.
    const auto there = std::find_if(after->begin(), after->end(),
                                    [&](const PlacedCraft& other) { return other.position == craft.position; });
    if (there == after->end()) {
      plan.moved.push_back(Placement(catalogue, craft.position) + "not found in the updated game");
      continue;
    }
    if (there->offset != craft.offset) {
      // A craft that is missing or has moved adds no field ranges below. That cannot hide an
      // update, since an entry in plan.moved is enough for PlanReapply to treat the game as one.
      plan.moved.push_back(Placement(catalogue, craft.position) + "offset " + std::to_string(craft.offset) + " -> " +
                           std::to_string(there->offset));
      continue;
    }
    for (const FieldInfo& info : kFields) {
      // Both parts are widened before the sum, so it is made in 64 bits. The range ends just past
      // the field: a craft at 1000 with a field at 8 of width 4 gives 1008 to 1012.
      const auto begin = static_cast<std::uint64_t>(craft.offset) + static_cast<std::uint64_t>(info.offset);
      fields.push_back({begin, begin + static_cast<std::uint64_t>(info.width)});
    }
  }
  // The craft fields are left out of the comparison because mods and own edits change them; a
  // difference anywhere else means another version of the game. The larger size is passed so that
  // the tail of the longer file counts too.
  Result<std::optional<std::uint64_t>> differs =
      FirstDifference(old, now, std::max(plan.oldSize, plan.newSize), fields);
  if (!differs) return differs.error();
  plan.firstDifference = *differs;
  return Success();
}

[[nodiscard]] std::string FieldName(const CraftCatalogue& catalogue, int position, Field field) {
  return CraftLabel(catalogue, position) + " " + std::string(FieldInfoOf(field).name);
}

// The pointer leads into the record's own list and lasts only while that list is unchanged.
[[nodiscard]] const OwnEdit* RecordedEdit(const StackRecord& record, const FieldKey& at) {
  const auto found =
      std::find_if(record.ownEdits.begin(), record.ownEdits.end(), [&](const OwnEdit& edit) { return edit.at == at; });
  return found == record.ownEdits.end() ? nullptr : &*found;
}

// Per field, the layers on it kept together or dropped together, judged by
// the lowest one's value beneath against the new original (over a wiped
// game the original is still the backup: every field is kept). A recorded
// own edit is written again over what the layers give; on a field no layer
// holds, where the original it was made over is still the original.
void JudgeFields(const CraftCatalogue& catalogue, const StackRecord& record, ReapplyPlan& plan) {
  plan.layers = record.layers;
  const std::map<FieldKey, int> result = StackResult(record.layers);
  // These pointers lead into the record's layers, not into plan.layers, whose fields are erased
  // further down while the pointers are still in use.
  std::map<FieldKey, const LayerField*> lowest;
  std::map<FieldKey, std::string> holders;  // "layer 1, Fighters; layer 3, Patch"
  for (std::size_t i = 0; i < record.layers.size(); ++i) {
    for (const LayerField& field : record.layers[i].fields) {
      // try_emplace keeps the first entry and the layers run from the bottom up, so this is the
      // lowest layer's field. Disabled layers are counted too, since they must be kept or dropped
      // with the rest.
      lowest.try_emplace(field.at, &field);
      std::string& named = holders[field.at];
      named += (named.empty() ? "" : "; ") + std::string("layer ") + std::to_string(i + 1) + ", " +
               LayerName(record.layers[i]);
    }
  }
  const auto write = [&](int position, const FieldKey& at, int from, int to) {
    // A field that already holds its value is left out, so the pending step lists only fields that
    // really change.
    if (from != to) plan.writes.push_back({position, at, from, to});
  };
  for (const auto& entry : lowest) {
    // Named, not a structured binding: the lambda below captures it.
    const FieldKey& at = entry.first;
    const LayerField& low = *entry.second;
    const std::string name = FieldName(catalogue, low.position, at.field) + " (" + holders.at(at) + ")";
    const auto values = plan.view.ground.find(at);
    const auto given = result.find(at);
    // Say the old original held 100, layer 1 made it 120 and layer 3 made it 150. If the updated
    // game holds 100, both layers keep the field and 150 is written. If it holds 110, both lose it
    // and 110 stays. If it holds 150, both lose it as well, and the field is also listed as still
    // held, which makes CarryReapply stop unless forced.
    const bool keep = values != plan.view.ground.end() && (plan.wiped || values->second.original == low.beneath);
    if (values == plan.view.ground.end()) {
      plan.dropped.push_back(name + ": the craft is not in the game file now");
    } else if (!keep) {
      const int now = values->second.original;
      if (given != result.end() && now == given->second) {
        plan.stillHeld.push_back(name + " holds " + std::to_string(now) + ", the value the mods wrote");
      }
      plan.dropped.push_back(name + ": the game holds " + std::to_string(now) + ", the mods were made over " +
                             std::to_string(low.beneath) + "; left as the game has it");
    }
    if (!keep) {
      // Only the field goes. A layer left with no fields stays in the stack, so its id still
      // answers to the profiles that name it.
      for (Layer& layer : plan.layers)
        std::erase_if(layer.fields, [&](const LayerField& field) { return field.at == at; });
      continue;
    }
    // The person's own edit wins over what the layers give. A field with neither an edit nor a
    // result stays in its layers but is not written.
    const OwnEdit* edit = RecordedEdit(record, at);
    if (edit != nullptr) {
      write(low.position, at, values->second.game, edit->value);
    } else if (given != result.end()) {
      write(low.position, at, values->second.game, given->second);
    }
  }
  for (const OwnEdit& edit : record.ownEdits) {
    // The loop above has already written or dropped this edit along with the layers on its field.
    if (lowest.contains(edit.at)) continue;
    const std::string name = FieldName(catalogue, edit.position, edit.at.field);
    const auto values = plan.view.ground.find(edit.at);
    if (values == plan.view.ground.end()) {
      plan.dropped.push_back(name + " (your own edit): the craft is not in the game file now");
    } else if (plan.wiped || values->second.original == edit.beneath) {
      write(edit.position, edit.at, values->second.game, edit.value);
    } else {
      plan.dropped.push_back(name + " (your own edit " + std::to_string(edit.value) + "): the game holds " +
                             std::to_string(values->second.original) + ", the edit was made over " +
                             std::to_string(edit.beneath) + "; left as the game has it");
    }
  }
  // The layers' fields and the lone own edits were added in two runs; this puts them in one order
  // by key.
  std::sort(plan.writes.begin(), plan.writes.end(),
            [](const StepWrite& left, const StepWrite& right) { return left.at < right.at; });
}

}  // namespace

// Takes every write, unlike the filters in Recover, because JudgeFields has already left out those
// that change nothing.
Result<std::vector<CraftChange>> PlannedChanges(StackGame game, std::span<const StepWrite> writes) {
  return ChangesFor(game, writes, [](const StepWrite&, int) { return true; });
}

// 2026-12-26T00:34:31Z becomes 20261226T003431Z. The stamp goes into a file name, and Windows does
// not allow a colon there.
std::string UtcStamp() {
  std::string stamp = UtcNow();
  std::erase(stamp, '-');
  std::erase(stamp, ':');
  return stamp;
}

// Sorts the game into one of three cases. A file equal to the recorded original is wiped: its
// backup stays and every field found is kept. A file that differs from the original only inside
// craft fields is the same version, with the mods either on, which leaves nothing to do, or off,
// which is handled as wiped. Anything else is an update: the old backup gets a dated name, and the
// fields are judged against the game as it is now.
Result<ReapplyPlan> PlanReapply(StackGame game, const std::string& stamp) {
  const fs::path gamePath = game.game.game.path();
  Result<std::optional<StackRecord>> record = ReadStackRecord(game.fs, gamePath, game.game.catalogue);
  if (!record) return record.error();
  if (!*record) {
    return Error{ErrorKind::BadUsage,
                 DisplayPath(StackRecordPath(gamePath)),
                 "there is no mod stack record, so there are no recorded mods to apply again",
                 {}};
  }
  ReapplyPlan plan;
  Result<fs::path> original = FindOriginal(game, **record);
  if (!original) return original.error();
  plan.oldBackup = *original;
  Result<std::unique_ptr<RandomAccessFile>> old = OpenToRead(game, plan.oldBackup);
  if (!old) return old.error();
  Result<std::unique_ptr<RandomAccessFile>> now = OpenToRead(game, gamePath);
  if (!now) return now.error();
  plan.oldSize = (*record)->originalSize;
  Result<std::uint64_t> size = (*now)->size();
  if (!size) return size.error();
  plan.newSize = *size;
  Result<bool> wiped = IsOriginal(**now, **record);
  if (!wiped) return wiped.error();
  plan.wiped = *wiped;
  plan.view.record = **record;
  if (!plan.wiped) {
    if (Status shown = DescribeUpdate(game, **old, **now, plan); !shown) return shown.error();
    // The last condition matters after a stopped run: if the original was found at a dated name,
    // the backup has already been moved, and the reapply must go on as an update even if nothing
    // else differs.
    const bool sameOutside = plan.newSize == plan.oldSize && !plan.firstDifference && plan.moved.empty() &&
                             plan.oldBackup == BackupPath(gamePath);
    if (sameOutside) {
      // The game the backup was made of: the mods are off (wiped, whatever was written since) or on.
      if (Status read = ReadGround(game, old->get(), plan.view); !read) return read.error();
      // The bytes can differ from the original and the mods still be off, for example when own
      // edits were made after a reinstall.
      plan.wiped = ModsOff(**record, plan.view.ground);
      plan.unchanged = !plan.wiped;
      if (plan.unchanged) return plan;
    } else {
      // An original already at a dated name keeps it, so a resumed run does not move it a second
      // time.
      plan.datedBackup = plan.oldBackup == BackupPath(gamePath) ? DatedNameFor(game, stamp) : plan.oldBackup;
    }
  }
  // Wiped, the original stays the one the record names; updated, the game as it is now is the new original.
  if (plan.view.ground.empty()) {
    // The ground is already filled only when the branch for the same version read it.
    Status read = ReadGround(game, plan.wiped ? old->get() : nullptr, plan.view);
    if (!read) return read.error();
  }
  (void)(*old)->close();  // read only
  (void)(*now)->close();
  JudgeFields(game.game.catalogue, **record, plan);
  return plan;
}

Result<std::vector<std::string>> SettleForReapply(StackGame game, const GameFileLock& lock) {
  if (Status settled = SettleStackFiles(game.fs, game.game.game.path(), game.game.catalogue); !settled)
    return settled.error();
  Result<std::optional<StackRecord>> record = ReadStackRecord(game.fs, game.game.game.path(), game.game.catalogue);
  if (!record) return record.error();
  // ReadStackForWriting is used only when a step is pending. On an updated game it can fail with
  // BadBackup, the very case a reapply is for, so without a pending step it is not called.
  if (!*record || !(*record)->pending) return std::vector<std::string>();
  Result<StackView> view = ReadStackForWriting(game, lock);
  if (!view) return view.error();
  return view->notes;
}

Result<StepDone> CarryReapply(StackGame game, const GameFileLock& lock, const ReapplyPlan& plan, bool force) {
  // The default result says nothing was written and lists no changes.
  if (plan.unchanged) return StepDone{};
  if (!plan.stillHeld.empty() && !force) {
    std::string list;
    for (const std::string& field : plan.stillHeld) list += (list.empty() ? "" : "; ") + field;
    return Error{ErrorKind::ValuesDiffer,
                 DisplayPath(game.game.game.path()),
                 Counted(plan.stillHeld.size(), "field", "fields") + " of the updated game still " +
                     (plan.stillHeld.size() == 1 ? "holds" : "hold") +
                     " a value the record says the mods wrote, so it may not be a clean update (--force re-applies "
                     "anyway; nothing written): " +
                     list,
                 {}};
  }
  const fs::path gamePath = game.game.game.path();
  // Skipped when wiped, as that backup is still the right original, and when an earlier run has
  // already moved it.
  if (!plan.wiped && game.fs.exists(BackupPath(gamePath)) && plan.oldBackup == BackupPath(gamePath)) {
    // Kept, never deleted: the old version's true copy. A run stopped inside
    // the rename left it under both names; only the backup's is taken off.
    Status kept = SameFile(game, plan.oldBackup, plan.datedBackup)
                      ? game.fs.remove(plan.oldBackup)
                      : game.fs.renameNoReplace(plan.oldBackup, plan.datedBackup);
    if (!kept) return kept.error();
    // The folder is synced before a new backup takes the name, so a power cut cannot bring in the
    // new one while the old copy's dated name is still unsaved.
    if (Status durable = game.fs.syncFolder(gamePath.parent_path()); !durable) return durable.error();
  }
  // Has to follow the rename: while the old version's backup holds the name, there is no room for
  // one of the updated game.
  Result<std::optional<fs::path>> made = EnsureBackup(game, plan.view);
  if (!made) return made.error();
  // The old record's size and hash describe the old original, and ReadStack would refuse them
  // beside a new backup, so a new record is begun. The id counter is carried over with the
  // profiles, so that no new layer gets an id a profile already uses for another.
  Result<StackRecord> record = NewRecord(game);
  if (!record) return record.error();
  record->nextLayerId = plan.view.record->nextLayerId;
  record->profiles = plan.view.record->profiles;
  // Every other difference from the original stays as an own edit.
  record->ownEdits = OwnEdits(plan.layers, GroundAfter(plan.view.ground, plan.writes), plan.view.positions);
  // Rolled back, the layers stand over a game that holds the new original:
  // wiped, as a second reapply finds it.
  record->layers = plan.layers;
  record->pending = PendingStep{"reapply", plan.layers, plan.writes, record->ownEdits};
  if (Status saved = WriteRecord(game, *record); !saved) return Leaving(saved.error(), kGameUntouched);
  Result<std::vector<CraftChange>> changes = PlannedChanges(game, plan.writes);
  if (!changes) return changes.error();
  // If the write fails, the step stays pending in the record, and the next writer finishes it or
  // puts the fields back.
  if (Result<CraftWritesDone> written = WriteChanges(game, lock, *changes); !written) return written.error();
  record->layers = plan.layers;
  record->pending.reset();
  if (Status saved = WriteRecord(game, *record); !saved) return Leaving(saved.error(), kGameHoldsTheStep);
  return StepDone{*changes, *made, true};
}

}  // namespace vellmora::mods
