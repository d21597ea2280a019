/*
 * Resolves a word to one index in the span of layers, or to an error that says why not. FindLayer
 * makes its tries in turn and returns at the first that decides. Matching gathers every candidate
 * for a title or file name, so a word shared by several layers is noticed, and LayerLabel words
 * that list.
 */
#include "mods/LayerNames.h"

#include "mods/Counts.h"

#include <algorithm>
#include <vector>

namespace vellmora::mods {

namespace {

[[nodiscard]] std::vector<std::size_t> Matching(std::span<const Layer> layers, auto matches) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (matches(layers[i])) found.push_back(i);
  }
  return found;
}

}  // namespace

std::string LayerLabel(std::span<const Layer> layers, std::size_t index) {
  return "layer " + std::to_string(index + 1) + " (" + LayerName(layers[index]) + ")";
}

Result<std::size_t> FindLayer(std::span<const Layer> layers, const LayerWord& name, const std::string& recordName) {
  const std::string& word = name.word;
  const auto refused = [&](const std::string& why) { return Error{ErrorKind::BadUsage, recordName, why, {}}; };
  // A hash that no layer has is no refusal yet: the word is still tried in the other ways, and the
  // hash then only picks the wording of the last error.
  if (name.fileSha256) {
    if (const std::optional<std::size_t> same = LayerOfFile(layers, *name.fileSha256)) return *same;
  }
  const bool number =
      !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (number) {
    // Eight digits at most cannot overflow std::stoul; a longer word becomes 0, which the range
    // check refuses. With three layers, "3" gives index 2, while "4" is refused without being
    // tried as a title.
    const std::size_t layer = word.size() < 9 ? std::stoul(word) : 0;
    if (layer >= 1 && layer <= layers.size()) return layer - 1;
    return refused("there is no layer " + word + " (the stack has " + Counted(layers.size(), "layer", "layers") +
                   "; see 'vellmora-craft mods')");
  }
  std::vector<std::size_t> found =
      Matching(layers, [&](const Layer& layer) { return !word.empty() && layer.title == word; });
  if (found.empty()) found = Matching(layers, [&](const Layer& layer) { return layer.fileName == word; });
  if (found.size() == 1) return found.front();
  if (found.size() > 1) {
    std::string list;
    for (const std::size_t index : found) list += (list.empty() ? "" : ", ") + LayerLabel(layers, index);
    return refused("'" + word + "' names " + std::to_string(found.size()) + " layers: " + list +
                   "; name one by its number");
  }
  if (name.fileSha256) {
    return refused(word +
                   " is not in the stack of applied mods (no layer has its SHA-256, title or file name; "
                   "see 'vellmora-craft mods')");
  }
  return refused("no layer is named '" + word + "' (by its number, title or mod file name; the stack has " +
                 Counted(layers.size(), "layer", "layers") + ": see 'vellmora-craft mods')");
}

}  // namespace vellmora::mods
