/*
 * Turns the layers' order and on-off state into a named profile, and a profile back into a plan
 * that arranges the current layers; it holds ids only, so a layer's fields come from the stack as
 * it is at the time of use.
 */
#include "mods/StackProfiles.h"

#include <algorithm>

#include "mods/StackArrange.h"
#include "mods/StackStepIo.h"

namespace vellmora::mods {

Profile ProfileOf(const std::string& name, std::span<const Layer> layers) {
  Profile profile{name, {}};
  for (const Layer& layer : layers) profile.layers.push_back({layer.id, layer.enabled});
  return profile;
}

std::optional<std::size_t> ProfileNamed(std::span<const Profile> profiles, const std::string& name) {
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (profiles[i].name == name) return i;
  }
  return std::nullopt;
}

Result<StackPlan> PlanProfileUse(std::span<const Layer> layers, const Ground& ground, const Profile& profile,
                                 const std::string& recordName) {
  std::vector<Layer> after;
  for (const ProfileLayer& named : profile.layers) {
    const auto found =
        std::find_if(layers.begin(), layers.end(), [&](const Layer& layer) { return layer.id == named.id; });
    if (found == layers.end()) {
      return Error{ErrorKind::BadUsage,
                   recordName,
                   "the profile '" + profile.name + "' names a layer (id " + std::to_string(named.id) +
                       ") that is no longer in the stack: save the profile again, or delete it; nothing written",
                   {}};
    }
    after.push_back(*found);
    after.back().enabled = named.enabled;
  }
  // With layers 1, 2, 3 and 4 in the stack and a profile listing 3 then 1, the result is 3, 1, 2,
  // 4: unnamed layers follow in their present order, with their present enabled state.
  for (const Layer& layer : layers) {
    const bool named = std::any_of(profile.layers.begin(), profile.layers.end(),
                                   [&](const ProfileLayer& mine) { return mine.id == layer.id; });
    if (!named) after.push_back(layer);
  }
  return PlanStackArrange(layers, std::move(after), ground);
}

Status WriteProfiles(StackGame game, const StackView& view, std::vector<Profile> profiles) {
  // The view must have a record, as this is not tested here.
  StackRecord record = *view.record;
  record.profiles = std::move(profiles);
  return WriteRecord(game, record);
}

}  // namespace vellmora::mods
