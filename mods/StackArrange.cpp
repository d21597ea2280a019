/*
 * Plans changes to the layer stack as values: each step builds the list of layers it wants and
 * hands it to PlanStackArrange, which corrects the values beneath and works out the game writes.
 * Remove, move and enable differ only in how they build that list; replace first judges the new
 * file against what lies below its height. WinnerChanges and DroppedEdits then compare the state
 * before with the ground after the writes, to tell what a step changes. Layers are matched between
 * the two stacks by SHA-256, because their indexes shift.
 */
#include "mods/StackArrange.h"

#include <algorithm>
#include <map>
#include <string>

namespace vellmora::mods {

namespace {

// The pointer leads into the layer's own vector, so it holds only until `fields` grows or is moved
// from; null when the layer lacks the field.
[[nodiscard]] LayerField* FieldOf(Layer& layer, const FieldKey& at) {
  const auto found =
      std::find_if(layer.fields.begin(), layer.fields.end(), [&](const LayerField& field) { return field.at == at; });
  return found == layer.fields.end() ? nullptr : &*found;
}

// Per layer (its SHA-256) and field, the SHA-256 of the nearest enabled
// layer beneath it, empty for none.
using Beneath = std::map<std::pair<std::string, FieldKey>, std::string>;

[[nodiscard]] Beneath NearestBeneath(std::span<const Layer> layers) {
  Beneath nearest;
  std::map<FieldKey, std::string> below;
  for (const Layer& layer : layers) {
    for (const LayerField& field : layer.fields) {
      // A disabled layer gets no entry and does not count as beneath another, so enabling it later
      // makes Restack take its values beneath afresh.
      if (!layer.enabled) continue;
      // An empty name is stored for the lowest enabled layer. This must come before the next line,
      // or the layer would be named as its own neighbour.
      nearest[{layer.sha256, field.at}] = below[field.at];
      below[field.at] = layer.sha256;
    }
  }
  return nearest;
}

// `after`'s values beneath made true to its order, from `before`'s.
void Restack(std::span<const Layer> before, std::vector<Layer>& after, const Ground& ground) {
  const Beneath was = NearestBeneath(before);
  // Walks upward with the value and layer now on top per field. Example: original 10, A writes 20,
  // B writes 30 over it. With A removed, the walk starts at 10, B's neighbour changed from A to
  // none, and B's `beneath` goes from 20 to 10.
  std::map<FieldKey, std::pair<int, std::string>> below;  // value and layer
  const auto belowAt = [&](const FieldKey& at) -> std::pair<int, std::string>& {
    const auto values = ground.find(at);
    const int original = values == ground.end() ? 0 : values->second.original;
    // The floor comes from the old stack: in the new one, the lowest layer may still record the
    // value of a layer that was taken out from under it.
    return below.try_emplace(at, Floor(before, at, original), std::string()).first->second;
  };
  for (Layer& layer : after) {
    for (LayerField& field : layer.fields) {
      auto& [value, sha] = belowAt(field.at);
      const auto same = was.find({layer.sha256, field.at});
      // With the same neighbour, the recorded `beneath` is kept as it was. A disabled layer is
      // always brought up to date.
      const bool unchanged = layer.enabled && same != was.end() && same->second == sha;
      if (!unchanged) field.beneath = value;
      if (layer.enabled) {
        value = field.value;
        sha = layer.sha256;
      }
    }
  }
}

// Every field of either stack's layers, with its catalogue position.
[[nodiscard]] std::map<FieldKey, int> FieldsOf(std::span<const Layer> before, std::span<const Layer> after) {
  // Both stacks are needed: a removed layer's fields are only in `before`, a replacing file's new
  // ones only in `after`. The first position found for a field stays.
  std::map<FieldKey, int> positions;
  for (const std::span<const Layer> layers : {before, after}) {
    for (const Layer& layer : layers) {
      for (const LayerField& field : layer.fields) positions.try_emplace(field.at, field.position);
    }
  }
  return positions;
}

struct Winner {
  std::string sha256;  // the layer's, empty for an own edit or the original
  FieldShown shown;
};

[[nodiscard]] Winner WinnerOf(std::span<const Layer> layers, const FieldKey& at, const FieldValues& values) {
  const int explained = Explained(layers, at, values.original);
  // Asked first, since a game value the layers do not explain counts as an own edit even where a
  // layer holds the field. An edit equal to the layers' value cannot be told from it.
  if (values.game != explained) return {"", {"your own edit", values.game}};
  const std::optional<std::size_t> top = TopLayer(layers, at);
  if (!top) return {"", {"the original", values.game}};
  return {layers[*top].sha256, {"layer " + std::to_string(*top + 1) + ", " + LayerName(layers[*top]), values.game}};
}

}  // namespace

std::vector<WinnerChange> WinnerChanges(std::span<const Layer> before, const StackPlan& plan, const Ground& ground) {
  const Ground after = GroundAfter(ground, plan.writes);
  std::vector<WinnerChange> changes;
  for (const auto& [at, position] : FieldsOf(before, plan.layers)) {
    const auto was = ground.find(at);
    if (was == ground.end()) continue;
    const Winner from = WinnerOf(before, at, was->second);
    // `at` cannot throw: the field was found in `ground`, and GroundAfter keeps its keys.
    const Winner to = WinnerOf(plan.layers, at, after.at(at));
    // Layers are compared by SHA-256, not by their text: "layer 3, X" becoming "layer 2, X" after
    // a removal below is no change of winner. The text decides only between an own edit and the
    // original, which both have an empty SHA-256.
    const bool same = from.sha256 == to.sha256 && from.shown.value == to.shown.value &&
                      (!from.sha256.empty() || from.shown.by == to.shown.by);
    if (!same) changes.push_back({position, at, from.shown, to.shown});
  }
  return changes;
}

Ground GroundAfter(const Ground& ground, std::span<const StepWrite> writes) {
  Ground after = ground;
  for (const StepWrite& write : writes) {
    if (const auto values = after.find(write.at); values != after.end()) values->second.game = write.to;
  }
  return after;
}

StackPlan PlanStackArrange(std::span<const Layer> before, std::vector<Layer> after, const Ground& ground,
                           const std::set<FieldKey>& dropEdits) {
  // Must run while `after` is still whole, before it moves into the plan.
  Restack(before, after, ground);
  StackPlan plan{std::move(after), {}, {}, {}};
  for (const auto& [at, position] : FieldsOf(before, plan.layers)) {
    const auto values = ground.find(at);
    if (values == ground.end()) continue;
    const int floor = Floor(before, at, values->second.original);
    const int was = Explained(before, at, values->second.original);
    const std::optional<std::size_t> top = TopLayer(plan.layers, at);
    // TopLayer names a layer that holds the field, so the pointer is not null. With no enabled
    // layer left, the field falls back to the floor.
    const int now = top ? FieldOf(plan.layers[*top], at)->value : floor;
    const int game = values->second.game;
    // Example: original 10, A gives 20, B gives 30, and B is disabled. A game holding 30 is
    // written from 30 to 20; one holding 35 has an own edit and is left alone, unless the field is
    // in `dropEdits`, when 35 goes to 20.
    if (game != was && !dropEdits.contains(at)) continue;  // an own edit stays on top
    if (game != now) plan.writes.push_back({position, at, game, now});
  }
  return plan;
}

StackPlan PlanStackRemove(std::span<const Layer> layers, const Ground& ground, std::size_t index, bool force) {
  std::set<FieldKey> drop;
  for (const LayerField& field : layers[index].fields) {
    // Only fields where this layer is the top enabled one: an edit over a higher layer is not this
    // layer's to drop, and a disabled layer drops none.
    if (force && TopLayer(layers, field.at) == index) drop.insert(field.at);
  }
  std::vector<Layer> after(layers.begin(), layers.end());
  after.erase(after.begin() + static_cast<std::ptrdiff_t>(index));
  return PlanStackArrange(layers, std::move(after), ground, drop);
}

StackPlan PlanStackMove(std::span<const Layer> layers, const Ground& ground, std::size_t index, std::size_t to) {
  std::vector<Layer> after(layers.begin(), layers.end());
  Layer moved = std::move(after[index]);
  after.erase(after.begin() + static_cast<std::ptrdiff_t>(index));
  // `to` counts after the layer is taken out, so it is the final index: moving 0 to 2 in A, B, C
  // gives B, C, A. A larger `to` means the top.
  after.insert(after.begin() + static_cast<std::ptrdiff_t>(std::min(to, after.size())), std::move(moved));
  return PlanStackArrange(layers, std::move(after), ground);
}

StackPlan PlanStackEnable(std::span<const Layer> layers, const Ground& ground, std::size_t index, bool enabled) {
  std::vector<Layer> after(layers.begin(), layers.end());
  after[index].enabled = enabled;
  return PlanStackArrange(layers, std::move(after), ground);
}

Result<StackPlan> PlanStackReplace(std::span<const Layer> layers, const Ground& ground, std::size_t index,
                                   const StackFile& file, bool force, const std::string& appliedAt) {
  const Layer& old = layers[index];
  // Has to come before the search below, which would find this very layer and refuse the file.
  if (file.sha256 == old.sha256) {
    return StackPlan{
        {layers.begin(), layers.end()},
        {},
        {},
        {file.fileName + " is layer " + std::to_string(index + 1) + " already (the same SHA-256): nothing to do"}};
  }
  // Restack keys its map by SHA-256, so two layers with the same one would mix up their
  // neighbours.
  if (const std::optional<std::size_t> other = LayerOfFile(layers, file.sha256)) {
    return Error{ErrorKind::ModDoesNotFit,
                 file.fileName,
                 "is layer " + std::to_string(*other + 1) +
                     " already (the same SHA-256): remove that layer first, or "
                     "replace layer " +
                     std::to_string(*other + 1) + " (nothing written)",
                 {}};
  }
  Layer layer{file.title, file.author, file.fileName, file.sha256, appliedAt, {}, old.id, old.enabled};
  StackPlan plan{{}, {}, {}, {}};
  for (const StackFileField& field : file.fields) {
    const auto values = ground.find(field.at);
    if (values == ground.end()) {
      return Error{ErrorKind::ModDoesNotFit,
                   file.fileName,
                   "craft " + std::to_string(field.position) + " is not found in the game file (nothing written)",
                   {}};
    }
    // Searches only below `index`: neither the old version nor the layers above it have a say in
    // what the new one covers.
    const std::optional<std::size_t> below = TopLayer(layers, field.at, index);
    const int beneath = below ? Explained(layers.subspan(0, *below + 1), field.at, values->second.original)
                              : Floor(layers, field.at, values->second.original);
    // With 20 beneath and a file value of 25, a `before` of 10 conflicts and one of 20 does not.
    // With no `before`, it conflicts only if a lower enabled layer gave the 20. A file value of 20
    // never conflicts.
    const bool conflict = beneath != field.value && (field.before ? beneath != *field.before : below.has_value());
    if (conflict) {
      const std::string source = below ? "layer " + std::to_string(*below + 1) + ", " + LayerName(layers[*below])
                                       : std::string("the original");
      plan.conflicts.push_back(
          {field.position, field.at, LayerName(layer), field.value, field.before, source, beneath});
    }
    layer.fields.push_back({field.position, field.at, field.value, beneath});
  }
  std::vector<Layer> after(layers.begin(), layers.end());
  after[index] = std::move(layer);
  std::vector<Conflict> conflicts = std::move(plan.conflicts);
  // Refused, the plan carries the old layers and no writes, with the conflicts to show. Forced,
  // they are put back into the plan after it is rebuilt.
  if (!force && !conflicts.empty()) return StackPlan{{layers.begin(), layers.end()}, {}, std::move(conflicts), {}};
  plan = PlanStackArrange(layers, std::move(after), ground);
  plan.conflicts = std::move(conflicts);
  return plan;
}

std::vector<OwnEdit> DroppedEdits(std::span<const OwnEdit> before, std::span<const Layer> layers, const Ground& ground,
                                  std::span<const StepWrite> writes) {
  const Ground after = GroundAfter(ground, writes);
  std::vector<OwnEdit> dropped;
  for (const OwnEdit& edit : before) {
    const auto values = after.find(edit.at);
    // `layers` is the stack after the step. An edit of 35 is also gone when the layers now give 35
    // themselves, as nothing marks it as the player's any more.
    const bool kept = values != after.end() && values->second.game == edit.value &&
                      Explained(layers, edit.at, values->second.original) != edit.value;
    if (!kept) dropped.push_back(edit);
  }
  return dropped;
}

}  // namespace vellmora::mods
