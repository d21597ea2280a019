#pragma once
// A value typed into a row instead of stepped by its arrows: read in the
// units the row shows, grouped as its box groups thousands, and held to the
// range its arrows step within.

#include <optional>
#include <string>
#include <string_view>

#include "craft/Attributes.h"

namespace vellmora {

// What a row's input shows: the range its arrows step within and the value
// now held, which may lie outside it (a value as read from the file).
struct ValueEntry {
  int tag;
  Field field;
  ValueRange range;
  int current;
};

// A whole number read from what was typed, or why there is none.
struct TypedValue {
  std::optional<int> value;
  std::string problem;  // set exactly when value is not
};

// Digits with an optional leading '-', spaces around them ignored. Where
// `separator` (UTF-8, as the boxes show it) stands, it groups the digits in
// threes from the right; a no-break space may be typed as a plain space.
[[nodiscard]] TypedValue ReadTypedValue(std::string_view text, std::string_view separator);

// What the row takes: a number in its range, or the value it holds now
// (which then changes nothing).
[[nodiscard]] TypedValue CheckTypedValue(std::string_view text, const ValueEntry& entry, std::string_view separator);

}  // namespace vellmora
