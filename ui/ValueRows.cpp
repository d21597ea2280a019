/*
 * Holds the ship page's rows as a compile-time table and answers lookups on it. Caption and Factor
 * shorten the entries, and the static assertions then hold the table against the field data, so a
 * row out of tag order, a missing row or a shared focus rank stops the build. At run time nothing
 * here changes: ValueRows and ValueRowOf hand out the table itself, while FactorDescription and
 * RowTitle derive their texts from the field or the row.
 */
#include "ui/ValueRows.h"

#include <utility>

#include "ui/Main.h"

namespace vellmora::ui {

namespace {

using Form = TMainFrm;  // the window whose members the rows name
// The null name alone marks the panel as absent; the column is only there to fill the member and
// means nothing.
constexpr RowPanel kNoPanel{nullptr, nullptr, Column::Names, {}, nullptr};

// A caption panel, with the window's caption for the field.
constexpr RowPanel Caption(const char* name, BevelPanel* Form::*member, Column column, QRect geometry, Field field) {
  // The assertions below do not compare the field given here with the row's own, so change both
  // together when copying a row.
  return {name, member, column, geometry, CaptionOf(field)};
}
// A factor panel in the multiplier column; a null caption takes the field's factor.
constexpr RowPanel Factor(const char* name, BevelPanel* Form::*member, int top, const char* text = nullptr) {
  // Only the top varies, as these panels share one left edge and size. The shield's factor panel
  // lies in another column with its own geometry, so its row spells it out.
  return {name, member, Column::Multiplier, {5, top, 90, 20}, text};
}

// The design's rows. The missile multiplier shares the capacity's caption;
// its box takes the focus before the capacity's, Laser 2's before Laser 1's;
// the capacity's arrows stand on its left, by the column's edge.
constexpr std::array<ValueRow, ControlCount(EditedWith::SpinControl)> kRows = {{
    {Field::MissileCapacity,
     Caption("Panel4", &Form::Panel4, Column::Names, {5, 5, 120, 20}, Field::MissileCapacity),
     kNoPanel,
     Column::Multiplier,
     "PnlMissCap",
     &Form::PnlMissCap,
     {15, 5, 25, 21},
     "UDMiss1",
     &Form::UDMiss1,
     ArrowSide::Left,
     "Times the missile multiplier gives the total missiles.",
     2},
    {Field::MissileMultiplier,
     kNoPanel,
     kNoPanel,
     Column::Multiplier,
     "PnlMissMult",
     &Form::PnlMissMult,
     {60, 5, 25, 21},
     "UDMiss2",
     &Form::UDMiss2,
     ArrowSide::Right,
     "Times the missile capacity gives the total missiles.",
     1},
    {Field::SpeedRating,
     Caption("Panel5", &Form::Panel5, Column::Names, {5, 25, 120, 20}, Field::SpeedRating),
     Factor("Panel15", &Form::Panel15, 25),
     Column::Values,
     "PnlSpeedRate",
     &Form::PnlSpeedRate,
     {5, 24, 80, 20},
     "UDSpeed",
     &Form::UDSpeed,
     ArrowSide::Right,
     "",
     3},
    {Field::Acceleration,
     Caption("Panel20", &Form::Panel20, Column::Names, {5, 45, 120, 20}, Field::Acceleration),
     Factor("Panel16", &Form::Panel16, 45),
     Column::Values,
     "PnlAccelerate",
     &Form::PnlAccelerate,
     {5, 45, 80, 20},
     "UDAccel",
     &Form::UDAccel,
     ArrowSide::Right,
     "",
     4},
    {Field::HullRating,
     Caption("Panel6", &Form::Panel6, Column::Names, {5, 65, 120, 20}, Field::HullRating),
     Factor("Panel17", &Form::Panel17, 65),
     Column::Values,
     "PnlHullRate",
     &Form::PnlHullRate,
     {5, 65, 80, 20},
     "UDHull",
     &Form::UDHull,
     ArrowSide::Right,
     "",
     5},
    {Field::Power,
     Caption("Panel7", &Form::Panel7, Column::Names, {5, 85, 120, 20}, Field::Power),
     Factor("Panel18", &Form::Panel18, 85, "No Idea(Raw)"),
     Column::Values,
     "PnlPower",
     &Form::PnlPower,
     {5, 85, 80, 20},
     "UDPower",
     &Form::UDPower,
     ArrowSide::Right,
     "Captioned \"No idea what this is\". ",
     6},
    {Field::Pitch,
     Caption("Panel8", &Form::Panel8, Column::Names, {95, 105, 30, 20}, Field::Pitch),
     Factor("Panel19", &Form::Panel19, 105, "No Idea(Raw)"),
     Column::Values,
     "PnlPitch",
     &Form::PnlPitch,
     {5, 105, 80, 20},
     "UDPitch",
     &Form::UDPitch,
     ArrowSide::Right,
     "Maneuverability. ",
     7},
    {Field::Roll,
     Caption("Panel9", &Form::Panel9, Column::Names, {95, 125, 30, 20}, Field::Roll),
     Factor("Panel23", &Form::Panel23, 125, "No Idea(Raw)"),
     Column::Values,
     "PnlRoll",
     &Form::PnlRoll,
     {5, 125, 80, 20},
     "UDRoll",
     &Form::UDRoll,
     ArrowSide::Right,
     "Maneuverability. ",
     8},
    {Field::Laser1,
     Caption("Panel22", &Form::Panel22, Column::Names, {5, 145, 120, 20}, Field::Laser1),
     Factor("Panel27", &Form::Panel27, 145, "None"),
     Column::Values,
     "PnlLaser1",
     &Form::PnlLaser1,
     {5, 145, 80, 20},
     "UDLaser1",
     &Form::UDLaser1,
     ArrowSide::Right,
     "",
     10},
    {Field::Laser2,
     Caption("Panel24", &Form::Panel24, Column::Names, {5, 165, 120, 20}, Field::Laser2),
     Factor("Panel26", &Form::Panel26, 165, "None"),
     Column::Values,
     "PnlLaser2",
     &Form::PnlLaser2,
     {5, 165, 80, 20},
     "UDLaser2",
     &Form::UDLaser2,
     ArrowSide::Right,
     "",
     9},
    {Field::Countermeasure,
     Caption("Panel28", &Form::Panel28, Column::Names, {5, 260, 120, 20}, Field::Countermeasure),
     Factor("Panel29", &Form::Panel29, 260, "None"),
     Column::Values,
     "PnlCounter",
     &Form::PnlCounter,
     {5, 260, 80, 21},
     "UDCounter",
     &Form::UDCounter,
     ArrowSide::Right,
     "",
     11},
    {Field::ShieldRating,
     Caption("Panel10", &Form::Panel10, Column::Additional, {5, 35, 120, 20}, Field::ShieldRating),
     {"PnlShldMult", &Form::PnlShldMult, Column::Additional, {142, 35, 90, 20}, nullptr},
     Column::Additional,
     "PnlShield",
     &Form::PnlShield,
     {245, 35, 80, 21},
     "UDShield",
     &Form::UDShield,
     ArrowSide::Right,
     "",
     14},
}};

// Row i holds the spin control of tag i + 1; a scaled field's factor panel
// shows its factor, any other's says so in words; ranks are all different.
constexpr bool RowsAreWhole() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    const ValueRow& row = kRows[i];
    const FieldInfo& info = FieldInfoOf(row.field);
    // Ties position to tag, which ValueRowOf relies on: kRows[0] must be tag 1 and kRows[11] tag
    // 12. A row put in the middle moves all later ones by one, so their fields' tags must move
    // too.
    if (info.editedWith != EditedWith::SpinControl || info.tag != static_cast<int>(i) + 1) return false;
    // An entry left out of the initializer is filled with nulls, so it cannot pass as a row.
    if (row.box == nullptr || row.spin == nullptr || row.boxName == nullptr || row.spinName == nullptr) return false;
    // The caption must be null exactly when the field has a scale. Speed rating gives no text, so
    // it needs a scale; Power gives "No Idea(Raw)", so its scale must be None. The missile rows
    // have no factor panel and skip this test.
    if (row.factor.name != nullptr && (row.factor.caption == nullptr) != (info.scale != Scale::None)) return false;
    // Ranks 12 and 13 belong to the equipment boxes, hence the step from 11 at the countermeasure
    // to 14 at the shield.
    for (const int box : kEquipmentBoxTabRanks)
      if (row.tabRank == box) return false;
    // Looking only at earlier rows compares each pair once. Ranks need not rise with the tag:
    // Laser 1 has 10 and Laser 2 has 9.
    for (std::size_t j = 0; j < i; ++j)
      if (kRows[j].tabRank == row.tabRank) return false;
  }
  return true;
}
static_assert(RowsAreWhole(), "one row per spin control in tag order, factors as their scales say, ranks unique");

