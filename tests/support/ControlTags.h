#pragma once
// The spin controls' tags by name, for tests that drive one control; the
// field table numbers them (the equipment boxes' tags are the program's own,
// in editor/ShipEditorView.h).

#include "craft/Attributes.h"
#include "editor/ShipEditorView.h"

namespace vellmora::test::tags {

inline constexpr int kTagMissileCapacity = fieldInfo(Field::MissileCapacity).tag;
inline constexpr int kTagSpeed = fieldInfo(Field::SpeedRating).tag;
inline constexpr int kTagAccel = fieldInfo(Field::Acceleration).tag;
inline constexpr int kTagHull = fieldInfo(Field::HullRating).tag;
inline constexpr int kTagPower = fieldInfo(Field::Power).tag;
inline constexpr int kTagRoll = fieldInfo(Field::Roll).tag;
inline constexpr int kTagLaser1 = fieldInfo(Field::Laser1).tag;
inline constexpr int kTagLaser2 = fieldInfo(Field::Laser2).tag;
inline constexpr int kTagShield = fieldInfo(Field::ShieldRating).tag;
// The first tag past the spin controls', which no control has.
inline constexpr int kTagPastTheLast = ControlCount(EditedWith::SpinControl) + 1;

}  // namespace vellmora::test::tags
