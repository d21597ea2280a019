#pragma once
// Counts as both programs' messages write them.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellmora::mods {

// "1 field", "2 fields".
[[nodiscard]] inline std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace vellmora::mods
