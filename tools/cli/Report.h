#pragma once
// What the tool prints about craft: aligned text for people, JSON for scripts.
// Names and keys arrive as the catalogue's 8-bit bytes and leave as UTF-8,
// with control and invisible characters escaped in the text and in JSON
// (os/AnsiText.h); a mod file's text has its backslashes doubled too. Each
// JSON document opens with its format's name and version
// (docs/json-output.md), raised for any change a script could trip on.

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "craft/Locator.h"
#include "mods/CraftChanges.h"
#include "mods/ModFile.h"

namespace vellmora::cli {

struct ListedEntry {
  int position;
  const CatalogueEntry& entry;
  bool nonCraft;
  std::optional<RecordOffset> offset;  // empty: not found (or never searched)
};

using mods::CraftChange;
using mods::ModNote;
using mods::ShownCraft;

inline constexpr int kJsonOutputVersion = 1;

// Counts characters, not bytes, so decoded names line up.
[[nodiscard]] std::size_t Characters(std::string_view utf8);
// `text` with spaces after it up to `width` characters.
[[nodiscard]] std::string Padded(std::string text, std::size_t width);

void PrintList(std::span<const ListedEntry> entries, bool asJson, std::ostream& out);
void PrintCraft(const ShownCraft& craft, bool asJson, std::ostream& out);
void PrintDiff(std::span<const CraftChange> changes, bool asJson, std::ostream& out);

// What apply or revert did or, on a dry run, would do: every craft named,
// those already as wanted with no fields, and the mod file's notes.
struct OutcomeReport {
  std::string_view format;  // "vellmora-craft-apply", "vellmora-craft-revert"
  bool dryRun;
  bool fromModFile;  // apply: whether it reversed, and the mod file's notes, are reported
  bool reverse;
  std::span<const ModNote> about;
  std::span<const CraftChange> changes;
};
void PrintOutcomeJson(const OutcomeReport& report, std::ostream& out);
// The mod file's notes as text, one line each; nothing when it has none.
void PrintNotes(std::span<const ModNote> about, std::ostream& out);

}  // namespace vellmora::cli
