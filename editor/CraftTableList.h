#pragma once
// The table of every craft as the window shows it: a row per craft found, a
// cell per field with its value, its mark and where the value comes from,
// each text as shown; and what the user did with it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "craft/Attributes.h"

namespace vellmora {

struct CraftTableCell {
  int display;         // the value shown, in display units
  std::string text;    // as the window's boxes show it
  bool changed;        // differs from the original
  std::string mark;    // what a screen reader hears beside the value: "changed, original 25", or ""
  std::string origin;  // "the original", "layer 2, Fighter Rebalance", "your own edit"
  std::string tip;     // where the value comes from, and the original's value where it differs
};

struct CraftTableRow {
  int position;
  std::string name;  // UTF-8
  std::string key;
  std::vector<CraftTableCell> cells;  // one per field, in the order of kFields
};

struct CraftTableList {
  std::string title;    // names the game file
  std::string summary;  // how many craft, how many left out, how many differ
  std::vector<CraftTableRow> rows;
  std::optional<std::string> unchangeable;  // why no cell can be edited now
};

// A value typed into a cell, held until written or discarded.
struct CraftTableEdit {
  std::size_t row;  // in the list's rows
  Field field;
  int display;
  bool operator==(const CraftTableEdit&) const = default;
};

// How the table was left: closed (Esc, the close button), Write, or Enter on
// a row (to show that craft in the window); with the edits it holds.
struct CraftTableAnswer {
  enum class Kind { Close, Write, ShowCraft };
  Kind kind = Kind::Close;
  std::vector<CraftTableEdit> edits;
  std::size_t row = 0;  // for Kind::ShowCraft
};

}  // namespace vellmora