// A spin control's field without its row fails to build here, the field
// named by the compiler ("HasItsRow<vellmora::Field::Armour>() evaluates to
// false", "In instantiation of RowOf<vellmora::Field::Armour>").
template <Field field>
constexpr bool HasItsRow() {
  // Fields edited in another way need no row and pass.
  if (FieldInfoOf(field).editedWith != EditedWith::SpinControl) return true;
  for (const ValueRow& row : kRows)
    if (row.field == field) return true;
  return false;
}
template <Field field>
struct RowOf {
  static_assert(HasItsRow<field>(), "this spin control's field has no row in kRows");
  // Reading this member instantiates RowOf for the field, which is what sets off the assertion
  // above.
  static constexpr bool kPresent = true;
};
// Starts from the fields, where RowsAreWhole starts from the rows. Each index is cast to a Field,
// so the fields must be numbered from 0 to kFieldCount - 1 without gaps.
template <std::size_t... index>
constexpr bool EverySpinControlHasItsRow(std::index_sequence<index...>) {
  return (RowOf<static_cast<Field>(index)>::kPresent && ...);
}
static_assert(EverySpinControlHasItsRow(std::make_index_sequence<kFieldCount>()));

}  // namespace

// The table is constant and lasts as long as the program, so references and row pointers into it
// may be kept.
const std::array<ValueRow, ControlCount(EditedWith::SpinControl)>& ValueRows() { return kRows; }

