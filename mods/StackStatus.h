#pragma once
// What the game shows of each field a mod file in the stack sets: its
// value, or who covers it (a higher layer, an own edit), or why its layer
// does not give it (disabled, or the field taken out of the layer by a
// revert). Both programs say it for a file applied again.

#include <span>
#include <string>
#include <vector>

#include "mods/ModStack.h"

namespace vellmora::mods {

enum class FieldState {
  Holds,       // the game holds the layer's value, the layer on top
  Covered,     // a higher enabled layer wins
  OwnEdit,     // the player's own edit is over it
  Disabled,    // its layer is disabled
  NotInLayer,  // the layer no longer holds the field (a revert took it out), or holds another value
};

struct FieldStatus {
  int position;
  FieldKey at;
  int value;  // the file's
  FieldState state;
  std::string by;  // Covered: "layer 3, Patch"; OwnEdit: "your own edit"; else empty
  int shown;       // what the game holds
  bool operator==(const FieldStatus&) const = default;
};

// Per field of `file`, which is layer `index`'s file.
[[nodiscard]] std::vector<FieldStatus> FileFieldStatuses(std::span<const Layer> layers, const Ground& ground,
                                                         std::size_t index, const StackFile& file);

// "holds its value", "covered by layer 3, Patch", "covered by your own edit", ...
[[nodiscard]] std::string StateText(const FieldStatus& status);

}  // namespace vellmora::mods
