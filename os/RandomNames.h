#pragma once
// Names for files that only this run may pick: a temporary copy of the
// backup, a mod file's replacement being written.

#include <cstddef>
#include <string>

namespace vellmora {

inline constexpr std::size_t kRandomHexTagLength = 16;

// 64 random bits as 16 lower-case hex digits, from a generator seeded once
// per process by the system's random source and the clock.
[[nodiscard]] std::string RandomHexTag();

}  // namespace vellmora
