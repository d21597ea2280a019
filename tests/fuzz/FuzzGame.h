#pragma once
// Turns fuzz input bytes into a game file and keys. Past the end of the input
// every read yields zero, so any input, even an empty one, describes a game.

#include <cstdint>
#include <string>
#include <vector>

#include "craft/Attributes.h"
#include "os/FileSystem.h"
#include "tests/support/MemoryFile.h"

namespace vellmora::fuzz {

class InputReader {
 public:
  explicit InputReader(ByteView input) : rest_(input) {}
  std::uint8_t byte();
  std::uint16_t u16();
  std::uint32_t u32();
  // Up to `count` bytes, fewer where the input ends.
  ByteView take(std::size_t count);
  [[nodiscard]] ByteView rest() const { return rest_; }

 private:
  ByteView rest_;
};

// Input layout, in order:
//   filler byte    every byte of the file outside the input's data
//   length mode    how the file's length follows from the data (see FuzzGame.cpp)
//   placement u16  where the data lies: from 256 bytes before the search
//                  window to 256 bytes after it
//   length u16     the amount the length mode adds, removes or sets
//   key count      0 to 3 keys follow, each a length byte (0 to 10) and its bytes
//   data           the rest of the input
struct FuzzGame {
  test::FileContent file;
  std::vector<std::string> inputKeys;
};

[[nodiscard]] FuzzGame GameFromInput(InputReader& input);

// Every field as little-endian integers of their width and sign,
// read straight from the file's bytes; the block must lie inside the file.
[[nodiscard]] CraftAttributes FieldsAt(const test::FileContent& file, std::uint64_t offset);

// Whether the key's bytes stand at `offset`.
[[nodiscard]] bool KeyAt(const test::FileContent& file, std::int64_t offset, std::string_view key);

// Whether a whole block starting at `offset` lies inside the file.
[[nodiscard]] bool BlockFits(const test::FileContent& file, std::int64_t offset);

}  // namespace vellmora::fuzz
