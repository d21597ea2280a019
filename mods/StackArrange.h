#pragma once
// The steps that change which layers show and in what order, without a mod
// file: remove, move, disable, enable and a profile's arrangement. Each is
// the stack before and after; per field the top enabled layer then decides,
// and an own edit stays on top of whatever the layers give beneath it.

#include <optional>
#include <set>
#include <string>
#include <span>
#include <vector>

#include "mods/ModStack.h"

namespace vellmora::mods {

// `after` holds layers of `before` (named by SHA-256), in any order and
// enabled or not, or fewer of them. Each enabled layer whose nearest enabled
// layer beneath it changed covers what now lies beneath it; the lowest
// keeps what lay beneath the whole stack. A field whose value the layers
// give changes is written, unless an own edit is over it (then it stays, its
// value beneath now the new one), except at `dropEdits`, where it goes.
[[nodiscard]] StackPlan PlanStackArrange(std::span<const Layer> before, std::vector<Layer> after, const Ground& ground,
                                         const std::set<FieldKey>& dropEdits = {});

// Takes layer `index` (from 0) out: its fields on top go back to the value
// beneath (an own edit above them stays, unless `force`); a higher layer
// over one of its fields now covers what it covered.
[[nodiscard]] StackPlan PlanStackRemove(std::span<const Layer> layers, const Ground& ground, std::size_t index,
                                        bool force = false);

// Layer `index` to height `to` (both from 0, bottom first); the order decides, so nothing conflicts.
[[nodiscard]] StackPlan PlanStackMove(std::span<const Layer> layers, const Ground& ground, std::size_t index,
                                      std::size_t to);

// Layer `index` enabled or disabled; enabled, it shows again at its height.
[[nodiscard]] StackPlan PlanStackEnable(std::span<const Layer> layers, const Ground& ground, std::size_t index,
                                        bool enabled);

// A new version of layer `index` at the same height, keeping its id and
// whether it is enabled: each field's `before` is judged against the value
// beneath that height (the enabled layers below, else the original), as
// apply judges a file against the game; a conflict refuses it unless
// `force`. Higher layers and own edits stay on top. The same file as the
// layer is a note, nothing to do; a file another layer holds is refused.
[[nodiscard]] Result<StackPlan> PlanStackReplace(std::span<const Layer> layers, const Ground& ground, std::size_t index,
                                                 const StackFile& file, bool force, const std::string& appliedAt);

// What a field shows and who gives it: "layer 2, Agile Sparrowhawk", "your own edit", "the original".
struct FieldShown {
  std::string by;
  int value;
  bool operator==(const FieldShown&) const = default;
};
struct WinnerChange {
  int position;
  FieldKey at;
  FieldShown before;
  FieldShown after;
  bool operator==(const WinnerChange&) const = default;
};
// Every field of the layers whose winner (a layer, an own edit, the
// original) or value differs once `plan` is carried out over `ground`.
[[nodiscard]] std::vector<WinnerChange> WinnerChanges(std::span<const Layer> before, const StackPlan& plan,
                                                      const Ground& ground);

// The own edits of `before` (the game as `ground` holds it) that are gone
// once the game holds `writes` under `layers`: each with the value it had.
[[nodiscard]] std::vector<OwnEdit> DroppedEdits(std::span<const OwnEdit> before, std::span<const Layer> layers,
                                                const Ground& ground, std::span<const StepWrite> writes);

// The ground once `writes` are in the game.
[[nodiscard]] Ground GroundAfter(const Ground& ground, std::span<const StepWrite> writes);

}  // namespace vellmora::mods
