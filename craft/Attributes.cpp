/*
 * Moves a craft's values between file bytes, raw units and display units, with kFields driving
 * each step. Reading checks the block's bounds, decodes it and keeps the raw values beside the
 * display ones. For writing, ToRawUnits picks the values to store, and WriteField or EncodeFields
 * lays them out as little-endian bytes. WriteField checks no bounds itself, so CheckBlockFits must
 * have passed for the offset.
 */
#include "craft/Attributes.h"

#include <cassert>

namespace vellmora {

std::optional<Field> FieldByName(std::string_view name) {
  for (const auto& info : kFields)
    if (info.name == name) return info.field;
  return std::nullopt;
}

std::string FieldNameList() {
  std::string names;
  for (const FieldInfo& info : kFields) names += (names.empty() ? "" : ", ") + std::string(info.name);
  return names;
}

void CraftAttributes::set(Field field, int value) {
  const FieldInfo& info = FieldInfoOf(field);
  const int bits = 8 * info.width;
  // Wraps as the stored bytes would: 300 in a one-byte field becomes 44, and 40000 in a signed
  // two-byte field becomes 40000 - 65536 = -25536.
  int kept = value & ((1 << bits) - 1);
  if (info.isSigned && kept >= 1 << (bits - 1)) kept -= 1 << bits;
  values_[static_cast<std::size_t>(field)] = kept;
}

int CraftAttributes::totalMissiles() const { return get(Field::MissileCapacity) * get(Field::MissileMultiplier); }

CraftAttributes ToDisplayUnits(const CraftAttributes& raw) {
  CraftAttributes display = raw;
  for (const auto& info : kFields)
    if (info.scale != Scale::None) display.set(info.field, ToDisplay(info.scale, raw.get(info.field)));
  return display;
}

CraftAttributes ToRawUnits(const HeldCraft& held) {
  CraftAttributes raw = held.display;
  for (const auto& info : kFields) {
    if (info.scale == Scale::None) continue;
    const int shown = held.display.get(info.field);
    const int storedBefore = held.raw.get(info.field);
    // A stored speed of 226 shows as 226 * 4 / 9 = 100, but 100 converts back to 225. Keeping the
    // old value avoids that drift, also when the user changes the number and then returns to 100.
    const bool untouched = shown == ToDisplay(info.scale, storedBefore);
    raw.set(info.field, untouched ? storedBefore : ToStored(info.scale, shown));
  }
  return raw;
}

HeldCraft HeldCraftFromRaw(const CraftAttributes& raw) { return HeldCraft{ToDisplayUnits(raw), raw}; }

CraftAttributes DecodeBlock(ByteView block) {
  assert(block.size() >= kBlockSize);
  CraftAttributes raw;
  for (const auto& info : kFields) {
    const auto at = static_cast<std::size_t>(info.offset);
    // The bytes are joined unsigned and set() restores the sign: FF FF gives 65535, kept as -1.
    raw.set(info.field, info.width == 2 ? block[at] | block[at + 1] << 8 : block[at]);
  }
  return raw;
}

void EncodeFields(const CraftAttributes& raw, std::span<std::uint8_t> block) {
  assert(block.size() >= kBlockSize);
  for (const auto& info : kFields) {
    const auto at = static_cast<std::size_t>(info.offset);
    // The cast keeps the two's complement bits, so -2 is stored as FE FF.
    const auto bits = static_cast<std::uint16_t>(raw.get(info.field));
    block[at] = static_cast<std::uint8_t>(bits & 0xFF);
    if (info.width == 2) block[at + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
}

Status CheckBlockFits(RandomAccessFile& file, RecordOffset offset) {
  auto size = file.size();
  if (!size) return size.error();
  // The sign is tested first, because a negative offset would wrap to a huge number in the cast.
  // In a file of 1000 bytes the last offset that fits is 795.
  if (offset < 0 || static_cast<std::uint64_t>(offset) + kBlockSize > *size)
    return Error{ErrorKind::BlockPastEnd,
                 file.name(),
                 "the craft's block at offset " + std::to_string(offset) + " runs past the end of the file",
                 {}};
  return Success();
}

Result<HeldCraft> ReadCraftAttributes(RandomAccessFile& gameFile, RecordOffset offset) {
  if (auto fits = CheckBlockFits(gameFile, offset); !fits) return fits.error();
  Bytes block(kBlockSize);
  auto got = gameFile.readAt(static_cast<std::uint64_t>(offset), block);
  if (!got) return got.error();
  // A read can still come back short after the size check; bytes that were not read must not be
  // decoded as values.
  if (*got < kBlockSize) return Error{ErrorKind::BlockPastEnd, gameFile.name(), "the craft's block ends early", {}};
  return HeldCraftFromRaw(DecodeBlock(block));
}

// Both sides must be in the same units, raw or display, or scaled fields differ for no reason.
std::vector<Field> DifferingFields(const CraftAttributes& a, const CraftAttributes& b) {
  std::vector<Field> fields;
  for (const FieldInfo& info : kFields)
    if (a.get(info.field) != b.get(info.field)) fields.push_back(info.field);
  return fields;
}

Status WriteField(RandomAccessFile& gameFile, RecordOffset offset, const FieldInfo& info, const CraftAttributes& raw) {
  const auto bits = static_cast<std::uint16_t>(raw.get(info.field));
  const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(bits & 0xFF),
                                             static_cast<std::uint8_t>(bits >> 8)};
  // Only the field's own width is written. A second byte for Hyperdrive at 17 would clear
  // ShieldEquipped at 18.
  return gameFile.writeAt(static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(info.offset),
                          ByteView(bytes).first(static_cast<std::size_t>(info.width)));
}

}  // namespace vellmora
