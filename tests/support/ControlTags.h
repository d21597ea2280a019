#pragma once
// The spin controls' tags by name, for tests that drive one control; the
// field table numbers them (the equipment boxes' tags are the program's own,
// in editor/ShipEditorView.h).

#include "craft/Attributes.h"
#include "editor/ShipEditorView.h"

namespace vellmora::test::tags {

inline constexpr int kTagMissileCapacity = FieldInfoOf(Field::MissileCapacity).tag;
inline constexpr int kTagSpeed = FieldInfoOf(Field::SpeedRating).tag;
inline constexpr int kTagAccel = FieldInfoOf(Field::Acceleration).tag;
inline constexpr int kTagHull = FieldInfoOf(Field::HullRating).tag;
inline constexpr int kTagPower = FieldInfoOf(Field::Power).tag;
inline constexpr int kTagRoll = FieldInfoOf(Field::Roll).tag;
inline constexpr int kTagLaser1 = FieldInfoOf(Field::Laser1).tag;
inline constexpr int kTagLaser2 = FieldInfoOf(Field::Laser2).tag;
inline constexpr int kTagShield = FieldInfoOf(Field::ShieldRating).tag;
// The first tag past the spin controls', which no control has.
inline constexpr int kTagPastTheLast = ControlCount(EditedWith::SpinControl) + 1;

}  // namespace vellmora::test::tags
