#pragma once
// Several craft written as one change: each through GameFile (backup, key
// check, sync, read-back), and if one fails, those already written put back
// to their bytes before, so the game file holds all of the change or none.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "craft/Attributes.h"
#include "craft/GameFile.h"

namespace vellmora::mods {

struct CraftWrite {
  std::string label;  // "craft 12 (Name)", for messages
  std::string key;    // the catalogue's bytes, checked at `offset` before each write
  RecordOffset offset;
  CraftAttributes before;  // raw, as read just now
  CraftAttributes after;   // raw, to store
};

struct CraftWritesDone {
  std::optional<std::filesystem::path> backupMade;
};

// Writes `writes` in order under `lock`, which the caller took before reading
// the values before, so no other editor writes in between. On a failure the
// failed craft and those written before it are written back to `before`,
// newest first (a field of the failed craft that another program changed
// keeps that change); the Error keeps the failure's file and reason and says what
// the game file holds now.
[[nodiscard]] Result<CraftWritesDone> WriteAllOrNothing(GameFile& game, const GameFileLock& lock,
                                                        std::span<const CraftWrite> writes);

}  // namespace vellmora::mods
