#pragma once
// The craft attribute block: little-endian fields at fixed offsets from
// RecordOffset, one row of kFields each, and the conversion between the values stored in the file
// (raw units) and the values the user sees and edits (display units).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "craft/Catalogue.h"
#include "craft/Locator.h"
#include "os/FileSystem.h"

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

// Display = stored * numerator / denominator, truncated toward zero; `factor`
// is the window's caption for it.
struct ScaleInfo {
  Scale scale;
  int numerator;
  int denominator;
  std::string_view factor;
};

inline constexpr std::array<ScaleInfo, 4> kScales = {{
    {Scale::None, 1, 1, ""},
    {Scale::Speed, 4, 9, "2.25"},
    {Scale::Hull, 1, 105, "105"},
    {Scale::Shield, 1, 50, "50"},
}};

[[nodiscard]] constexpr const ScaleInfo& ScaleInfoOf(Scale scale) { return kScales[static_cast<std::size_t>(scale)]; }

// Whole values from min to max, both included.
struct ValueRange {
  long long min;
  long long max;
};

// The window edits a flag with an equipment check box, any other field with a
// spin control; spin and box tags are counted separately, from 1. A field
// the window does not show has tag 0: it is read and written back byte for
// byte as it stands, and the tool and mod files carry it as any other.
enum class EditedWith { SpinControl, CheckBox, NotShown };

struct FieldInfo {
  Field field;
  std::string_view name;  // the name scripts and JSON use
  int offset;             // from RecordOffset
  int width;              // 1 or 2 bytes
  bool isSigned;
  Scale scale;
  ValueRange editable;  // display values a user may set, as the window's controls allow
  EditedWith editedWith;
  int tag;  // the control's tag in the window; 0 for NotShown
};

// In block order, which is also the order fields are read and written, and
// the order of Field.
inline constexpr auto kFields = std::to_array<FieldInfo>({
    {Field::Hyperdrive, "Hyperdrive", 17, 1, false, Scale::None, {0, 1}, EditedWith::CheckBox, 2},
    {Field::ShieldEquipped, "ShieldEquipped", 18, 1, false, Scale::None, {0, 1}, EditedWith::CheckBox, 1},
    {Field::ShieldRating, "ShieldRating", 19, 2, true, Scale::Shield, {0, 255}, EditedWith::SpinControl, 12},
    {Field::HullRating, "HullRating", 23, 2, true, Scale::Hull, {0, 255}, EditedWith::SpinControl, 5},
    {Field::Power, "Power", 26, 2, true, Scale::None, {0, 32767}, EditedWith::SpinControl, 6},
    {Field::SpeedRating, "SpeedRating", 29, 2, true, Scale::Speed, {0, 255}, EditedWith::SpinControl, 3},
    {Field::Acceleration, "Acceleration", 31, 2, true, Scale::Speed, {0, 255}, EditedWith::SpinControl, 4},
    {Field::Pitch, "Pitch", 40, 1, false, Scale::None, {0, 255}, EditedWith::SpinControl, 7},
    {Field::Roll, "Roll", 42, 1, false, Scale::None, {0, 255}, EditedWith::SpinControl, 8},
    {Field::Laser1, "Laser1", 56, 1, false, Scale::None, {0, 255}, EditedWith::SpinControl, 9},
    {Field::Laser2, "Laser2", 57, 1, false, Scale::None, {0, 255}, EditedWith::SpinControl, 10},
    {Field::MissileCapacity, "MissileCapacity", 72, 1, false, Scale::None, {0, 255}, EditedWith::SpinControl, 1},
    {Field::MissileMultiplier, "MissileMultiplier", 74, 1, false, Scale::None, {0, 255}, EditedWith::SpinControl, 2},
    {Field::Countermeasure, "Countermeasure", 204, 1, false, Scale::None, {0, 255}, EditedWith::SpinControl, 11},
});
inline constexpr std::size_t kFieldCount = kFields.size();

// Texts that set names in a column (the tool's help) leave at least one
// space after the longest name.
inline constexpr std::size_t kFieldNameColumn = 20;

[[nodiscard]] constexpr const FieldInfo& FieldInfoOf(Field field) { return kFields[static_cast<std::size_t>(field)]; }

// Bytes from RecordOffset to the end of the last field.
inline constexpr std::size_t kBlockSize =
    static_cast<std::size_t>(kFields.back().offset) + static_cast<std::size_t>(kFields.back().width);

// The values a field's bytes can hold.
[[nodiscard]] constexpr ValueRange StoredRange(const FieldInfo& info) {
  const long long values = 1LL << (8 * info.width);
  return info.isSigned ? ValueRange{-values / 2, values / 2 - 1} : ValueRange{0, values - 1};
}

[[nodiscard]] std::optional<Field> FieldByName(std::string_view name);
// "Hyperdrive, ShieldEquipped, ...": the field names in table order, for messages.
[[nodiscard]] std::string FieldNameList();

// stored -> display, truncating toward zero.
[[nodiscard]] constexpr int ToDisplay(Scale scale, int stored) {
  const ScaleInfo& ratio = ScaleInfoOf(scale);
  return stored * ratio.numerator / ratio.denominator;
}

// display -> the stored value nearest zero that reads back as `display`.
[[nodiscard]] constexpr int ToStored(Scale scale, int display) {
  // The smallest magnitude m with m * num / den >= |display| reads back as
  // display; the sign is mirrored since truncation is symmetric about zero.
  const ScaleInfo& ratio = ScaleInfoOf(scale);
  const int wanted = (display < 0 ? -display : display) * ratio.denominator;
  const int magnitude = (wanted + ratio.numerator - 1) / ratio.numerator;
  return display < 0 ? -magnitude : magnitude;
}

