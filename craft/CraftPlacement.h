#pragma once
// Where the catalogue's craft stand in one game file, all found with one read
// of the search window, and the rule that a write to one craft's block leaves
// every other craft's key and block as they are: a key that also occurs
// earlier in the window can place one craft's fields over another craft.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "craft/Locator.h"

namespace vellmora {

struct PlacedCraft {
  int position;
  RecordOffset offset;
};

// "craft 12 (Name)", for messages.
[[nodiscard]] std::string CraftLabel(const CraftCatalogue& catalogue, int position);

// Every craft of the catalogue whose key the locator finds, in catalogue order.
[[nodiscard]] Result<std::vector<PlacedCraft>> LocateAllCraft(RandomAccessFile& game, const CraftCatalogue& catalogue);

// Whether writing `fields` into the block at `offset`, found by `key`, would
// touch the key or block of another craft as found in `game`: CraftsOverlap
// naming both craft if so.
[[nodiscard]] Status CheckTouchesNoOtherCraft(RandomAccessFile& game, const CraftCatalogue& catalogue,
                                              RecordOffset offset, std::string_view key, std::span<const Field> fields);

}  // namespace vellmora
