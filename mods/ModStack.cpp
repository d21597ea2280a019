/*
 * Plans changes to a stack of mod layers and explains the values a game holds, without touching a
 * file. Layers run from lowest to highest, and for each field the highest enabled layer that has
 * it wins; a game value the stack does not account for counts as the player's own edit.
 * PlanStackApply and PlanStackRevert work on a copy of the layers and return it with the writes
 * that bring the game into line. The queries, such as OwnEdits, CoveredFields and Overlaps, rest
 * on the same lookups, TopLayer, Floor and Explained, so they agree with the plans on who sets a
 * value.
 */
#include "mods/ModStack.h"

#include <algorithm>

namespace vellmora::mods {

namespace {

// The pointer goes into the layer's own vector, so adding or erasing fields there invalidates it.
[[nodiscard]] const LayerField* FieldAt(const Layer& layer, const FieldKey& at) {
  const auto found =
      std::find_if(layer.fields.begin(), layer.fields.end(), [&](const LayerField& field) { return field.at == at; });
  return found == layer.fields.end() ? nullptr : &*found;
}

[[nodiscard]] LayerField* FieldAt(Layer& layer, const FieldKey& at) {
  // Casting const away is allowed because the layer was passed in as non-const.
  return const_cast<LayerField*>(FieldAt(std::as_const(layer), at));
}

[[nodiscard]] std::string NumberedName(std::span<const Layer> layers, std::size_t index) {
  // Layers count from 1 in messages and from 0 in code: index 0 is "layer 1". The index must lie
  // within the stack.
  return "layer " + std::to_string(index + 1) + ", " + LayerName(layers[index]);
}

constexpr std::string_view kOwnEdit = "your own edit";

// The writes that take the game from `ground` to `wanted`, in key order.
[[nodiscard]] std::vector<StepWrite> WritesTo(const Ground& ground, const std::map<FieldKey, int>& wanted,
                                              const std::map<FieldKey, int>& positions) {
  std::vector<StepWrite> writes;
  for (const auto& [at, value] : wanted) {
    // `at` throws on a missing key, so callers may put into `wanted` only fields that `ground`
    // has, and must give each a position.
    const int now = ground.at(at).game;
    if (now != value) writes.push_back({positions.at(at), at, now, value});
  }
  return writes;
}

// A file already in the stack written again as its layer `index`: the
// layer holds the file's fields again (those a revert took out too), and
// where it is the top enabled layer the game gets its values, over own edits.
void Reassert(std::vector<Layer>& layers, std::size_t index, const StackFile& file, const Ground& ground,
              std::map<FieldKey, int>& game, std::map<FieldKey, int>& positions) {
  for (const StackFileField& field : file.fields) {
    const auto values = ground.find(field.at);
    // A field the game does not have is skipped here, where a newly added file would be refused
    // for it.
    if (values == ground.end()) continue;
    LayerField* mine = FieldAt(layers[index], field.at);
    if (mine == nullptr) {
      // A field that a revert took out needs its value beneath again: that of the nearest enabled
      // layer below this one, or else the floor. With an original of 10 and an enabled layer below
      // setting 20, it is 20.
      const std::optional<std::size_t> below = TopLayer(layers, field.at, index);
      const int beneath =
          below ? FieldAt(layers[*below], field.at)->value : Floor(layers, field.at, values->second.original);
      layers[index].fields.push_back({field.position, field.at, field.value, beneath});
    } else {
      mine->value = field.value;
    }
    // Asked after the field is back in the layer, so the layer can find itself. Under a higher
    // enabled layer, or when this one is disabled, the layer is updated but the game is not.
    if (TopLayer(layers, field.at) != index) continue;
    game[field.at] = field.value;
    positions[field.at] = field.position;
  }
}

}  // namespace

std::string LayerName(const Layer& layer) { return layer.title.empty() ? layer.fileName : layer.title; }

std::string CoverName(std::span<const Layer> layers, const Cover& cover) {
  // A cover without a layer stands for the player's own edit.
  return cover.layer ? NumberedName(layers, *cover.layer) : std::string(kOwnEdit);
}

std::optional<std::size_t> TopLayer(std::span<const Layer> layers, const FieldKey& at, std::size_t below) {
  // `below` is exclusive and is cut to the stack's height: with 2, index 1 is tried, then 0. The
  // decrement inside the condition ends the loop without the unsigned index wrapping.
  for (std::size_t i = std::min(below, layers.size()); i-- > 0;) {
    if (layers[i].enabled && FieldAt(layers[i], at) != nullptr) return i;
  }
  return std::nullopt;
}

int Floor(std::span<const Layer> layers, const FieldKey& at, int original) {
  // The lowest layer with the field answers, enabled or not, since what it recorded beneath was
  // there before the stack touched the field. With an original of 10 and 15 recorded beneath, the
  // floor is 15.
  for (const Layer& layer : layers) {
    if (const LayerField* field = FieldAt(layer, at)) return field->beneath;
  }
  return original;
}

int Explained(std::span<const Layer> layers, const FieldKey& at, int original) {
  // With a floor of 15 and enabled layers setting 20 and then 30, the answer is 30; with both
  // disabled it is 15.
  const std::optional<std::size_t> top = TopLayer(layers, at);
  return top ? FieldAt(layers[*top], at)->value : Floor(layers, at, original);
}

std::vector<OwnEdit> OwnEdits(std::span<const Layer> layers, const Ground& ground,
                              const std::map<std::string, int>& positions) {
  std::vector<OwnEdit> edits;
  for (const auto& [at, values] : ground) {
    const int explained = Explained(layers, at, values.original);
    if (values.game == explained) continue;
    // Position -1 marks an edit whose key has no entry in `positions`; the edit is still reported.
    const auto position = positions.find(at.key);
    edits.push_back({position == positions.end() ? -1 : position->second, at, values.game, explained});
  }
  return edits;
}

bool ModsOff(const StackRecord& record, const Ground& ground) {
  bool backAtTheOriginal = false;
  for (const auto& [at, value] : StackResult(record.layers)) {
    const auto values = ground.find(at);
    // Where the stack's value equals the original, the field looks the same with mods on or off
    // and proves nothing.
    if (values == ground.end() || value == values->second.original) continue;
    // One field still holding its layer's value is enough to say the mods are not off.
    if (values->second.game == value) return false;
    const auto edit = std::find_if(record.ownEdits.begin(), record.ownEdits.end(),
                                   [&, field = at](const OwnEdit& mine) { return mine.at == field; });
    // With an original of 10 and a stack value of 20, a game value of 10 points to a wipe, unless
    // the player's own edit to 10 is on record. A value of 15 counts neither way.
    const bool recorded = edit != record.ownEdits.end() && edit->value == values->second.game;
    // Only the original back under a layer tells a wipe from the player's own edits over every layer.
    if (!recorded && values->second.game == values->second.original) backAtTheOriginal = true;
  }
  return backAtTheOriginal;
}

std::vector<OwnEdit> OwnEditsWhileOff(const StackRecord& record, const Ground& ground,
                                      const std::map<std::string, int>& positions) {
  // Recorded edits are kept as they stand; the loop adds only fields that have none.
  std::vector<OwnEdit> edits = record.ownEdits;
  const std::map<FieldKey, int> given = StackResult(record.layers);
  for (const auto& [at, values] : ground) {
    // A field given by an enabled layer is left out, because while the mods are off its value
    // cannot be measured against the stack.
    if (values.game == values.original || given.contains(at)) continue;
    if (std::any_of(edits.begin(), edits.end(), [&, field = at](const OwnEdit& edit) { return edit.at == field; }))
      continue;
    const auto position = positions.find(at.key);
    edits.push_back({position == positions.end() ? -1 : position->second, at, values.game, values.original});
  }
  std::sort(edits.begin(), edits.end(), [](const OwnEdit& a, const OwnEdit& b) { return a.at < b.at; });
  return edits;
}

std::vector<Cover> CoveredFields(std::span<const Layer> layers, std::size_t index, const Ground& ground) {
  std::vector<Cover> covers;
  const Layer& layer = layers[index];
  if (!layer.enabled) return covers;  // it shows nothing to cover
  for (std::size_t i = 0; i < layer.fields.size(); ++i) {
    const LayerField& field = layer.fields[i];
    const std::optional<std::size_t> top = TopLayer(layers, field.at);
    // A higher layer is named first, even if the player also edited the field, so each field
    // yields at most one cover.
    if (top && *top > index) {
      covers.push_back({i, top});
      continue;
    }
    const auto values = ground.find(field.at);
    if (values != ground.end() && values->second.game != field.value) covers.push_back({i, std::nullopt});
  }
  return covers;
}

std::optional<std::size_t> LayerOfFile(std::span<const Layer> layers, const std::string& sha256) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // The same file is known by its hash, so a renamed copy still matches, and disabled layers
    // match too.
    if (layers[i].sha256 == sha256) return i;
  }
  return std::nullopt;
}

