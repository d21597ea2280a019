/*
 * Finds where the catalogue's craft lie in a game file and refuses a write that would spill into
 * another craft. CheckTouchesNoOtherCraft locates the craft afresh through LocateAllCraft, then
 * tests the fields to be written against the blocks of the other craft. Nothing is kept between
 * calls, and the game file is only read.
 */
#include "craft/CraftPlacement.h"

#include <algorithm>

#include "os/AnsiText.h"

namespace vellmora {

std::string CraftLabel(const CraftCatalogue& catalogue, int position) {
  return "craft " + std::to_string(position) + " (" + AnsiToUtf8(catalogue.name(position)) + ")";
}

Result<std::vector<PlacedCraft>> LocateAllCraft(RandomAccessFile& game, const CraftCatalogue& catalogue) {
  // The window and the longest tail a key starting at its last byte reads.
  Bytes window(static_cast<std::size_t>(SearchWindowEnd - SearchWindowStart) + kKeyWidth - 1);
  auto got = game.readAt(SearchWindowStart, window);
  if (!got) return got.error();
  // A file that ends inside the window gives fewer bytes; without this cut, keys would also be
  // searched for in the zero fill behind them.
  window.resize(*got);
  std::vector<PlacedCraft> placed;
  for (int position = 0; position < kCatalogueEntries; ++position) {
    if (catalogue.isNonCraft(position)) continue;
    if (const auto found = ScanWindow(window, catalogue.key(position)))
      placed.push_back({position, SearchWindowStart + static_cast<RecordOffset>(*found)});
  }
  return placed;
}

namespace {

// Both ranges are half-open. A field of offset 10 and width 2 in a block at 100 runs from 110 up
// to but not including 112, so it touches a block at 111 but not one at 112.
[[nodiscard]] bool Touches(RecordOffset offset, const FieldInfo& field, RecordOffset block) {
  const auto begin = static_cast<std::int64_t>(offset) + field.offset;
  const auto end = begin + field.width;
  return begin < static_cast<std::int64_t>(block) + static_cast<std::int64_t>(kBlockSize) && block < end;
}

}  // namespace

Status CheckTouchesNoOtherCraft(RandomAccessFile& game, const CraftCatalogue& catalogue, RecordOffset offset,
                                std::string_view key, std::span<const Field> fields) {
  if (fields.empty()) return Success();
  auto placed = LocateAllCraft(game, catalogue);
  if (!placed) return placed.error();
  // Serves only the wording of the error. Offset and key must both match; otherwise the writer is
  // named by its offset alone.
  const auto own = std::find_if(placed->begin(), placed->end(), [&](const PlacedCraft& craft) {
    return craft.offset == offset && catalogue.key(craft.position) == key;
  });
  const std::string writer =
      own != placed->end() ? CraftLabel(catalogue, own->position) : "the craft at offset " + std::to_string(offset);
  for (const PlacedCraft& other : *placed) {
    // Positions found at the same offset share one block, and positions of
    // the same key are this craft: they are one craft here.
    if (other.offset == offset || catalogue.key(other.position) == key) continue;
    // The first overlap ends the check, so the error names one field and one other craft even
    // where several collide.
    for (const Field field : fields) {
      const FieldInfo& info = FieldInfoOf(field);
      if (!Touches(offset, info, other.offset)) continue;
      return Error{ErrorKind::CraftsOverlap,
                   game.name(),
                   writer + ", found at offset " + std::to_string(offset) + ", would write its " +
                       std::string(info.name) + " at offset " + std::to_string(offset + info.offset) +
                       ", inside the key or block of " + CraftLabel(catalogue, other.position) + ", found at offset " +
                       std::to_string(other.offset) +
                       " (a key that occurs twice in the search window); nothing written",
                   {}};
    }
  }
  return Success();
}

}  // namespace vellmora
