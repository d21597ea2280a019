#include "craft/Attributes.h"

#include <algorithm>
#include <cassert>

namespace vellmora {

const FieldInfo& fieldInfo(Field field) {
  const auto it = std::find_if(kFields.begin(), kFields.end(), [&](const FieldInfo& f) { return f.field == field; });
  assert(it != kFields.end());
  return *it;
}

std::optional<Field> fieldByName(std::string_view name) {
  for (const auto& info : kFields)
    if (info.name == name) return info.field;
  return std::nullopt;
}

std::string FieldNameList() {
  std::string names;
  for (const FieldInfo& info : kFields) names += (names.empty() ? "" : ", ") + std::string(info.name);
  return names;
}

namespace {

// Display = stored * numerator / denominator, truncated toward zero
// (C++ integer division truncates toward zero).
struct Ratio {
  int numerator;
  int denominator;
};

Ratio DisplayRatio(Scale scale) {
  switch (scale) {
    case Scale::Speed: return {4, 9};  // stored / 2.25
    case Scale::Hull: return {1, 105};
    case Scale::Shield: return {1, 50};
    case Scale::None: break;
  }
  return {1, 1};
}

// Ceiling division for non-negative operands.
int DivideUp(int a, int b) { return (a + b - 1) / b; }

}  // namespace

int ToDisplay(Scale scale, int stored) {
  const Ratio r = DisplayRatio(scale);
  return stored * r.numerator / r.denominator;
}

int ToStored(Scale scale, int display) {
  // The smallest magnitude m with m * num / den >= |display| reads back as
  // display; the sign is mirrored since truncation is symmetric about zero.
  const Ratio r = DisplayRatio(scale);
  const int magnitude = DivideUp((display < 0 ? -display : display) * r.denominator, r.numerator);
  return display < 0 ? -magnitude : magnitude;
}

int CraftAttributes::get(Field field) const {
  switch (field) {
    case Field::Hyperdrive: return Hyperdrive;
    case Field::ShieldEquipped: return ShieldEquipped;
    case Field::ShieldRating: return ShieldRating;
    case Field::HullRating: return HullRating;
    case Field::Power: return Power;
    case Field::SpeedRating: return SpeedRating;
    case Field::Acceleration: return Acceleration;
    case Field::Pitch: return Pitch;
    case Field::Roll: return Roll;
    case Field::Laser1: return Laser1;
    case Field::Laser2: return Laser2;
    case Field::MissileCapacity: return MissileCapacity;
    case Field::MissileMultiplier: return MissileMultiplier;
    case Field::Countermeasure: return Countermeasure;
  }
  assert(false);
  return 0;
}

void CraftAttributes::set(Field field, int value) {
  const auto low8 = static_cast<std::uint8_t>(value & 0xFF);
  const auto low16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
  switch (field) {
    case Field::Hyperdrive: Hyperdrive = low8; return;
    case Field::ShieldEquipped: ShieldEquipped = low8; return;
    case Field::ShieldRating: ShieldRating = low16; return;
    case Field::HullRating: HullRating = low16; return;
    case Field::Power: Power = low16; return;
    case Field::SpeedRating: SpeedRating = low16; return;
    case Field::Acceleration: Acceleration = low16; return;
    case Field::Pitch: Pitch = low8; return;
    case Field::Roll: Roll = low8; return;
    case Field::Laser1: Laser1 = low8; return;
    case Field::Laser2: Laser2 = low8; return;
    case Field::MissileCapacity: MissileCapacity = low8; return;
    case Field::MissileMultiplier: MissileMultiplier = low8; return;
    case Field::Countermeasure: Countermeasure = low8; return;
  }
  assert(false);
}

int CraftAttributes::totalMissiles() const { return int{MissileCapacity} * int{MissileMultiplier}; }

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
    const bool untouched = shown == ToDisplay(info.scale, storedBefore);
    raw.set(info.field, untouched ? storedBefore : ToStored(info.scale, shown));
  }
  return raw;
}

HeldCraft HoldRaw(const CraftAttributes& raw) { return HeldCraft{ToDisplayUnits(raw), raw}; }

CraftAttributes DecodeBlock(ByteView block) {
  assert(block.size() >= kBlockSize);
  CraftAttributes raw;
  for (const auto& info : kFields) {
    const auto at = static_cast<std::size_t>(info.offset);
    int value = block[at];
    if (info.width == 2) value = static_cast<std::int16_t>(static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8)));
    raw.set(info.field, value);
  }
  return raw;
}

void EncodeFields(const CraftAttributes& raw, std::span<std::uint8_t> block) {
  assert(block.size() >= kBlockSize);
  for (const auto& info : kFields) {
    const auto at = static_cast<std::size_t>(info.offset);
    const auto bits = static_cast<std::uint16_t>(raw.get(info.field));
    block[at] = static_cast<std::uint8_t>(bits & 0xFF);
    if (info.width == 2) block[at + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
}

namespace {

Status CheckBlockFits(RandomAccessFile& file, RecordOffset offset) {
  auto size = file.size();
  if (!size) return size.error();
  if (offset < 0 || static_cast<std::uint64_t>(offset) + kBlockSize > *size)
    return Error{ErrorKind::BlockPastEnd, file.name(),
                 "the craft's block at offset " + std::to_string(offset) + " runs past the end of the file", {}};
  return Success();
}

}  // namespace

Result<HeldCraft> ReadCraftAttributes(RandomAccessFile& gameFile, RecordOffset offset) {
  if (auto fits = CheckBlockFits(gameFile, offset); !fits) return fits.error();
  Bytes block(kBlockSize);
  auto got = gameFile.readAt(static_cast<std::uint64_t>(offset), block);
  if (!got) return got.error();
  if (*got < kBlockSize)
    return Error{ErrorKind::BlockPastEnd, gameFile.name(), "the craft's block ends early", {}};
  return HoldRaw(DecodeBlock(block));
}

std::vector<Field> DifferingFields(const CraftAttributes& a, const CraftAttributes& b) {
  std::vector<Field> fields;
  for (const FieldInfo& info : kFields)
    if (a.get(info.field) != b.get(info.field)) fields.push_back(info.field);
  return fields;
}

Status WriteField(RandomAccessFile& gameFile, RecordOffset offset, const FieldInfo& info, const CraftAttributes& raw) {
  const auto bits = static_cast<std::uint16_t>(raw.get(info.field));
  const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)};
  return gameFile.writeAt(static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(info.offset),
                          ByteView(bytes).first(static_cast<std::size_t>(info.width)));
}

Result<CraftAttributes> WriteCraftAttributes(RandomAccessFile& gameFile, RecordOffset offset,
                                             const HeldCraft& held) {
  if (auto fits = CheckBlockFits(gameFile, offset); !fits) return fits.error();
  const CraftAttributes raw = ToRawUnits(held);
  for (const auto& info : kFields)
    if (auto written = WriteField(gameFile, offset, info, raw); !written) return written.error();
  return raw;
}

}  // namespace vellmora