Result<StackPlan> PlanStackApply(std::span<const Layer> layers, const Ground& ground, std::span<const StackFile> files,
                                 bool force, const std::string& appliedAt, bool reassert) {
  // Works on a copy, so each file is judged against the layers that the files before it added.
  StackPlan plan{{layers.begin(), layers.end()}, {}, {}, {}};
  std::map<FieldKey, int> game;
  std::map<FieldKey, int> positions;
  for (const StackFile& file : files) {
    if (const std::optional<std::size_t> same = LayerOfFile(plan.layers, file.sha256)) {
      if (!reassert) {
        plan.notes.push_back(file.fileName + " is " + NumberedName(plan.layers, *same) +
                             " already (the same SHA-256): nothing written for it");
        continue;
      }
      Reassert(plan.layers, *same, file, ground, game, positions);
      plan.notes.push_back(file.fileName + " is " + NumberedName(plan.layers, *same) +
                           " already: written again at its height, higher layers still win");
      continue;
    }
    // Untitled files skip this check, as an empty title identifies nothing.
    for (std::size_t i = 0; i < plan.layers.size() && !file.title.empty(); ++i) {
      if (plan.layers[i].title != file.title) continue;
      return Error{ErrorKind::ValuesDiffer,
                   file.fileName,
                   "has the title of layer " + std::to_string(i + 1) + " ('" + file.title +
                       "') but other bytes: replace it with 'vellmora-craft replace " + std::to_string(i + 1) +
                       " FILE' (nothing written)",
                   {}};
    }
    Layer layer{file.title, file.author, file.fileName, file.sha256, appliedAt, {}};
    for (const StackFileField& field : file.fields) {
      const auto values = ground.find(field.at);
      if (values == ground.end()) {
        return Error{ErrorKind::ModDoesNotFit,
                     file.fileName,
                     "craft " + std::to_string(field.position) + " is not found in the game file (nothing written)",
                     {}};
      }
      // A value planned by an earlier file in this call counts as the game's, so a second file is
      // compared with what it will really meet.
      const int now = game.contains(field.at) ? game.at(field.at) : values->second.game;
      const int explained = Explained(plan.layers, field.at, values->second.original);
      const std::optional<std::size_t> top = TopLayer(plan.layers, field.at);
      const bool ownEdit = now != explained;
      // No conflict if the game already holds the value. With a value before, only a game that
      // differs from it conflicts; without one, any enabled layer or own edit on the field does.
      // If the game holds 20 from a layer, a file setting 30 conflicts unless its value before is
      // 20.
      const bool conflict = now != field.value && (field.before ? now != *field.before : top || ownEdit);
      if (conflict) {
        const std::string source = ownEdit ? std::string(kOwnEdit)
                                   : top   ? NumberedName(plan.layers, *top)
                                           : std::string("the original");
        plan.conflicts.push_back({field.position, field.at, LayerName(layer), field.value, field.before, source, now});
      }
      // If the file overrides an own edit in conflict, the value the stack explains is kept as
      // beneath, not the edit. With 20 explained, 25 in the game and 30 in the file, it is 20; had
      // the file named 25 as its value before, it would be 25.
      layer.fields.push_back({field.position, field.at, field.value, conflict && ownEdit ? explained : now});
      game[field.at] = field.value;
      positions[field.at] = field.position;
    }
    plan.layers.push_back(std::move(layer));
  }
  // Without `force`, one conflict in any file cancels the whole call: the layers go back to the
  // caller's and the writes are emptied below, while conflicts and notes remain for display.
  if (!force && !plan.conflicts.empty()) plan.layers.assign(layers.begin(), layers.end());
  plan.writes = WritesTo(ground, game, positions);
  if (!force && !plan.conflicts.empty()) plan.writes.clear();
  return plan;
}

