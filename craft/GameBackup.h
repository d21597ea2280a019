#pragma once
// The game file's backup "z_vlm__.exe.bak": its name and its temporaries,
// what counts as a backup at that name, and whether it is a copy of the game
// file. GameFile makes, holds and restores from it.

#include <filesystem>
#include <memory>

#include "craft/Catalogue.h"
#include "os/FileSystem.h"

namespace vellmora {

inline constexpr std::string_view kBackupSuffix = ".bak";

[[nodiscard]] std::filesystem::path BackupPath(const std::filesystem::path& gameFile);
// Whether `name` looks like a temporary copy a backup is made in
// (z_vlm__.exe.bak.*.tmp): a name no other file may take.
[[nodiscard]] bool IsBackupTemporary(const std::filesystem::path& gameFile, const std::filesystem::path& name);
// Whether `name` is exactly one this program gives a temporary:
// z_vlm__.exe.bak.<16 lower-case hex digits>.tmp, or the older z_vlm__.exe.bak.tmp.
[[nodiscard]] bool IsTemporaryThisProgramMakes(const std::filesystem::path& gameFile,
                                               const std::filesystem::path& name);
// Whether `name` (its last part only) is the game file's, the backup's, a
// temporary's or the mod stack's (StackNames.h): names no other file may take
// in the game folder.
[[nodiscard]] bool IsGameFileOwnName(const std::filesystem::path& gameFile, const std::filesystem::path& name);

// Opens what stands at the game file's backup name, if it counts as the
// backup: a readable regular file, not the game file itself under another
// name, not empty. NoBackup when nothing is there; BackupUnreadable when this
// user may not read it; BadBackup, naming the entry and what to do, for
// anything else.
[[nodiscard]] Result<std::unique_ptr<RandomAccessFile>> OpenBackupForReading(FileSystem& fs,
                                                                             const std::filesystem::path& gamePath,
                                                                             RandomAccessFile& game);

// Where a forced restore keeps the game file: ReplacedGamePath of `stamp`,
// with -2, -3 ... where that is taken.
[[nodiscard]] std::filesystem::path FreeReplacedPath(FileSystem& fs, const std::filesystem::path& gameFile,
                                                     const std::string& stamp);

// How a refusal to restore over other bytes ends; each program words the way
// to restore anyway its own way (tools/cli/ToolMessages.cpp).
inline constexpr std::string_view kRestoreAnyway =
    "To put the original back all the same, restore it anyway: the game file as it is now is kept beside it first";

// Whether the two files may differ in size: a restore puts the original's
// size back, a write needs the two the same.
enum class SizeRule { Same, MayDiffer };

// Whether `backup` is a copy of this game file: for every craft of the
// catalogue found in both, its key at the same offset, every craft of the
// game file within the backup when it is the shorter, and every byte both
// hold the same outside the fields of these craft. BadBackup naming
// the backup, the first offset that differs, the likely cause and what to do
// otherwise: only such a backup, shown to be no copy, is to be moved away.
// Agreeing at another size is GameResized under SizeRule::Same.
[[nodiscard]] Status CheckAgreesOutsideCraftFields(RandomAccessFile& game, RandomAccessFile& backup,
                                                   const CraftCatalogue& catalogue, SizeRule sizes = SizeRule::Same);

}  // namespace vellmora
