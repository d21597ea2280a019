#pragma once
// The craft attribute block: fourteen little-endian fields at fixed offsets
// from RecordOffset, and the conversion between the values stored in the file
// (raw units) and the values the user sees and edits (display units).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "craft/FileSystem.h"
#include "craft/Locator.h"

namespace vellmora {

enum class Field {
  Hyperdrive,
  ShieldEquipped,
  ShieldRating,
  HullRating,
  Power,
  SpeedRating,
  Acceleration,
  Pitch,
  Roll,
  Laser1,
  Laser2,
  MissileCapacity,
  MissileMultiplier,
  Countermeasure,
};

// Scaled fields show stored / factor: speed and acceleration 2.25, hull 105, shield 50.
enum class Scale { None, Speed, Hull, Shield };

struct FieldInfo {
  Field field;
  std::string_view name;  // the name scripts and JSON use
  int offset;             // from RecordOffset
  int width;              // 1 or 2 bytes
  bool isSigned;
  Scale scale;
};

// In block order, which is also the order fields are read and written.
inline constexpr std::array<FieldInfo, 14> kFields = {{
    {Field::Hyperdrive, "Hyperdrive", 17, 1, false, Scale::None},
    {Field::ShieldEquipped, "ShieldEquipped", 18, 1, false, Scale::None},
    {Field::ShieldRating, "ShieldRating", 19, 2, true, Scale::Shield},
    {Field::HullRating, "HullRating", 23, 2, true, Scale::Hull},
    {Field::Power, "Power", 26, 2, true, Scale::None},
    {Field::SpeedRating, "SpeedRating", 29, 2, true, Scale::Speed},
    {Field::Acceleration, "Acceleration", 31, 2, true, Scale::Speed},
    {Field::Pitch, "Pitch", 40, 1, false, Scale::None},
    {Field::Roll, "Roll", 42, 1, false, Scale::None},
    {Field::Laser1, "Laser1", 56, 1, false, Scale::None},
    {Field::Laser2, "Laser2", 57, 1, false, Scale::None},
    {Field::MissileCapacity, "MissileCapacity", 72, 1, false, Scale::None},
    {Field::MissileMultiplier, "MissileMultiplier", 74, 1, false, Scale::None},
    {Field::Countermeasure, "Countermeasure", 204, 1, false, Scale::None},
}};

// Bytes from RecordOffset to the end of the last field.
inline constexpr std::size_t kBlockSize = 205;

[[nodiscard]] const FieldInfo& fieldInfo(Field field);
[[nodiscard]] std::optional<Field> fieldByName(std::string_view name);
// "Hyperdrive, ShieldEquipped, ...": the field names in table order, for messages.
[[nodiscard]] std::string FieldNameList();

// stored -> display, truncating toward zero.
[[nodiscard]] int ToDisplay(Scale scale, int stored);
// display -> the stored value nearest zero that reads back as `display`.
[[nodiscard]] int ToStored(Scale scale, int display);

// The fourteen values of one craft, each in its stored width and signedness.
// The same shape holds raw units (as in the file) or display units (as shown).
struct CraftAttributes {
  std::uint8_t Hyperdrive = 0;
  std::uint8_t ShieldEquipped = 0;
  std::int16_t ShieldRating = 0;
  std::int16_t HullRating = 0;
  std::int16_t Power = 0;
  std::int16_t SpeedRating = 0;
  std::int16_t Acceleration = 0;
  std::uint8_t Pitch = 0;
  std::uint8_t Roll = 0;
  std::uint8_t Laser1 = 0;
  std::uint8_t Laser2 = 0;
  std::uint8_t MissileCapacity = 0;
  std::uint8_t MissileMultiplier = 0;
  std::uint8_t Countermeasure = 0;

  [[nodiscard]] int get(Field field) const;
  // Keeps the low 8 or 16 bits, as the field's width does.
  void set(Field field, int value);
  // MissileCapacity x MissileMultiplier, 0 to 65025; never stored.
  [[nodiscard]] int totalMissiles() const;

  bool operator==(const CraftAttributes&) const = default;
};

// The fields whose values differ between `a` and `b`, in table order.
[[nodiscard]] std::vector<Field> DifferingFields(const CraftAttributes& a, const CraftAttributes& b);

// A craft as the editor holds it: the display values being edited, and the raw
// values last read from (or written to) the file. The raw values let a scaled
// field the user left alone write back its own bytes instead of a re-derived,
// truncated value.
struct HeldCraft {
  CraftAttributes display;
  CraftAttributes raw;
};

[[nodiscard]] CraftAttributes ToDisplayUnits(const CraftAttributes& raw);
// The raw values to store: unscaled fields as held; a scaled field whose display
// value still equals the one read keeps its raw value, others are converted.
[[nodiscard]] CraftAttributes ToRawUnits(const HeldCraft& held);
[[nodiscard]] HeldCraft HoldRaw(const CraftAttributes& raw);

// Field values out of a block of kBlockSize bytes starting at RecordOffset.
[[nodiscard]] CraftAttributes DecodeBlock(ByteView block);
// Writes the fourteen fields into such a block, leaving every other byte alone.
void EncodeFields(const CraftAttributes& raw, std::span<std::uint8_t> block);

// Reads the block at `offset`; a block that runs past the end of the file is
// BlockPastEnd and nothing is held.
[[nodiscard]] Result<HeldCraft> ReadCraftAttributes(RandomAccessFile& gameFile, RecordOffset offset);
// Writes one field's bytes of `raw` into the block at `offset`.
[[nodiscard]] Status WriteField(RandomAccessFile& gameFile, RecordOffset offset, const FieldInfo& info,
                                const CraftAttributes& raw);
// Writes the fourteen fields (one write per field, nothing else) and returns
// the raw values written. No flush: GameFile adds backup, sync and checks.
[[nodiscard]] Result<CraftAttributes> WriteCraftAttributes(RandomAccessFile& gameFile,
                                                           RecordOffset offset,
                                                           const HeldCraft& held);

}  // namespace vellmora
