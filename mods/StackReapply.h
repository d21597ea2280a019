#pragma once
// The recorded mods applied again after a game update (the backup is still
// the record's original, the game file's other bytes changed) or after the
// game file became the original again (a reinstall, a check of the game's
// files). From the record, not from mod files: per field, all layers on it
// stay or go together, judged by the bottom layer's value beneath against
// the new original.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mods/StackOnGame.h"

namespace vellmora::mods {

struct ReapplyPlan {
  bool wiped = false;      // the game file is the original again
  bool unchanged = false;  // neither: the game the backup was made of, nothing to do
  std::uint64_t oldSize = 0;
  std::uint64_t newSize = 0;
  std::optional<std::uint64_t> firstDifference;  // outside the craft fields, where the update differs
  std::vector<std::string> moved;                // "craft 12 (Name): offset 1 -> 2", "craft 12 (Name): not found"
  std::vector<std::string> dropped;              // fields that no longer fit, each as the update leaves it
  std::vector<std::string> stillHeld;            // fields the update holds the written value of: refused unless forced
  std::vector<Layer> layers;                     // after
  std::vector<StepWrite> writes;
  std::filesystem::path oldBackup;    // where the record's original stands now
  std::filesystem::path datedBackup;  // where it goes (an update only)
  StackView view;                     // the game as it is, with itself as the original
};

// Writes nothing. Refused (as any write is) where the backup is not the
// record's original.
[[nodiscard]] Result<ReapplyPlan> PlanReapply(StackGame game, const std::string& stamp);

// Under `lock`, before the plan: the record's files settled and a step left
// pending (a reapply stopped after its record) finished or rolled back; the
// notes say which.
[[nodiscard]] Result<std::vector<std::string>> SettleForReapply(StackGame game, const GameFileLock& lock);

// Under `lock`: the old backup renamed to its dated name, the game file
// copied byte for byte as the new backup, the record of the new original
// written pending, the layers' values written, the record marked done.
[[nodiscard]] Result<StepDone> CarryReapply(StackGame game, const GameFileLock& lock, const ReapplyPlan& plan,
                                            bool force);

// The craft `writes` change, as a dry run shows them.
[[nodiscard]] Result<std::vector<CraftChange>> PlannedChanges(StackGame game, std::span<const StepWrite> writes);

// "20261226T003431Z", as dated backups are named.
[[nodiscard]] std::string UtcStamp();

}  // namespace vellmora::mods