const ValueRow* ValueRowOf(int tag) {
  // The range is tested before the cast, since tag 0 would otherwise wrap to a huge index. Tag 1
  // gives kRows[0], tag 12 gives kRows[11], and 0 or 13 gives null.
  return tag >= 1 && tag <= static_cast<int>(kRows.size()) ? &kRows[static_cast<std::size_t>(tag - 1)] : nullptr;
}

QString FactorDescription(Field field) {
  const std::string_view factor = ScaleInfoOf(FieldInfoOf(field).scale).factor;
  if (factor.empty()) return QStringLiteral("No factor: the game file holds this value as shown.");
  // One arg call fills both places: a factor of "10" would read "Factor 10: the game file holds
  // this value times 10." The length is passed along because a string_view need not end in a null
  // character.
  return QStringLiteral("Factor %1: the game file holds this value times %1.")
      .arg(QString::fromLatin1(factor.data(), static_cast<qsizetype>(factor.size())));
}

std::string_view RowTitle(const ValueRow& row) {
  // The missile multiplier has no caption panel, so it goes by its spoken name. A named caption
  // panel must have a caption text, as a string_view cannot be made from a null pointer.
  return row.caption.name != nullptr ? row.caption.caption : SpokenNameOf(row.field);
}

}  // namespace vellmora::ui
