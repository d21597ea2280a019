/*
 * Shapes a game file out of fuzz input and reads it back byte by byte, so that checks have
 * something independent to compare results with. GameFromInput draws its settings from an
 * InputReader in a fixed order, and whatever is left becomes the file's data. Changing that order,
 * or how many bytes a step takes, gives kept inputs a different meaning. The file is held as a run
 * of filler bytes plus stored bytes, and the functions at the end look at it through its size and
 * at().
 */
#include "tests/fuzz/FuzzGame.h"

#include <algorithm>

#include "craft/Catalogue.h"
#include "craft/Locator.h"

namespace vellmora::fuzz {

std::uint8_t InputReader::byte() {
  if (rest_.empty()) return 0;
  const std::uint8_t value = rest_.front();
  rest_ = rest_.subspan(1);
  return value;
}

std::uint16_t InputReader::u16() {
  // The low byte needs a statement of its own: C++ leaves the order of two calls within one |
  // expression open. Bytes 34 12 (hex) give 0x1234.
  const std::uint16_t low = byte();
  return static_cast<std::uint16_t>(low | (byte() << 8));
}

std::uint32_t InputReader::u32() {
  const std::uint32_t low = u16();
  return low | (std::uint32_t{u16()} << 16);
}

ByteView InputReader::take(std::size_t count) {
  // Clamped because first() must not be asked for more bytes than remain.
  const ByteView taken = rest_.first(std::min(count, rest_.size()));
  rest_ = rest_.subspan(taken.size());
  return taken;
}

namespace {

constexpr std::uint64_t kLead = 256;
// Offsets start kLead before the window and stay below kLead past its end, so data can also
// straddle either edge.
constexpr std::uint64_t kPlacements = (SearchWindowEnd - SearchWindowStart) + 2 * kLead;
constexpr std::size_t kMaxInputKeys = 3;

enum class LengthMode {
  DataEnds,     // the file ends with the data
  FillerAfter,  // `length` filler bytes follow the data
  CutShort,     // the file ends `length` bytes before the data does, or is empty
  Tiny,         // the file is `length` filler bytes
};

std::uint64_t FileLength(LengthMode mode, std::uint64_t dataStart, std::uint64_t dataSize, std::uint64_t length) {
  const std::uint64_t dataEnd = dataStart + dataSize;
  switch (mode) {
    case LengthMode::DataEnds: return dataEnd;
    case LengthMode::FillerAfter: return dataEnd + length;
    // The lengths are unsigned, so a cut larger than the file would wrap to a huge size. A data
    // end of 1000 cut by 1200 gives 0.
    case LengthMode::CutShort: return dataEnd > length ? dataEnd - length : 0;
    case LengthMode::Tiny: return length;
  }
  return dataEnd;
}

}  // namespace

FuzzGame GameFromInput(InputReader& input) {
  const std::uint8_t filler = input.byte();
  // The 4 is the number of LengthMode values and has to follow any change to that enum.
  const auto mode = static_cast<LengthMode>(input.byte() % 4);
  const std::uint64_t dataStart = SearchWindowStart - kLead + input.u16() % kPlacements;
  const std::uint64_t length = input.u16();
  FuzzGame game;
  const std::size_t keys = input.byte() % (kMaxInputKeys + 1);
  for (std::size_t i = 0; i < keys; ++i) {
    const ByteView key = input.take(input.byte() % (kKeyWidth + 1));
    game.inputKeys.emplace_back(key.begin(), key.end());
  }
  const ByteView data = input.rest();
  const std::uint64_t size = FileLength(mode, dataStart, data.size(), length);
  game.file.prefixByte = filler;
  // The file may end before the data would start, in which case it is filler throughout. Taking
  // the smaller value also keeps the subtractions below from wrapping.
  game.file.prefixLength = std::min(size, dataStart);
  game.file.stored.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(
                                                           data.size(), size - game.file.prefixLength)));
  // Pads with filler where the file outlasts the data. With data of 50 bytes at 1000, FillerAfter
  // with 20 makes a size of 1070: 1000 prefix bytes, 50 of data and 20 of filler.
  game.file.stored.resize(static_cast<std::size_t>(size - game.file.prefixLength), filler);
  return game;
}

CraftAttributes FieldsAt(const test::FileContent& file, std::uint64_t offset) {
  CraftAttributes raw;
  for (const auto& info : kFields) {
    const std::uint64_t at = offset + static_cast<std::uint64_t>(info.offset);
    const int low = file.at(at);
    // set() keeps the field's width, which also gives a 16-bit field its sign.
    raw.set(info.field, info.width == 2 ? low | file.at(at + 1) << 8 : low);
  }
  return raw;
}

bool KeyAt(const test::FileContent& file, std::int64_t offset, std::string_view key) {
  // The sign is tested before the cast: -1 would become the largest unsigned value, and adding a
  // 4-byte key would wrap to 3 and seem to fit.
  if (offset < 0 || static_cast<std::uint64_t>(offset) + key.size() > file.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (file.at(static_cast<std::uint64_t>(offset) + i) != static_cast<std::uint8_t>(key[i])) return false;
  return true;
}

bool BlockFits(const test::FileContent& file, std::int64_t offset) {
  return offset >= 0 && static_cast<std::uint64_t>(offset) + kBlockSize <= file.size();
}

}  // namespace vellmora::fuzz
