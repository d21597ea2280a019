#pragma once
// The stack record z_vlm__.exe.mods.json as text: the layers applied and the
// step in progress, sealed with the SHA-256 of its own content so a record
// changed by hand or by another program is refused rather than trusted
// (docs/mod-files.md, docs/mod-stack.schema.json).

#include <optional>
#include <optional>
#include <string>
#include <string_view>

#include "craft/Catalogue.h"
#include "os/Result.h"
#include "mods/ModStack.h"

namespace vellmora::mods {

inline constexpr std::string_view kStackFormat = "vellmora-mod-stack";
// Raised for any change that readers of an older version cannot read.
// Version 1 (no layer ids, disabled layers, own edits or profiles) is read
// and written as this one from the first write on.
inline constexpr int kStackVersion = 2;
// Layer ids are never reused; far more than any stack applies.
inline constexpr int kMostLayerIds = 1'000'000'000;
// A profile name is plain text of at most this many bytes: no path, no control character.
inline constexpr std::size_t kLongestProfileName = 64;
// Far more than 63 craft of every field in a few hundred layers take.
inline constexpr std::size_t kLargestRecord = std::size_t{16} << 20U;

// What makes `name` no profile name ("is empty", "holds a control character"), none when it is one.
[[nodiscard]] std::optional<std::string> ProfileNameProblem(std::string_view name);

// The document, written by `tool`.
[[nodiscard]] std::string FormatStackRecord(const StackRecord& record, const std::string& tool);

// Reads a record; anything it cannot trust whole (cut short, not JSON,
// another format, a newer version, a member it does not know or one
// missing, a value that does not fit its field, a seal that does not match,
// a craft whose key is not the catalogue's at its position) is a BadStackRecord
// Error naming `fileName`, saying what is wrong and to move the record away.
[[nodiscard]] Result<StackRecord> ParseStackRecord(std::string_view text, const std::string& fileName,
                                                   const CraftCatalogue& catalogue);

// Where `text` is a whole, sealed record followed by other text (output an
// earlier version let the shell append to it), the record's length.
[[nodiscard]] std::optional<std::size_t> SealedRecordLength(std::string_view text, const CraftCatalogue& catalogue);

// How the refusal of such a record ends; each program words the way to cut it
// back its own way (tools/cli/ToolWords.cpp).
inline constexpr std::string_view kCutBack = "cut it back to the record, and the stack is as it was";

}  // namespace vellmora::mods
