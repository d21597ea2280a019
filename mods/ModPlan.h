#pragma once
// What applying a mod file, reverting craft or exporting them means for one
// game, worked out before the first byte is written: the changes, field by
// field, and whether they may be written. Both programs show and write these.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mods/CraftChanges.h"
#include "mods/CraftWrites.h"
#include "mods/ModFile.h"

namespace vellmora::mods {

// "0 to 255", "0 or 1".
[[nodiscard]] std::string Describe(ValueRange range);

enum class Verdict {
  WillChange,    // the game holds the mod's starting value (or none is given) and another value
  AlreadyHolds,  // the game holds the mod's value already
  StartDiffers,  // the game holds neither the mod's starting value nor its value
  Refused,       // the field (or its whole craft) cannot be applied; see reason
};

// One field of the mod file as it meets this game.
struct PlannedField {
  int position;
  Field field;
  std::optional<int> here;    // the stored value in this game; none where the craft was not read
  int mod;                    // the stored value in the mod file
  std::optional<int> before;  // the stored value the mod file was made against, if given
  Verdict verdict;
  std::string reason;  // why it is refused
  bool operator==(const PlannedField&) const = default;
};

// A field whose value in this game is neither the mod's starting value nor its value.
struct Difference {
  std::string craft;  // "craft 12 (Name)"
  Field field;
  int here;
  int expected;  // the mod's starting value
};

struct ApplyPlan {
  std::vector<PlannedField> fields;  // every field of the mod file, in its order
  std::vector<CraftChange> changes;  // each craft that can be applied, with all its fields
  std::optional<Error> refused;      // the first refusal: nothing may be written
  std::vector<Difference> differences;
};

// Reads each craft of the mod file in the game; a file that cannot be read
// is an Error, a craft that cannot be applied a refusal inside the plan. A
// mod applied in `reverse` (its values before as its values) may put back a
// stored value `set` never stores where the true backup holds that value.
[[nodiscard]] Result<ApplyPlan> PlanApply(GameRef game, const ModFile& mod, const std::string& modName,
                                          bool reverse = false);

// The changes to write: refused if anything is refused, or if starting values
// differ and `force` is not given (ValuesDiffer naming `gamePath` and every
// difference; for a mod applied in `reverse` its starting values are those it sets).
[[nodiscard]] Result<std::vector<CraftChange>> AcceptedChanges(const ApplyPlan& plan, bool force,
                                                               const std::filesystem::path& gamePath,
                                                               bool reverse = false);

// Each craft of `positions` as a change from what the game file holds to
// what the (true) backup holds.
[[nodiscard]] Result<std::vector<CraftChange>> PlanRevert(GameRef game, const std::vector<int>& positions);

// One write per block, for the changes with fields. Catalogue positions that
// share a key share its block: their changes are written together, and two
// different values for one field of it are refused.
[[nodiscard]] Result<std::vector<CraftWrite>> WritesOf(GameRef game, std::span<const CraftChange> changes);

// Every craft is checked before the first is written (and a dry run refuses
// what the write would refuse): no write may touch another craft's key or
// block; each write checks again under its lock.
[[nodiscard]] Status CheckOtherCraftKept(GameRef game, std::span<const CraftWrite> writes);

// The craft of `positions` (all found, when empty none is named) as a mod
// file written by `tool`: every field, or with `changedOnly` the fields that
// differ from the true backup, each with its value before.
[[nodiscard]] Result<ModFile> ExportCraft(GameRef game, const std::vector<int>& positions, bool changedOnly,
                                          const std::string& tool);

}  // namespace vellmora::mods
