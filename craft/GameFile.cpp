#include "craft/GameFile.h"

#include <algorithm>
#include <cassert>
#include <thread>

#include "os/OsErrors.h"
#include "os/StopSignals.h"

namespace vellmora {

namespace fs = std::filesystem;

fs::path GameFilePath(const fs::path& gameFolder) { return gameFolder / kGameFileName; }

// The lock already held here is let go before the other one is taken over, otherwise nothing would
// unlock it. Assigning a guard to itself must skip this, as release() would drop the very lock
// being kept.
GameFileLock& GameFileLock::operator=(GameFileLock&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
    update_ = std::move(other.update_);
  }
  return *this;
}

GameFileLock::~GameFileLock() { release(); }

// Undoes the taking of the lock in reverse order: the update handle goes first, so it is never
// open without the lock. A moved-from guard has null pointers and passes through without effect,
// as does a second call.
void GameFileLock::release() {
  // Every write synced what it wrote: closing loses nothing.
  if (update_ && *update_) (void)(*update_)->close();
  // Empties the slot itself, not just this guard's pointer to it: GameFile shares the slot and
  // would otherwise keep the update handle.
  if (update_) update_->reset();
  update_.reset();
  if (file_) file_->unlock();
  file_.reset();
}

GameFile::GameFile(FileSystem& fs, fs::path path, std::unique_ptr<RandomAccessFile> file,
                   std::optional<Error> readOnlyReason)
    : fs_(&fs), path_(std::move(path)), file_(std::move(file)), readOnlyReason_(std::move(readOnlyReason)) {}

Result<GameFile> GameFile::open(FileSystem& fs, const fs::path& path) {
  auto reading = fs.open(path, OpenMode::Read);
  if (!reading) return reading.error();
  // Held open for update, the file could not be started as a program: the
  // open only tells whether writes will be possible.
  auto update = fs.open(path, OpenMode::Update);
  if (update) {
    (void)(*update)->close();  // nothing written through it
    return GameFile(fs, path, std::move(reading).value(), std::nullopt);
  }
  // The game running from the file now: reading works, and every write or
  // restore says to close the game.
  Error why = update.error();
  if (IsInUse(why.os))
    why = InUseFailure(why.file, why.os);
  else
    why.kind = ErrorKind::ReadOnly;
  return GameFile(fs, path, std::move(reading).value(), std::move(why));
}

Result<std::optional<RecordOffset>> GameFile::search(std::string_view key) {
  assert(file_);
  return SearchCraftRecord(*file_, key);
}

Result<std::vector<PlacedCraft>> GameFile::locateAll(const CraftCatalogue& catalogue) {
  assert(file_);
  return LocateAllCraft(*file_, catalogue);
}

Result<HeldCraft> GameFile::read(RecordOffset offset) {
  assert(file_);
  return ReadCraftAttributes(*file_, offset);
}

