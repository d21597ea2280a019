#pragma once
// What the tool prints about craft: aligned text for people, JSON for scripts.
// Names and keys arrive as the catalogue's 8-bit bytes and leave as UTF-8,
// with control characters escaped in the text (JSON escapes its own).

#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "craft/Locator.h"

namespace vellmora::cli {

struct ListedEntry {
  int position;
  const CatalogueEntry& entry;
  bool nonCraft;
  std::optional<RecordOffset> offset;  // empty: not found (or never searched)
};

struct ShownCraft {
  int position;
  const CatalogueEntry& entry;
  RecordOffset offset;
  HeldCraft held;
};

// One craft whose fields differ from the backup.
struct CraftChange {
  ShownCraft before;
  HeldCraft after;
  std::vector<Field> fields;  // those whose raw values (and so bytes) differ
};

void PrintList(std::span<const ListedEntry> entries, bool asJson, std::ostream& out);
void PrintCraft(const ShownCraft& craft, bool asJson, std::ostream& out);
void PrintDiff(std::span<const CraftChange> changes, bool asJson, std::ostream& out);

}  // namespace vellmora::cli
