#pragma once
// Mod files: craft values as a small JSON document that can be read, reviewed
// and applied to another copy of the game (docs/mod-files.md). Text in, text
// out; the commands that find the craft and write them live elsewhere.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Locator.h"
#include "os/Result.h"

namespace vellmora::mods {

inline constexpr std::string_view kModFormat = "vellmora-craft-mod";
// Raised for any change that readers of an older version cannot read.
inline constexpr int kModVersion = 1;

struct ModField {
  Field field;
  int raw;                    // the stored value, the one applied (from display where only that is given)
  std::optional<int> before;  // the stored value it replaces, where known
};

struct ModCraft {
  int position;
  std::string name;                    // UTF-8, as the catalogue shows it
  std::string key;                     // UTF-8; how the craft is found
  std::optional<RecordOffset> offset;  // where it stood in the exported file; only informative
  std::vector<ModField> fields;
};

// A member that tells people about the mod: title, author, description, or
// one of the x- members a mod's own tools may add.
struct ModNote {
  std::string name;
  std::string json;  // its value as compact JSON text
};

struct ModFile {
  std::string tool;  // the program and version that wrote it; empty when the file names none
  std::vector<ModCraft> craft;
  std::vector<ModNote> about;  // in the document's order
};

// The text of a note as people read it: a text value as it stands, anything else as JSON.
[[nodiscard]] std::string NoteText(const ModNote& note);

// `text` as the note `name` ("title", "author", "description") of `mod`; nothing for an empty text.
void AddTextNote(ModFile& mod, std::string_view name, const std::string& text);

// The document, with each field's display value beside its raw one.
[[nodiscard]] std::string FormatModFile(const ModFile& mod);

// Reads a document; anything it cannot take whole (not JSON, another format,
// a newer version, an unknown member or field, a value that does not fit its
// field, a display value that disagrees with its raw one, a craft or field
// twice) is a BadModFile Error naming `fileName` and the place: the line and
// column for JSON that does not parse, the member for the rest.
[[nodiscard]] Result<ModFile> ParseModFile(std::string_view text, const std::string& fileName);

}  // namespace vellmora::mods
