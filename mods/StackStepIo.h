#pragma once
// The pieces the stack's steps share (StackOnGame.cpp, StackReapply.cpp):
// reading the craft fields, writing changes and the record, and the backup
// the record's original must stand for.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "mods/CraftWrites.h"
#include "mods/StackOnGame.h"

namespace vellmora::mods {

[[nodiscard]] std::filesystem::path RecordPath(const StackGame& game);

// Every craft field found in the game file into `view` (ground and
// positions), with `backup`'s value as the original, or the game's own when
// there is no backup yet (nothing was written).
[[nodiscard]] Status ReadGround(StackGame game, RandomAccessFile* backup, StackView& view);

// The craft of `writes`, each as a change to the `to` values (`keep` says
// which writes count), from what the game file holds now.
[[nodiscard]] Result<std::vector<CraftChange>> ChangesFor(StackGame game, std::span<const StepWrite> writes,
                                                          const std::function<bool(const StepWrite&, int)>& keep);
// Writes `changes` all or nothing, after the other-craft check.
[[nodiscard]] Result<CraftWritesDone> WriteChanges(StackGame game, const GameFileLock& lock,
                                                   std::span<const CraftChange> changes);
[[nodiscard]] Status WriteRecord(const StackGame& game, const StackRecord& record);
// What a record write that failed leaves, said after its error.
inline constexpr std::string_view kGameUntouched = "; nothing written to the game file";
inline constexpr std::string_view kGameHoldsTheStep =
    "; the game file holds the whole change, and the next command that writes marks it done";
[[nodiscard]] Error Leaving(Error error, std::string_view outcome);

// The true backup; `none` says there is none yet (NoBackup).
[[nodiscard]] Result<std::unique_ptr<RandomAccessFile>> OpenBackupIfAny(StackGame game, bool& none);
// A record with no layers whose original is the backup.
[[nodiscard]] Result<StackRecord> NewRecord(StackGame game);
// The backup must exist before a record names its original: made, where
// there is none, by a write of one craft of `view` that changes no byte.
[[nodiscard]] Result<std::optional<std::filesystem::path>> EnsureBackup(StackGame game, const StackView& view);

}  // namespace vellmora::mods
