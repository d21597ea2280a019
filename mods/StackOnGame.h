#pragma once
// The stack of applied mods on a game: read as plain data for both programs
// to show, and changed one step at a time on the write path every change
// takes (the lock, the backup and its check, the other-craft check, all or
// nothing, stops deferred). Each step is recorded as pending, durably,
// before the first game byte and marked done after the last; a step found
// pending is finished or rolled back from the bytes before anything else.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "os/FileSystem.h"
#include "mods/CraftChanges.h"
#include "mods/ModFile.h"
#include "mods/ModStack.h"

namespace vellmora::mods {

// The game folder as the stack's steps meet it.
struct StackGame {
  GameRef game;
  FileSystem& fs;
  std::string tool;  // "vellmora-craft 0.3", written into the record
};

// What the stack is now.
struct StackView {
  std::optional<StackRecord> record;     // none: no record, no mods applied as a stack
  Ground ground;                         // every craft field found in the game file
  std::map<std::string, int> positions;  // each key's first catalogue position
  std::vector<std::string> notes;        // what a person should know (a step left pending)
  bool modsOff = false;                  // the recorded mods are off the game (ModsOff): reapply puts them back
};

// The own edits as both programs show them: while the mods are off, the
// recorded ones and the differences on fields no layer gives.
[[nodiscard]] std::vector<OwnEdit> OwnEditsOf(const StackView& view);

// Why a step other than reapply, restore, revert or remove is refused while
// the recorded mods are off (ValuesDiffer), naming the game file.
[[nodiscard]] Error ModsOffError(const StackGame& game);

// The layers of the record, none without one.
[[nodiscard]] std::vector<Layer> LayersOf(const StackView& view);

// Reads the record and the craft of the game and its backup; writes nothing.
// A record with no backup, or whose original is not the backup, is refused
// with the advice to move the record away. A pending step is shown as it
// would be settled.
[[nodiscard]] Result<StackView> ReadStack(StackGame game);

// Under `lock`: settles the record files, finishes or rolls back a pending
// step (its note in the view), then reads the stack as ReadStack does.
[[nodiscard]] Result<StackView> ReadStackForWriting(StackGame game, const GameFileLock& lock);

// A mod file as one layer-to-be; `sha256` of its bytes.
[[nodiscard]] StackFile StackFileOf(const ModFile& mod, const std::string& fileName, const std::string& sha256);

struct StepDone {
  std::vector<CraftChange> changes;  // each craft written (or, dry, to be written), with its fields
  std::optional<std::filesystem::path> backupMade;
  bool written = false;
  std::vector<OwnEdit> dropped = {};  // own edits the step takes away (or, dry, would)
};

// Writes `plan` as the step `step` (nothing on a dry run, no lock given):
// the layers become the plan's, the game fields its writes. A step that
// changes neither is not recorded.
[[nodiscard]] Result<StepDone> CarryStep(StackGame game, const std::optional<GameFileLock>& lock, const StackView& view,
                                         const StackPlan& plan, const std::string& step);

// The stack emptied as `restore` copies the backup back (the lock held),
// over a game file the backup holds all of (its craft changed, cut short or
// grown). One holding other bytes is refused (GameOverwritten), or with
// `keepStamp` first kept as z_vlm__.exe.<stamp>.replaced, which is returned.
[[nodiscard]] Result<std::optional<std::filesystem::path>> RestoreWithStack(
    StackGame game, const GameFileLock& lock, const std::optional<std::string>& keepStamp = std::nullopt);

// The time now as the record keeps it: 2026-12-26T00:34:31Z.
[[nodiscard]] std::string UtcNow();

}  // namespace vellmora::mods
