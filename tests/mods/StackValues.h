#pragma once
// Literal stacks for the model's tables: Pitch and Roll of one craft, Pitch
// of another, layers named by one word that is also their file's SHA-256.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "mods/ModStack.h"

namespace vellmora::mods::test_values {

inline const FieldKey kPitch{"VKAA0", Field::Pitch};
inline const FieldKey kRoll{"VKAA0", Field::Roll};
inline const FieldKey kOther{"VKAB1", Field::Pitch};

struct Value {
  FieldKey at;
  int value;
  int beneath;
};

[[nodiscard]] inline Layer L(const std::string& title, const std::vector<Value>& fields, bool enabled = true) {
  Layer layer{title, "", title + ".json", title, "2026-12-26T00:00:00Z", {}, 0, enabled};
  for (const Value& field : fields) layer.fields.push_back({1, field.at, field.value, field.beneath});
  return layer;
}

struct Wanted {
  FieldKey at;
  int value;
  std::optional<int> before;
};

// A mod file of `fields`, its SHA-256 its title unless given.
[[nodiscard]] inline StackFile F(const std::string& title, const std::vector<Wanted>& fields, std::string sha = {}) {
  StackFile file{title, "", title + ".json", sha.empty() ? title : sha, {}};
  for (const Wanted& field : fields) file.fields.push_back({1, field.at, field.value, field.before});
  return file;
}

// Original 110/96/41 unless given.
[[nodiscard]] inline Ground G(int pitch, int roll = 96, int other = 41) {
  return {{kPitch, {110, pitch}}, {kRoll, {96, roll}}, {kOther, {41, other}}};
}

[[nodiscard]] inline std::vector<StepWrite> W(const std::vector<std::tuple<FieldKey, int, int>>& writes) {
  std::vector<StepWrite> list;
  for (const auto& [at, from, to] : writes) list.push_back({1, at, from, to});
  return list;
}

}  // namespace vellmora::mods::test_values
