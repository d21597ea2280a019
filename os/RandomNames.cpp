/*
 * Draws 64 bits per call from one generator and writes them as hex digits, lowest first.
 */
#include "os/RandomNames.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

#include "os/CharacterCodes.h"

namespace vellmora {

std::string RandomHexTag() {
  static std::mutex guard;
  static std::mt19937_64 bits{(std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}() ^
                              static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  // The generator's state is shared by all threads, and each draw changes it.
  const std::lock_guard<std::mutex> lock(guard);
  std::uint64_t value = bits();
  std::string tag(kRandomHexTagLength, '0');
  for (char& digit : tag) {
    digit = kLowerHexDigits[value & 0xF];
    value >>= 4;
  }
  return tag;
}

}  // namespace vellmora
