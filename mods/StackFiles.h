#pragma once
// The stack record on disk beside the game file: read within a bound, and
// written durably (a temporary written whole and synced, then renamed over
// the record in one step, then the folder synced), so at every moment, and
// after a crash or power cut at any file call, the name leads to the old
// record or the new one, whole.

#include <filesystem>
#include <optional>
#include <string>

#include "craft/Catalogue.h"
#include "os/FileSystem.h"
#include "mods/ModStack.h"

namespace vellmora::mods {

// The record beside `gamePath`, none when there is none.
[[nodiscard]] Result<std::optional<StackRecord>> ReadStackRecord(FileSystem& fs, const std::filesystem::path& gamePath,
                                                                 const CraftCatalogue& catalogue);

// Under the game file's lock, before the record is read for a write: a run
// of an earlier build, stopped after removing the old record and before
// naming the new one, left the new one whole in the temporary, which takes
// the record's name; any other temporary is a stopped run's and is removed.
[[nodiscard]] Status SettleStackFiles(FileSystem& fs, const std::filesystem::path& gamePath,
                                      const CraftCatalogue& catalogue);

// Whether the record is a whole one that other text follows (see SealedRecordLength).
[[nodiscard]] bool HasTextAfterRecord(FileSystem& fs, const std::filesystem::path& gamePath,
                                      const CraftCatalogue& catalogue);

// Under the game file's lock: a record that other text was appended to (see
// SealedRecordLength) cut back to the record, in one step as any record
// write; BadStackRecord where the record is not such a one.
[[nodiscard]] Status CutRecordBack(FileSystem& fs, const std::filesystem::path& gamePath,
                                   const CraftCatalogue& catalogue);

// Replaces the record with `text`, durably, under the game file's lock. A
// failure says what failed; the caller says what the game file holds.
[[nodiscard]] Status WriteStackText(FileSystem& fs, const std::filesystem::path& gamePath, const std::string& text);

}  // namespace vellmora::mods
