#pragma once
// Profiles: named arrangements of the layers (their order and which are
// enabled, by id) kept in the stack record, saved from the stack as it
// stands and used to arrange it again.

#include <span>
#include <string>
#include <vector>

#include "mods/ModStack.h"
#include "mods/StackOnGame.h"

namespace vellmora::mods {

// The layers' arrangement as it stands, under `name`.
[[nodiscard]] Profile ProfileOf(const std::string& name, std::span<const Layer> layers);

// The profile named `name` (index), none when there is none.
[[nodiscard]] std::optional<std::size_t> ProfileNamed(std::span<const Profile> profiles, const std::string& name);

// The layers arranged as `profile` says: its layers in its order, enabled or
// not; layers applied since it was saved keep their place above them. A
// profile naming a layer no longer in the stack is a BadUsage Error naming it.
[[nodiscard]] Result<StackPlan> PlanProfileUse(std::span<const Layer> layers, const Ground& ground,
                                               const Profile& profile, const std::string& recordName);

// Under `lock`: the record's profiles become `profiles`; nothing else changes.
[[nodiscard]] Status WriteProfiles(StackGame game, const StackView& view, std::vector<Profile> profiles);

}  // namespace vellmora::mods
