#pragma once
// What the window calls each field and craft: one table, shared by the
// window's controls and by every text the editor builds for the player, so a
// question names a field as the page beside it does.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"

namespace vellmora {

struct FieldCaptionInfo {
  Field field;
  const char* caption;     // beside its control; null where a row shares another's (the missile multiplier)
  const char* spokenName;  // what a screen reader hears
  const char* inText;      // how texts name it, where the caption alone would not say which field it is
};

// In the order of Field.
inline constexpr std::array<FieldCaptionInfo, kFieldCount> kFieldCaptions = {{
    {Field::Hyperdrive, "Equipped with Hyperdrive", "Equipped with Hyperdrive", nullptr},
    {Field::ShieldEquipped, "Equipped with shield system", "Equipped with shield system", nullptr},
    {Field::ShieldRating, "Shield Rating", "Shield rating", nullptr},
    {Field::HullRating, "Hull Rating", "Hull rating", nullptr},
    {Field::Power, "No idea what this is", "Power", "No idea what this is (Power)"},
    {Field::SpeedRating, "Speed Rating", "Speed rating", nullptr},
    {Field::Acceleration, "Acceleration", "Acceleration", nullptr},
    {Field::Pitch, "Pitch", "Pitch", nullptr},
    {Field::Roll, "Roll", "Roll", nullptr},
    {Field::Laser1, "Laser 1 (Primary)", "Laser 1 (primary)", nullptr},
    {Field::Laser2, "Laser 2 (Secondary)", "Laser 2 (secondary)", nullptr},
    {Field::MissileCapacity, "Missile Capacity", "Missile capacity", nullptr},
    {Field::MissileMultiplier, nullptr, "Missile multiplier", "Missile Multiplier"},
    {Field::Countermeasure, "Countermeasure", "Countermeasure", nullptr},
}};

[[nodiscard]] constexpr const FieldCaptionInfo& CaptionInfo(Field field) {
  return kFieldCaptions[static_cast<std::size_t>(field)];
}
[[nodiscard]] constexpr const char* CaptionOf(Field field) { return CaptionInfo(field).caption; }
[[nodiscard]] constexpr const char* SpokenNameOf(Field field) { return CaptionInfo(field).spokenName; }

// "Hull Rating", "No idea what this is (Power)": a field as texts name it.
[[nodiscard]] constexpr std::string_view FieldInText(Field field) {
  const FieldCaptionInfo& info = CaptionInfo(field);
  return info.inText != nullptr ? info.inText : info.caption;
}

// A craft as the selector names it; "craft 12" where its name is blank.
[[nodiscard]] std::string CraftInText(const CraftCatalogue& catalogue, int position);

// "Sparrowhawk, Hull Rating".
[[nodiscard]] std::string FieldOfCraft(const CraftCatalogue& catalogue, int position, Field field);

namespace detail {
constexpr bool CaptionsInFieldOrder() {
  for (std::size_t i = 0; i < kFieldCaptions.size(); ++i) {
    const FieldCaptionInfo& info = kFieldCaptions[i];
    if (info.field != kFields[i].field || info.spokenName == nullptr) return false;
    if (info.caption == nullptr && info.inText == nullptr) return false;
  }
  return true;
}
static_assert(CaptionsInFieldOrder(), "one caption row per field, in Field order, each named in texts");

// A field without its caption row fails to build here, the field named by
// the compiler ("HasItsCaption<vellmora::Field::Armour>() evaluates to false").
template <Field field>
constexpr bool HasItsCaption() {
  const FieldCaptionInfo& info = kFieldCaptions[static_cast<std::size_t>(field)];
  return info.field == field && info.spokenName != nullptr;
}
template <Field field>
struct CaptionRowOf {
  static_assert(HasItsCaption<field>(), "this field has no row in kFieldCaptions");
  static constexpr bool kPresent = true;
};
template <std::size_t... index>
constexpr bool EveryFieldHasItsCaption(std::index_sequence<index...>) {
  return (CaptionRowOf<static_cast<Field>(index)>::kPresent && ...);
}
static_assert(EveryFieldHasItsCaption(std::make_index_sequence<kFieldCount>()));
}  // namespace detail

}  // namespace vellmora