// The checks below take the table as an argument, so that tests can show
// each refusing a made-up row.
namespace detail {

[[nodiscard]] constexpr bool ScalesInOrder() {
  for (std::size_t i = 0; i < kScales.size(); ++i)
    if (kScales[i].scale != static_cast<Scale>(i)) return false;
  return true;
}

[[nodiscard]] constexpr bool FieldsInOrder(std::span<const FieldInfo> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& info = fields[i];
    if (info.field != static_cast<Field>(i) || (info.width != 1 && info.width != 2)) return false;
    if (i > 0 && fields[i - 1].offset + fields[i - 1].width > info.offset) return false;
  }
  return true;
}

// Whatever a user may set must be storable, scaled, in the field's bytes.
[[nodiscard]] constexpr bool EditableValuesFit(std::span<const FieldInfo> fields) {
  for (const FieldInfo& info : fields) {
    const ValueRange stored = StoredRange(info);
    const auto lowest = ToStored(info.scale, static_cast<int>(info.editable.min));
    const auto highest = ToStored(info.scale, static_cast<int>(info.editable.max));
    if (info.editable.min > info.editable.max || lowest < stored.min || highest > stored.max) return false;
    if (info.editedWith == EditedWith::CheckBox && (info.editable.min != 0 || info.editable.max != 1)) return false;
  }
  return true;
}

// Each kind of control numbers its fields 1, 2, 3... once each; a field not
// shown has tag 0.
[[nodiscard]] constexpr bool TagsCountFromOne(std::span<const FieldInfo> fields) {
  for (const FieldInfo& info : fields)
    if (info.editedWith == EditedWith::NotShown && info.tag != 0) return false;
  for (const EditedWith kind : {EditedWith::SpinControl, EditedWith::CheckBox}) {
    int count = 0;
    for (const FieldInfo& info : fields) count += info.editedWith == kind ? 1 : 0;
    for (const FieldInfo& info : fields)
      if (info.editedWith == kind && (info.tag < 1 || info.tag > count)) return false;
    for (int tag = 1; tag <= count; ++tag) {
      int holders = 0;
      for (const FieldInfo& info : fields) holders += info.editedWith == kind && info.tag == tag ? 1 : 0;
      if (holders != 1) return false;
    }
  }
  return true;
}

// The craft's key stands at RecordOffset, as long as the catalogue allows;
// a field over it would be written over the key that finds the craft.
[[nodiscard]] constexpr bool FieldsLiePastTheKey(std::span<const FieldInfo> fields) {
  for (const FieldInfo& info : fields)
    if (info.offset < static_cast<int>(kKeyWidth)) return false;
  return true;
}

[[nodiscard]] constexpr bool NamesFitTheColumn(std::span<const FieldInfo> fields) {
  for (const FieldInfo& info : fields)
    if (info.name.empty() || info.name.size() >= kFieldNameColumn) return false;
  return true;
}

}  // namespace detail

static_assert(detail::ScalesInOrder(), "kScales follows the Scale enum");
static_assert(detail::FieldsInOrder(kFields), "kFields follows the Field enum, each row 1 or 2 bytes, in block order");
static_assert(detail::EditableValuesFit(kFields), "every value a user may set fits its field's bytes");
static_assert(detail::TagsCountFromOne(kFields),
              "each kind of control's tags count from 1 without gaps or repeats; a field not shown has tag 0");
static_assert(detail::FieldsLiePastTheKey(kFields), "every field lies past the craft's key (kKeyWidth bytes)");
static_assert(detail::NamesFitTheColumn(kFields), "every field name is shorter than kFieldNameColumn");
static_assert(kBlockSize == 205, "a craft's block runs 205 bytes from its offset, Countermeasure last");

// The values of one craft, one per row of kFields, indexed by Field, each
// kept as its field's bytes read back: 0 to 255 for one byte, -32768 to
// 32767 for two.
// The same shape holds raw units (as in the file) or display units (as shown).
class CraftAttributes {
 public:
  [[nodiscard]] int get(Field field) const { return values_[static_cast<std::size_t>(field)]; }
  // Keeps the low 8 or 16 bits, as the field's width does.
  void set(Field field, int value);
  // MissileCapacity x MissileMultiplier, 0 to 65025; never stored.
  [[nodiscard]] int totalMissiles() const;

  bool operator==(const CraftAttributes&) const = default;

 private:
  std::array<int, kFieldCount> values_{};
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
[[nodiscard]] HeldCraft HeldCraftFromRaw(const CraftAttributes& raw);

// Field values out of a block of kBlockSize bytes starting at RecordOffset.
[[nodiscard]] CraftAttributes DecodeBlock(ByteView block);
// Writes every field into such a block, leaving every other byte alone.
void EncodeFields(const CraftAttributes& raw, std::span<std::uint8_t> block);

// Reads the block at `offset`; a block that runs past the end of the file is
// BlockPastEnd and nothing is held.
[[nodiscard]] Result<HeldCraft> ReadCraftAttributes(RandomAccessFile& gameFile, RecordOffset offset);
// BlockPastEnd unless the whole block at `offset` lies inside the file.
[[nodiscard]] Status CheckBlockFits(RandomAccessFile& file, RecordOffset offset);
// Writes one field's bytes of `raw` into the block at `offset`.
[[nodiscard]] Status WriteField(RandomAccessFile& gameFile, RecordOffset offset, const FieldInfo& info,
                                const CraftAttributes& raw);

}  // namespace vellmora
