#pragma once
// SHA-256 (FIPS 180-4), to name a file's bytes in the stack record: the
// original game file and each mod file applied. Standard library only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/FileSystem.h"

namespace vellmora::mods {

class Sha256 {
 public:
  Sha256();
  void update(ByteView bytes);
  void update(std::string_view text);
  // The digest as 64 lower-case hex digits; the object is spent afterwards.
  [[nodiscard]] std::string finishHex();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;
};

[[nodiscard]] std::string Sha256Hex(std::string_view text);
// Of the first `size` bytes of `file`, read a chunk at a time; a file that
// ends early is a ReadFailed Error naming it.
[[nodiscard]] Result<std::string> Sha256OfFile(RandomAccessFile& file, std::uint64_t size);

// Whether `text` has the form the record keeps: 64 lower-case hex digits.
[[nodiscard]] bool IsSha256Hex(std::string_view text);

}  // namespace vellmora::mods
