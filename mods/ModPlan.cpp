/*
 * Works out what a mod file, a revert or an export means for one game file; the writing itself is
 * left to the caller. For a mod, PlanApply judges each field, AcceptedChanges turns the plan into
 * changes or an error, WritesOf merges changes that share a block, and CheckOtherCraftKept tests
 * the merged writes. PlanRevert yields changes directly, so its result can go straight to
 * WritesOf. A craft that does not fit is recorded inside the plan so that the remaining craft are
 * still judged, while a failed read ends the call with an Error. ExportCraft goes the other way,
 * from the game to a mod file.
 */
#include "mods/ModPlan.h"

#include <algorithm>
#include <utility>

#include "os/AnsiText.h"

namespace vellmora::mods {

namespace {

// One named craft as a change from what the game file holds to `target`.
[[nodiscard]] CraftChange ChangeTo(const ShownCraft& now, const CraftAttributes& target) {
  // When the target equals what the game holds, the field list comes out empty, and WritesOf
  // passes over such a change.
  return {now, HeldCraftFromRaw(target), DifferingFields(now.held.raw, target)};
}

// What a changed field's value must satisfy: a stored value within what
// `set` stores for the range it accepts. Judged on the stored value, since a
// small negative one shows as 0 and would pass a check of the display.
[[nodiscard]] std::optional<std::string> OutOfRange(const CraftChange& change, Field field) {
  const FieldInfo& info = FieldInfoOf(field);
  const ValueRange range = info.editable;
  // Judged first, so a plain excess is reported in displayed units; the raw check below is left
  // with what the display conversion hides.
  const int display = change.after.display.get(field);
  if (display < range.min || display > range.max) {
    return std::string(info.name) + " " + std::to_string(display) + " is out of range: " + Describe(range);
  }
  // Where the lowest stored value is 0, a stored -1 that displays as 0 passes the check above and
  // is caught here.
  const int raw = change.after.raw.get(field);
  const int lowest = ToStored(info.scale, static_cast<int>(range.min));
  const int highest = ToStored(info.scale, static_cast<int>(range.max));
  if (raw < lowest || raw > highest) {
    return std::string(info.name) + " raw " + std::to_string(raw) + " is out of range: set stores " +
           std::to_string(lowest) + " to " + std::to_string(highest);
  }
  return std::nullopt;
}

// Two craft of one mod found at one block would have one of them dropped or
// both mixed: refused.
[[nodiscard]] std::optional<std::string> SharedBlock(const CraftCatalogue& catalogue,
                                                     std::span<const CraftChange> changes, const CraftChange& change) {
  // Blocks are compared by offset, against the craft already in the plan's changes, so the refusal
  // falls on the craft that comes later in the mod file.
  for (const CraftChange& earlier : changes) {
    if (earlier.before.offset != change.before.offset) continue;
    return CraftLabel(catalogue, earlier.before.position) + " and " + CraftLabel(catalogue, change.before.position) +
           " are both in the mod file and share the block at offset " + std::to_string(change.before.offset) +
           " (one key, found once); a mod file may change a block through one craft only (nothing written)";
  }
  return std::nullopt;
}

// `expects` brings its own comma and trailing space: 40 in the game against 30 gives "is 40, the
// mod file expects 30", and "; " separates the entries.
[[nodiscard]] std::string Joined(const std::vector<Difference>& differences, std::string_view expects) {
  std::string text;
  for (const Difference& difference : differences) {
    text += (text.empty() ? "" : "; ") + difference.craft + " " + std::string(FieldInfoOf(difference.field).name) +
            " is " + std::to_string(difference.here) + std::string(expects) + std::to_string(difference.expected);
  }
  return text;
}

// With a value before of 10 and a mod value of 20, a game holding 20 gives AlreadyHolds, 10 gives
// WillChange and 15 gives StartDiffers. Without a value before, 15 gives WillChange, as there is
// nothing to compare it with.
[[nodiscard]] Verdict VerdictOf(const ModField& field, int here) {
  // A value that already is the mod file's own is no conflict: applying twice changes nothing.
  if (field.raw == here) return Verdict::AlreadyHolds;
  if (field.before && *field.before != here) return Verdict::StartDiffers;
  return Verdict::WillChange;
}

// Every field of a craft that cannot be applied at all, with why, and its
// value in this game where the craft was `found` there.
void RefuseCraft(ApplyPlan& plan, const ModCraft& craft, const Error& why, const ShownCraft* found = nullptr) {
  for (const ModField& field : craft.fields) {
    // Stays empty, not 0, when the craft was not read, since 0 can be a real stored value.
    const std::optional<int> here = found != nullptr ? std::optional(found->held.raw.get(field.field)) : std::nullopt;
    plan.fields.push_back({craft.position, field.field, here, field.raw, field.before, Verdict::Refused, why.reason});
  }
  // The first refusal becomes the plan's error; later ones show only in the reasons of their
  // fields.
  if (!plan.refused) plan.refused = why;
}

// What the true backup holds, for a reverse: the game as shipped may hold a
// value `set` never stores, and putting that back is a reverse's job. Only
// the backup's own bytes count, so a hand-edited value before cannot bring in
// any other. Opened at the first such value; none without a true backup.
class BackupValues {
 public:
  explicit BackupValues(GameRef game) : game_(game) {}

