#pragma once
// The ship page's value rows, one per spin control: the caption beside it,
// its factor panel, its read-only box and arrows, what a screen reader hears
// of it, and its place in the Tab order. The design's irregular facts are
// data here, so no other list of the rows exists.

#include <QRect>
#include <QString>
#include <array>
#include <cstddef>
#include <string_view>

#include "editor/Captions.h"
#include "editor/ShipEditorView.h"

class QLineEdit;

namespace vellmora::ui {

class TMainFrm;
class BevelPanel;
class UpDown;

// Where a part of a row lies on the ship page.
enum class Column { Names, Multiplier, Values, Additional };

// The side of its box the spin control's arrows stand on.
enum class ArrowSide { Left, Right };

// A captioned panel of a row; a null name: the row has none.
struct RowPanel {
  const char* name;
  BevelPanel* TMainFrm::*member;
  Column column;
  QRect geometry;
  // A factor panel's caption null: the factor of the field's scale.
  const char* caption;
};

struct ValueRow {
  Field field;
  RowPanel caption;
  RowPanel factor;
  Column boxColumn;
  const char* boxName;
  QLineEdit* TMainFrm::*box;
  QRect boxGeometry;
  const char* spinName;
  UpDown* TMainFrm::*spin;
  ArrowSide arrows;
  const char* note;
  // Rows and the equipment boxes take the focus in rising rank.
  int tabRank;
};

// The equipment boxes' ranks among the rows': after the counter, before the
// shield's box, which the shield box enables.
inline constexpr std::array<int, 2> kEquipmentBoxTabRanks = {12, 13};

// The arrows are as tall as their box and this wide, on its side.
inline constexpr int kArrowsWidth = 15;

[[nodiscard]] constexpr QRect ArrowsGeometry(const ValueRow& row) {
  const QRect& box = row.boxGeometry;
  const int left = row.arrows == ArrowSide::Left ? box.left() - kArrowsWidth : box.left() + box.width();
  return {left, box.top(), kArrowsWidth, box.height()};
}

// Every spin control's row, in tag order: index = tag - 1.
[[nodiscard]] const std::array<ValueRow, ControlCount(EditedWith::SpinControl)>& ValueRows();

// The row of a spin control's tag; null for a tag no spin control has.
[[nodiscard]] const ValueRow* ValueRowOf(int tag);

// What the factor beside a field's box means.
[[nodiscard]] QString FactorDescription(Field field);

// What the row is called where the user sees it: its caption, else its spoken name.
[[nodiscard]] std::string_view RowTitle(const ValueRow& row);

}  // namespace vellmora::ui