StackPlan PlanStackRevert(std::span<const Layer> layers, const Ground& ground,
                          const std::map<std::string, int>& craft) {
  StackPlan plan{{layers.begin(), layers.end()}, {}, {}, {}};
  const auto named = [&](const FieldKey& at) { return craft.contains(at.key); };
  // Taken out of disabled layers too, or enabling one later would bring the reverted values back.
  // A layer left with no fields keeps its place, so layer numbers do not shift.
  for (Layer& layer : plan.layers)
    std::erase_if(layer.fields, [&](const LayerField& field) { return named(field.at); });
  std::map<FieldKey, int> game;
  std::map<FieldKey, int> positions;
  // Every field of a named craft goes to its original, own edits included; WritesTo then drops
  // those already there.
  for (const auto& [at, values] : ground) {
    if (!named(at)) continue;
    game[at] = values.original;
    positions[at] = craft.at(at.key);
  }
  plan.writes = WritesTo(ground, game, positions);
  return plan;
}

std::vector<Overlap> Overlaps(std::span<const Layer> layers, const Ground& ground, std::span<const StackFile> files,
                              const std::map<std::string, int>& positions) {
  std::map<FieldKey, Overlap> found;
  const auto add = [&](const FieldKey& at, int position, Setter setter) {
    // Creates the entry at the first setter, whose position it keeps, and appends to it
    // afterwards. Setters thus run from the lowest layer up, then own edits, then the files.
    Overlap& overlap = found.try_emplace(at, Overlap{position, at, {}}).first->second;
    overlap.setters.push_back(std::move(setter));
  };
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (!layers[i].enabled) continue;
    for (const LayerField& field : layers[i].fields)
      add(field.at, field.position, {NumberedName(layers, i), field.value});
  }
  for (const OwnEdit& edit : OwnEdits(layers, ground, positions))
    add(edit.at, edit.position, {std::string(kOwnEdit), edit.value});
  for (const StackFile& file : files) {
    for (const StackFileField& field : file.fields) {
      add(field.at, field.position, {file.title.empty() ? file.fileName : file.title, field.value});
    }
  }
  // What apply would refuse is a conflict; a file that does not fit at all has none to tell.
  const Result<StackPlan> applied = PlanStackApply(layers, ground, files, true, "");
  std::vector<Overlap> overlaps;
  for (auto& [at, overlap] : found) {
    // A single setter overlaps with nothing.
    if (overlap.setters.size() < 2) continue;
    overlap.conflict =
        applied && std::any_of(applied->conflicts.begin(), applied->conflicts.end(),
                               [&, field = at](const Conflict& conflict) { return conflict.at == field; });
    overlaps.push_back(std::move(overlap));
  }
  return overlaps;
}

std::map<FieldKey, int> StackResult(std::span<const Layer> layers) {
  std::map<FieldKey, int> result;
  for (const Layer& layer : layers) {
    if (!layer.enabled) continue;
    // Going from the bottom up, a later layer overwrites an earlier one: 20 in layer 1 and 30 in
    // layer 2 leave 30, the same winner TopLayer finds.
    for (const LayerField& field : layer.fields) result[field.at] = field.value;
  }
  return result;
}

}  // namespace vellmora::mods
