/*
 * Works out, for each field of a mod file, whether the game shows the file's value and, if not,
 * what stands in its way, then words that verdict. It judges by the layers and ground values
 * passed in and reads nothing from disk.
 */
#include "mods/StackStatus.h"

#include <algorithm>

namespace vellmora::mods {

std::vector<FieldStatus> FileFieldStatuses(std::span<const Layer> layers, const Ground& ground, std::size_t index,
                                           const StackFile& file) {
  const Layer& layer = layers[index];
  std::vector<FieldStatus> statuses;
  for (const StackFileField& field : file.fields) {
    const auto values = ground.find(field.at);
    // A field without a ground entry is taken to show the file's value, so it can never count as
    // an own edit.
    const int shown = values == ground.end() ? field.value : values->second.game;
    FieldStatus status{field.position, field.at, field.value, FieldState::Holds, {}, shown};
    const auto held = std::find_if(layer.fields.begin(), layer.fields.end(), [&](const LayerField& mine) {
      return mine.at == field.at && mine.value == field.value;
    });
    const std::optional<std::size_t> top = TopLayer(layers, field.at);
    // The first reason that fits wins: a field missing from a disabled layer is NotInLayer, not
    // Disabled.
    if (held == layer.fields.end()) {
      status.state = FieldState::NotInLayer;
    } else if (!layer.enabled) {
      status.state = FieldState::Disabled;
    } else if (top && *top > index) {
      status.state = FieldState::Covered;
      // Layers count from 0 in the code and from 1 in the text: index 2 reads "layer 3".
      status.by = "layer " + std::to_string(*top + 1) + ", " + LayerName(layers[*top]);
    } else if (shown != field.value) {
      status.state = FieldState::OwnEdit;
      status.by = "your own edit";
    }
    statuses.push_back(std::move(status));
  }
  return statuses;
}

std::string StateText(const FieldStatus& status) {
  switch (status.state) {
    case FieldState::Holds: return "holds its value";
    case FieldState::Covered:
    case FieldState::OwnEdit: return "covered by " + status.by;
    case FieldState::Disabled: return "its layer is disabled";
    case FieldState::NotInLayer: break;
  }
  return "no longer in its layer (taken out by a revert)";
}

}  // namespace vellmora::mods