  [[nodiscard]] Result<std::optional<CraftAttributes>> at(RecordOffset offset) {
    if (!opened_) {
      // Set before the attempt, so a backup that does not open is not tried again for each value.
      // The open error is dropped: `at` then yields no original, and the value out of range stays
      // refused.
      opened_ = true;
      Result<std::unique_ptr<RandomAccessFile>> backup = OpenTrueBackup(game_);
      if (backup) backup_ = std::move(*backup);
    }
    if (!backup_) return std::optional<CraftAttributes>();
    Result<HeldCraft> held = ReadCraftAttributes(*backup_, offset);
    // Unlike a missing backup, a failed read from an opened one is passed up and ends the whole
    // plan.
    if (!held) return held.error();
    return std::optional<CraftAttributes>(held->raw);
  }
  [[nodiscard]] Status close() { return backup_ ? backup_->close() : Success(); }

 private:
  GameRef game_;
  bool opened_ = false;
  std::unique_ptr<RandomAccessFile> backup_;
};

// Whether a reverse may put back `raw`, out of `set`'s range: the backup holds it there.
[[nodiscard]] Result<bool> IsTheOriginal(BackupValues* originals, RecordOffset offset, Field field, int raw) {
  // A mod applied forwards brings no backup values, so its values out of range have no exception.
  if (originals == nullptr) return false;
  Result<std::optional<CraftAttributes>> original = originals->at(offset);
  if (!original) return original.error();
  return *original && (*original)->get(field) == raw;
}

// Plans one craft of the mod file found in the game as `now`; `originals`
// is given for a reverse.
[[nodiscard]] Status PlanCraft(ApplyPlan& plan, const CraftCatalogue& catalogue, const ModCraft& craft,
                               const ShownCraft& now, const std::string& label, const std::string& modName,
                               BackupValues* originals) {
  // Starts from the game's current values, so fields the mod file does not name keep what they
  // hold.
  CraftAttributes target = now.held.raw;
  // Marks where this craft's entries begin in the shared list; the loops below may change the
  // verdicts of these alone.
  const std::size_t first = plan.fields.size();
  for (const ModField& field : craft.fields) {
    const int here = now.held.raw.get(field.field);
    const Verdict verdict = VerdictOf(field, here);
    // `before` can be dereferenced here because VerdictOf gives StartDiffers only when it is set.
    if (verdict == Verdict::StartDiffers) plan.differences.push_back({label, field.field, here, *field.before});
    plan.fields.push_back({craft.position, field.field, here, field.raw, field.before, verdict, ""});
    target.set(field.field, field.raw);
  }
  CraftChange change = ChangeTo(now, target);
  // The range check needs the finished target, so it runs after the loop above. It covers fields
  // that already hold the mod's value too, and can turn AlreadyHolds into Refused.
  for (std::size_t i = first; i < plan.fields.size(); ++i) {
    PlannedField& planned = plan.fields[i];
    if (std::optional<std::string> out = OutOfRange(change, planned.field)) {
      Result<bool> original = IsTheOriginal(originals, now.offset, planned.field, planned.mod);
      if (!original) return original.error();
      // The backup holds exactly this value, so the verdict from the first loop stands.
      if (*original) continue;
      if (originals != nullptr) *out += "; a reverse puts back such a value only where the backup holds it";
      planned.verdict = Verdict::Refused;
      planned.reason = *out;
      if (!plan.refused)
        plan.refused = Error{ErrorKind::ModDoesNotFit, modName, label + ": " + *out + " (nothing written)"};
    }
  }
  // This refusal covers the craft as a whole: every field gets the reason, replacing an earlier
  // one, and the craft stays out of the changes. Success is still returned, because the refusal
  // lives in the plan and the next craft must be judged too.
  if (std::optional<std::string> shared = SharedBlock(catalogue, plan.changes, change)) {
    for (std::size_t i = first; i < plan.fields.size(); ++i) {
      plan.fields[i].verdict = Verdict::Refused;
      plan.fields[i].reason = *shared;
    }
    if (!plan.refused) plan.refused = Error{ErrorKind::ModDoesNotFit, modName, *shared};
    return Success();
  }
  // A craft with a field out of range is added as well; plan.refused is set by then, and
  // AcceptedChanges hands out no changes while it is.
  plan.changes.push_back(std::move(change));
  return Success();
}

}  // namespace

std::string Describe(ValueRange range) {
  // Two neighbouring values are joined by "or": 3 and 4 give "3 or 4", while 3 and 5 give "3 to
  // 5".
  const std::string joiner = range.max == range.min + 1 ? " or " : " to ";
  return std::to_string(range.min) + joiner + std::to_string(range.max);
}

Result<ApplyPlan> PlanApply(GameRef game, const ModFile& mod, const std::string& modName, bool reverse) {
  ApplyPlan plan;
  BackupValues originals(game);
  for (const ModCraft& craft : mod.craft) {
    const std::string label = CraftLabel(game.catalogue, craft.position);
    // The catalogue's key is ANSI text and the mod file's is UTF-8, as ToModCraft writes it, so it
    // is converted before the two are compared.
    const std::string ourKey = AnsiToUtf8(game.catalogue.key(craft.position));
    // A different key means the position names another craft in this catalogue, and writing there
    // would change the wrong one.
    if (craft.key != ourKey) {
      // This game's craft at that place, shown beside the mod's values.
      const Result<ShownCraft> found = ReadCraft(game, craft.position);
      RefuseCraft(plan, craft,
                  Error{ErrorKind::ModDoesNotFit, modName,
                        label + ": the mod file's key '" + craft.key + "' differs from the catalogue's '" + ourKey +
                            "' (nothing written)"},
                  found ? &*found : nullptr);
      continue;
    }
    Result<ShownCraft> now = ReadCraft(game, craft.position);
    // Only a craft that is not in the game becomes a refusal; any other read error means the game
    // file cannot be judged at all.
    if (!now && now.error().kind != ErrorKind::CraftNotFound) return now.error();
    if (!now) {
      RefuseCraft(plan, craft, now.error());
      continue;
    }
    if (Status planned = PlanCraft(plan, game.catalogue, craft, *now, label, modName, reverse ? &originals : nullptr);
        !planned)
      return planned.error();
  }
  if (Status closed = originals.close(); !closed) return closed.error();
  return plan;
}

Result<std::vector<CraftChange>> AcceptedChanges(const ApplyPlan& plan, bool force,
                                                 const std::filesystem::path& gamePath, bool reverse) {
  // Tested before `force`, which therefore overrides differing start values but never a refusal.
  if (plan.refused) return *plan.refused;
  if (!plan.differences.empty() && !force) {
    const std::string what = reverse ? " values differ from those the mod file sets (--force reverses"
                                     : " values differ from those the mod file was made against (--force applies";
    return Error{ErrorKind::ValuesDiffer, DisplayPath(gamePath),
                 std::to_string(plan.differences.size()) + what + " anyway; nothing written): " +
                     Joined(plan.differences, reverse ? ", the mod file sets " : ", the mod file expects ")};
  }
  return plan.changes;
}

Result<std::vector<CraftChange>> PlanRevert(GameRef game, const std::vector<int>& positions) {
  // A revert has nothing to put back without a true backup, so here its absence is an error,
  // whereas PlanApply carries on.
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenTrueBackup(game);
  if (!backup) return backup.error();
  std::vector<CraftChange> changes;
  for (const int position : positions) {
    Result<ShownCraft> now = ReadCraft(game, position);
    if (!now) return now.error();
    // The backup is read at the offset where the game's craft was found, with no search of its
    // own.
    Result<HeldCraft> original = ReadCraftAttributes(**backup, now->offset);
    if (!original) return original.error();
    // No range check is made, so a shipped value that `set` would not store can still be put back.
    changes.push_back(ChangeTo(*now, original->raw));
  }
  if (Status closed = (*backup)->close(); !closed) return closed.error();
  return changes;
}

Status CheckOtherCraftKept(GameRef game, std::span<const CraftWrite> writes) {
  for (const CraftWrite& write : writes) {
    // Worked out again from the merged values, so the check covers what each write really alters.
    const std::vector<Field> fields = DifferingFields(write.before, write.after);
    if (Status apart = game.game.checkTouchesNoOtherCraft(write.offset, write.key, fields); !apart) return apart;
  }
  return Success();
}

Result<std::vector<CraftWrite>> WritesOf(GameRef game, std::span<const CraftChange> changes) {
  std::vector<CraftWrite> writes;
  for (const CraftChange& change : changes) {
    if (change.fields.empty()) continue;
    const std::string label = CraftLabel(game.catalogue, change.before.position);
    const auto same = std::find_if(writes.begin(), writes.end(),
                                   [&](const CraftWrite& write) { return write.offset == change.before.offset; });
    // The first change at a block supplies the whole write. The push may move the vector's storage
    // and leave `same` dangling, hence the `continue`.
    if (same == writes.end()) {
      writes.push_back({label, game.catalogue.key(change.before.position), change.before.offset, change.before.held.raw,
                        change.after.raw});
      continue;
    }
    // Only the fields this craft changes are copied over; taking its whole `after` would undo what
    // the earlier craft set.
    for (const Field field : change.fields) {
      const int wanted = change.after.raw.get(field);
      // Say the block holds 10 and the first craft sets 20. A second craft setting 20 agrees, and
      // one setting 30 is refused. If the first craft left the field at 10, the 30 is simply
      // taken.
      if (same->after.get(field) != same->before.get(field) && same->after.get(field) != wanted) {
        return Error{ErrorKind::ModDoesNotFit, DisplayPath(game.game.path()),
                     same->label + " and " + label + " share the block at offset " +
                         std::to_string(change.before.offset) + " (one key), and their " +
                         std::string(FieldInfoOf(field).name) + " values differ (nothing written)"};
      }
      same->after.set(field, wanted);
    }
    same->label += " and " + label;
  }
  return writes;
}

namespace {

[[nodiscard]] ModCraft ToModCraft(const CraftChange& change, bool withBefore) {
  ModCraft craft{change.before.position,
                 AnsiToUtf8(change.before.entry.name),
                 AnsiToUtf8(change.before.entry.key),
                 change.before.offset,
                 {}};
  for (const Field field : change.fields) {
    // The value before is what later lets VerdictOf tell a changed start from the expected one.
    craft.fields.push_back({field, change.after.raw.get(field),
                            withBefore ? std::optional<int>(change.before.held.raw.get(field)) : std::nullopt});
  }
  return craft;
}

// Every craft of `positions` found, each field "changed" from nothing.
[[nodiscard]] Result<std::vector<CraftChange>> WholeCraft(GameRef game, const std::vector<int>& positions) {
  Result<std::vector<ShownCraft>> found = ReadFoundCraft(game, positions);
  if (!found) return found.error();
  std::vector<Field> fields;
  for (const FieldInfo& info : kFields) fields.push_back(info.field);
  std::vector<CraftChange> craft;
  // Before and after are the same values here, so comparing them would list no fields; the full
  // list is given instead.
  for (const ShownCraft& shown : *found) craft.push_back({shown, shown.held, fields});
  return craft;
}

[[nodiscard]] Result<std::vector<CraftChange>> ChangedCraft(GameRef game, const std::vector<int>& positions) {
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenTrueBackup(game);
  // Without a true backup there is nothing to measure changes against, so the export fails and
  // does not fall back to whole craft.
  if (!backup) return backup.error();
  Result<std::vector<CraftChange>> compared = CompareWithBackup(game, **backup, positions);
  if (!compared) return compared;
  if (Status closed = (*backup)->close(); !closed) return closed.error();
  return OnlyChanged(*compared);
}

}  // namespace

Result<ModFile> ExportCraft(GameRef game, const std::vector<int>& positions, bool changedOnly,
                            const std::string& tool) {
  Result<std::vector<CraftChange>> craft = changedOnly ? ChangedCraft(game, positions) : WholeCraft(game, positions);
  if (!craft) return craft.error();
  ModFile mod{tool, {}, {}};
  std::vector<RecordOffset> blocks;
  for (const CraftChange& change : *craft) {
    // Positions that share a block are one craft in this file: named once, the mod applies.
    if (std::find(blocks.begin(), blocks.end(), change.before.offset) != blocks.end()) continue;
    // If a block were written under two positions, SharedBlock would refuse the exported file when
    // it is applied.
    blocks.push_back(change.before.offset);
    mod.craft.push_back(ToModCraft(change, changedOnly));
  }
  return mod;
}

}  // namespace vellmora::mods
