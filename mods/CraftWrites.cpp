#include "mods/CraftWrites.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "os/StopSignals.h"

namespace vellmora::mods {

namespace {

[[nodiscard]] std::string Labels(std::span<const CraftWrite> writes) {
  std::string text;
  for (const CraftWrite& write : writes) text += (text.empty() ? "" : ", ") + write.label;
  return text;
}

// The craft whose write failed: each field holding the value the attempt
// stored goes back to its value before; any other value is another
// program's, left as it is.
[[nodiscard]] bool PutBackFailed(GameFile& game, const CraftWrite& write) {
  Result<HeldCraft> now = game.read(write.offset);
  if (!now) return false;
  CraftAttributes target = now->raw;
  for (const FieldInfo& info : kFields) {
    if (now->raw.get(info.field) == write.after.get(info.field)) target.set(info.field, write.before.get(info.field));
  }
  return target == now->raw || game.writeRaw(write.offset, write.key, now->raw, target).ok();
}

// Puts back `writes` (the last one the write that failed), newest first, and
// says what the game file holds afterwards.
[[nodiscard]] std::string PutBack(GameFile& game, std::span<const CraftWrite> writes) {
  std::vector<CraftWrite> notPutBack;
  for (auto write = writes.rbegin(); write != writes.rend(); ++write) {
    const bool putBack = write == writes.rbegin()
                             ? PutBackFailed(game, *write)
                             : game.writeRaw(write->offset, write->key, write->after, write->before).ok();
    if (!putBack) notPutBack.push_back(*write);
  }
  if (notPutBack.empty()) return "the game file holds its values from before (nothing changed)";
  return "putting back failed too: " + Labels(notPutBack) +
         " may not hold their values from before; the backup holds the original ('vellmora-craft revert' "
         "puts craft back)";
}

}  // namespace

Result<CraftWritesDone> WriteAllOrNothing(GameFile& game, [[maybe_unused]] const GameFileLock& lock,
                                          std::span<const CraftWrite> writes) {
  // A stop waits until the whole change is written or put back.
  const DeferStops writing;
  CraftWritesDone done;
  std::size_t i = 0;
  try {
    for (; i < writes.size(); ++i) {
      const CraftWrite& write = writes[i];
      Result<WriteReport> written = game.writeRaw(write.offset, write.key, write.before, write.after);
      if (written) {
        if (written->backupMade) done.backupMade = written->backupMade;
        continue;
      }
      Error error = written.error();
      error.reason += " (writing " + write.label + "); " + PutBack(game, writes.first(i + 1));
      return error;
    }
  } catch (const std::exception& failure) {
    // Out of memory between two craft, say: those written go back too.
    const std::size_t reached = std::min(i + 1, writes.size());
    return Error{ErrorKind::WriteFailed,
                 DisplayPath(game.path()),
                 std::string("the change failed unexpectedly (") + failure.what() + ", writing " +
                     writes[reached - 1].label + "); " + PutBack(game, writes.first(reached)),
                 {}};
  }
  return done;
}

}  // namespace vellmora::mods