// Tries at least once, even with a lock wait of zero, and repeats only for Busy caused by another
// holder. If this object holds the lock itself, waiting could not help, so Busy returns at once.
// The deadline is tested after each try: with a wait of 50 ms and instant tries, they fall at
// about 0, 20, 40 and 60 ms, and the last one's answer is returned.
Result<GameFileLock> GameFile::lockForWriting() {
  const auto deadline = std::chrono::steady_clock::now() + lockWait_;
  for (;;) {
    auto lock = tryLockForWriting();
    if (lock || lock.error().kind != ErrorKind::Busy || file_->holdsLock() ||
        std::chrono::steady_clock::now() >= deadline)
      return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Result<GameFileLock> GameFile::tryLockForWriting() {
  assert(file_);
  if (readOnlyReason_) return *readOnlyReason_;
  // A second guard would end the lock the first one still counts on.
  assert(!file_->holdsLock());
  if (file_->holdsLock()) return Error{ErrorKind::Busy, file_->name(), "this editor already holds the write lock", {}};
  auto got = file_->tryLock();
  if (!got) return got.error();
  if (!*got)
    return Error{
        ErrorKind::Busy, file_->name(), "another editor is writing to this file; try again when it has finished", {}};
  GameFileLock lock(file_, update_);
  if (Status opened = openForUpdate(); !opened) return opened.error();
  return lock;
}

Result<bool> GameFile::anotherWriterHoldsLock() {
  assert(file_);
  if (file_->holdsLock()) return false;
  auto got = file_->tryLock();
  if (!got) return got.error();
  if (*got) file_->unlock();
  return !*got;
}

// An empty optional is a success: a guard further up already holds the lock and stays responsible
// for it. A filled one makes the caller the owner, and the lock ends with the caller's scope.
Result<std::optional<GameFileLock>> GameFile::lockUnlessHeld() {
  if (file_->holdsLock()) return std::optional<GameFileLock>();
  auto lock = lockForWriting();
  if (!lock) return lock.error();
  return std::optional<GameFileLock>(std::move(lock).value());
}

namespace {

Error ReplacedSinceOpened(const std::string& name) {
  return Error{ErrorKind::FileReplaced,
               name,
               "another program replaced the file since the editor opened it; start the editor again",
               {}};
}

}  // namespace

// The lock belongs to the file held in file_, but this open goes by path, which may lead to a
// different file by now. The identities are compared before the handle enters the slot, so
// updating() cannot reach a file that is not locked.
Status GameFile::openForUpdate() {
  auto update = fs_->open(path_, OpenMode::Update);
  if (!update) {
    const Error& refused = update.error();
    return IsInUse(refused.os) ? InUseFailure(refused.file, refused.os) : refused;
  }
  auto opened = (*update)->identity();
  if (!opened) return opened.error();
  auto held = file_->identity();
  if (!held) return held.error();
  if (!(*opened == *held)) return ReplacedSinceOpened(file_->name());
  *update_ = std::move(update).value();
  return Success();
}

// Valid only while a guard from tryLockForWriting is alive; the slot is empty before and after.
RandomAccessFile& GameFile::updating() {
  assert(*update_);
  return **update_;
}

void GameFile::step(WriteStep at) const {
  if (stepHook_) stepHook_(at);
}

Status GameFile::checkKeyAt(RecordOffset offset, std::string_view key) {
  std::vector<std::uint8_t> found(key.size());
  auto got = file_->readAt(static_cast<std::uint64_t>(offset), found);
  if (!got) return got.error();
  if (*got != key.size() || !std::equal(found.begin(), found.end(), key.begin(), key.end(),
                                        [](std::uint8_t b, char k) { return b == static_cast<std::uint8_t>(k); }))
    return Error{ErrorKind::KeyMoved,
                 file_->name(),
                 "the craft's key is no longer at offset " + std::to_string(offset) +
                     " (the file was changed by another program); pick the craft again",
                 {}};
  return Success();
}

Status GameFile::checkStillTheFile(std::uint64_t sizeBefore, bool afterWrite) {
  auto same = IsStillAt(*fs_, *file_, path_);
  if (!same) return same.error();
  if (!*same)
    return afterWrite ? Error{ErrorKind::WriteFailed,
                              file_->name(),
                              "another program replaced the file during the write: the new values went into "
                              "the file that had this name, and the file now at this name does not hold them",
                              {}}
                      : ReplacedSinceOpened(file_->name());
  auto size = file_->size();
  if (!size) return size.error();
  if (*size >= sizeBefore) return Success();
  const std::string cut =
      "another program cut the file short (to " + ByteCount(*size) + ", from " + ByteCount(sizeBefore) + ")";
  return afterWrite ? Error{ErrorKind::WriteFailed,
                            file_->name(),
                            cut + " during the write: the file now holds only its first " + ByteCount(*size),
                            {}}
                    : Error{ErrorKind::FileCutShort, file_->name(), cut + "; pick the craft again", {}};
}

// Suppose a field was read as 10 and a failed write stored 12. A retry with the same plan finds 12
// and goes on, but 13 is refused as another program's change. Field and value must both match an
// entry for the same offset.
bool GameFile::acceptedAsRead(const Plan& plan, Field field, int now) const {
  if (now == plan.asRead.get(field)) return true;
  // Only the bytes this program itself stored in the failed attempt.
  if (!failedAttempt_ || failedAttempt_->offset != plan.offset) return false;
  return std::find(failedAttempt_->stored.begin(), failedAttempt_->stored.end(), std::pair(field, now)) !=
         failedAttempt_->stored.end();
}

Status GameFile::checkUnchanged(const Plan& plan) {
  if (auto still = checkStillTheFile(plan.size, false); !still) return still;
  auto current = ReadCraftAttributes(*file_, plan.offset);
  if (!current) return current.error();
  if (auto keyHere = checkKeyAt(plan.offset, plan.key); !keyHere) return keyHere;
  for (Field field : plan.changed)
    if (!acceptedAsRead(plan, field, current->raw.get(field)))
      return Error{
          ErrorKind::FieldChanged,
          file_->name(),
          "the craft's " + std::string(FieldInfoOf(field).name) +
              " in the file changed since it was read (another program changed the file); pick the craft again",
          {}};
  return Success();
}
Status GameFile::writeFields(const Plan& plan) {
  // A retry at the same place keeps what the earlier attempt stored.
  if (!failedAttempt_ || failedAttempt_->offset != plan.offset) failedAttempt_ = Attempt{plan.offset, {}};
  for (Field field : plan.changed) {
    if (Status written = WriteField(updating(), plan.offset, FieldInfoOf(field), plan.raw); !written) {
      // What this attempt stored must reach the file now, not at some later
      // access, over bytes another program may have written meanwhile.
      (void)updating().sync();
      return written;
    }
    failedAttempt_->stored.emplace_back(field, plan.raw.get(field));
  }
  return updating().sync();
}

Status GameFile::verifyWritten(const Plan& plan) {
  auto back = ReadCraftAttributes(updating(), plan.offset);
  if (!back) return back.error();
  for (Field field : plan.changed)
    if (back->raw.get(field) != plan.raw.get(field))
      return Error{ErrorKind::VerifyFailed,
                   file_->name(),
                   "the bytes read back differ from those written (" + std::string(FieldInfoOf(field).name) + ")",
                   {}};
  return Success();
}

// The raw values as read serve as the baseline, and the held values converted back to raw units
// are the target; only fields where the two differ are written.
Result<WriteReport> GameFile::write(RecordOffset offset, std::string_view key, const HeldCraft& held) {
  return writeRaw(offset, key, held.raw, ToRawUnits(held));
}

Result<WriteReport> GameFile::writeRaw(RecordOffset offset, std::string_view key, const CraftAttributes& asRead,
                                       const CraftAttributes& raw) {
  assert(file_);
  if (readOnlyReason_) return *readOnlyReason_;
  CheckProgram(catalogue_.has_value(), "a game file written before setCatalogue gave the catalogue to check against");
  auto lock = lockUnlessHeld();
  if (!lock) return lock.error();
  // A field left alone is not written: another program may have changed it.
  Plan plan{offset, key, asRead, raw, DifferingFields(raw, asRead), 0};
  // Taken under the lock, this size is the baseline for the checks before and after the write, and
  // the amount makeBackup is told to copy.
  auto size = file_->size();
  if (!size) return size.error();
  plan.size = *size;
  return writeLocked(plan);
}

void GameFile::setCatalogue(CraftCatalogue catalogue) {
  // An earlier finding that the backup matches rested on the former catalogue, so it is dropped
  // with it.
  catalogue_ = std::move(catalogue);
  holdShownBackup(nullptr);
}

Status GameFile::checkTouchesNoOtherCraft(RecordOffset offset, std::string_view key, std::span<const Field> fields) {
  assert(file_);
  if (!catalogue_) return Success();
  return CheckTouchesNoOtherCraft(*file_, *catalogue_, offset, key, fields);
}

Result<WriteReport> GameFile::writeLocked(Plan& plan) {
  // Everything that can be checked comes before the backup and the first byte.
  if (Status same = checkUnchanged(plan); !same) return same.error();
  if (Status apart = checkTouchesNoOtherCraft(plan.offset, plan.key, plan.changed); !apart) return apart.error();
  removeStaleTemporaries();
  auto missing = needsBackup();
  // Two questions in one value: `!missing` means the check itself failed, `*missing` that a backup
  // has to be made.
  if (!missing) return missing.error();
  step(WriteStep::Checked);
  WriteReport report{plan.raw, std::nullopt};
  if (*missing) {
    // A stop waits here only to end the copy cleanly.
    const DeferStops copying;
    if (Status made = makeBackup(plan.size); !made) return made.error();
    report.backupMade = BackupPath(path_);
  }
  step(WriteStep::BeforeFieldWrite);
  // Making the backup takes time in which another program may have acted, so the same checks run
  // again right before writing.
  if (Status same = checkUnchanged(plan); !same) return same.error();
  // With no differing field the write still succeeds, after all checks and with a backup made if
  // there was none.
  if (plan.changed.empty()) return report;
  // From the first byte on, the fields are all written and checked, or said as they are.
  const DeferStops writing;
  try {
    // An error returned here leaves the stored fields in place and failedAttempt_ set for a retry;
    // only an exception leads to putting them back.
    if (Status stored = storeFields(plan); !stored) return stored.error();
  } catch (const std::exception& failure) {
    return afterUnexpectedFailure(plan, failure);
  }
  // Left set, it would let a later write at this offset accept values stored by this one as if
  // they had just been read.
  failedAttempt_.reset();
  return report;
}

Status GameFile::storeFields(const Plan& plan) {
  if (Status written = writeFields(plan); !written) {
    Error failed = written.error();
    failed.reason += "; " + whatTheFileHolds(plan);
    return failed;
  }
  step(WriteStep::Synced);
  // Comes before the read-back because that goes through the open handle, and would succeed even
  // if the name now leads to another file.
  if (Status still = checkStillTheFile(plan.size, true); !still) return still;
  if (Status checked = verifyWritten(plan); !checked) {
    Error failed = checked.error();
    failed.reason += "; " + whatTheFileHolds(plan);
    return failed;
  }
  return Success();
}

// Field by field: the new value, the one read, or neither.
std::string GameFile::whatTheFileHolds(const Plan& plan) {
  auto now = ReadCraftAttributes(updating(), plan.offset);
  if (!now) return "what the file holds now could not be read back (" + now.error().reason + ")";
  std::string text;
  for (Field field : plan.changed) {
    const int value = now->raw.get(field);
    const char* which = value == plan.raw.get(field)      ? "the new value"
                        : value == plan.asRead.get(field) ? "as before"
                                                          : "neither the new value nor the one read";
    text += (text.empty() ? "" : ", ") + std::string(FieldInfoOf(field).name) + " " + std::to_string(value) + " (" +
            which + ")";
  }
  return "the file now holds " + text;
}

// Something no user can act on failed after the first byte (out of memory,
// say): the fields this write stored go back to their values before.
Error GameFile::afterUnexpectedFailure(const Plan& plan, const std::exception& failure) {
  Status putBack = Success();
  auto now = ReadCraftAttributes(updating(), plan.offset);
  if (!now) putBack = now.error();
  for (Field field : plan.changed) {
    if (!putBack) break;
    if (now->raw.get(field) == plan.raw.get(field))
      putBack = WriteField(updating(), plan.offset, FieldInfoOf(field), plan.asRead);
  }
  if (putBack) putBack = updating().sync();
  if (putBack) failedAttempt_.reset();
  const std::string holds = putBack ? "the fields written were put back: the file holds its values from before"
                                    : "putting them back failed too; " + whatTheFileHolds(plan);
  return Error{ErrorKind::WriteFailed,
               file_->name(),
               std::string("the write failed unexpectedly (") + failure.what() + "); " + holds,
               {}};
}

// May be called again: with file_ gone it simply succeeds. The handle is dropped even when closing
// reports an error, and searching, reading or writing afterwards breaks their asserted
// precondition.
Status GameFile::close() {
  holdShownBackup(nullptr);
  if (!file_) return Success();
  Status closed = file_->close();
  file_.reset();
  return closed;
}

}  // namespace vellmora
