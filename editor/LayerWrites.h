#pragma once
// The window's writes through the stack of applied mods, on the library's
// write path as the tool's: mod files applied as layers, a craft reverted out
// of every layer, and what a planned field covers on the stack.

#include <filesystem>
#include <string>
#include <vector>

#include "editor/OpenGame.h"
#include "mods/ModFile.h"
#include "mods/ModPlan.h"
#include "mods/ModStack.h"
#include "mods/StackOnGame.h"

namespace vellmora {

// A mod file read and checked against the game, to become one layer.
struct ModToApply {
  std::filesystem::path path;
  mods::ModFile mod;
  mods::StackFile layer;
  mods::ApplyPlan shown;  // what the preview showed of it
};

// The files as layers on the stack, in order, with every conflict when forced.
[[nodiscard]] Result<mods::StackPlan> PlanOnStack(const mods::StackView& stack, const std::vector<ModToApply>& toApply,
                                                  bool force);

// Under the lock, planned again: refused unless the game still is as the preview showed.
[[nodiscard]] Result<mods::StepDone> ApplyAsLayers(OpenGame& game, FileSystem& fs,
                                                   const std::vector<ModToApply>& toApply, bool force);

// The craft at `position` back as the backup holds it, out of every layer.
[[nodiscard]] Result<mods::StepDone> RevertThroughStack(OpenGame& game, FileSystem& fs, int position);

// What a field of `file` covers: "set by layer 2, Fighters: 7 -> 9", "your own edit: 7 -> 9", or "".
[[nodiscard]] std::string CoverText(const CraftCatalogue& catalogue, const mods::StackView& stack,
                                    const mods::StackPlan& onStack, const ModToApply& file,
                                    const mods::PlannedField& field);

}  // namespace vellmora
