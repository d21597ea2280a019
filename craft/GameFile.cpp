#include "craft/GameFile.h"

#include <algorithm>
#include <cassert>
#include <cwctype>
#include <random>
#include <thread>

#include "craft/OsErrors.h"
#include "craft/StopSignals.h"

namespace vellmora {

namespace fs = std::filesystem;

fs::path GameFilePath(const fs::path& gameFolder) { return gameFolder / kGameFileName; }

fs::path BackupPath(const fs::path& gameFile) {
  fs::path backup = gameFile;
  backup += kBackupSuffix;
  return backup;
}

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";

// "z_vlm__.exe.bak." as the temporaries' names begin.
fs::path::string_type TemporaryPrefix(const fs::path& gameFile) {
  return BackupPath(gameFile).filename().native() + fs::path(".").native();
}

}  // namespace

bool IsBackupTemporary(const fs::path& gameFile, const fs::path& name) {
  const auto text = name.filename().native();
  const auto prefix = TemporaryPrefix(gameFile);
  const auto suffix = fs::path(kTemporarySuffix).native();
  // Earlier versions used one fixed name, z_vlm__.exe.bak.tmp.
  const auto fixed = BackupPath(gameFile).filename().native() + suffix;
  return text == fixed ||
         (text.size() >= prefix.size() + suffix.size() && text.starts_with(prefix) && text.ends_with(suffix));
}

bool IsGameFileOwnName(const fs::path& gameFile, const fs::path& name) {
  auto folded = [](fs::path::string_type text) {
#ifdef _WIN32
    // Windows names differ in case only as the same file.
    for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
#endif
    return text;
  };
  const auto text = folded(name.filename().native());
  return text == folded(gameFile.filename().native()) || text == folded(BackupPath(gameFile).filename().native()) ||
         IsBackupTemporary(fs::path(folded(gameFile.native())), fs::path(text));
}

namespace {

// A name no other run picks: z_vlm__.exe.bak.<64 random bits>.tmp.
fs::path UniqueTemporary(const fs::path& gameFile) {
  static std::mt19937_64 random{(std::uint64_t{std::random_device{}()} << 32) ^
                                static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  constexpr const char* kHex = "0123456789abcdef";
  std::string tag;
  for (std::uint64_t bits = random(); tag.size() < 16; bits >>= 4) tag += kHex[bits & 0xF];
  fs::path temporary = BackupPath(gameFile);
  temporary += "." + tag + std::string(kTemporarySuffix);
  return temporary;
}

Error NotABackup(const std::string& name, const std::string& why) {
  return Error{ErrorKind::BadBackup, name,
               "is not a usable backup of the game file: " + why +
                   ". Move it out of the game folder; the next write then makes a true backup",
               {}};
}

std::string ByteCount(std::uint64_t count) { return std::to_string(count) + " bytes"; }

}  // namespace

Result<std::unique_ptr<RandomAccessFile>> OpenBackupForReading(FileSystem& fs, const fs::path& gamePath,
                                                               RandomAccessFile& game) {
  const fs::path path = BackupPath(gamePath);
  const std::string name = DisplayPath(path);
  if (!fs.exists(path)) return Error{ErrorKind::NoBackup, name, "there is no backup yet (the first write makes it)", {}};
  // What a link leads to can change under it, or be some other game's copy.
  if (fs.isLink(path)) return NotABackup(name, "it is a symbolic link, not a file of its own");
  auto opened = fs.open(path, OpenMode::Read);
  if (!opened) return NotABackup(name, opened.error().reason);
  RandomAccessFile& backup = **opened;
  auto backupIdentity = backup.identity();
  if (!backupIdentity) return backupIdentity.error();
  auto gameIdentity = game.identity();
  if (!gameIdentity) return gameIdentity.error();
  if (*backupIdentity == *gameIdentity)
    return NotABackup(name, "it is the game file itself under a second name (a link), not a copy");
  auto backupSize = backup.size();
  if (!backupSize) return backupSize.error();
  auto gameSize = game.size();
  if (!gameSize) return gameSize.error();
  if (*backupSize != *gameSize)
    return NotABackup(name, "it holds " + ByteCount(*backupSize) + ", the game file " + ByteCount(*gameSize));
  return opened;
}

Status CheckBackupIsThisGame(RandomAccessFile& game, RandomAccessFile& backup, const CraftCatalogue& catalogue) {
  const auto notThisGame = [&](const std::string& why) {
    return Error{ErrorKind::BadBackup, backup.name(),
                 why + "; it is not a copy of this game file: the game was updated or replaced since the backup "
                       "was made. Nothing written: rename the old backup away, and the next write makes a new backup",
                 {}};
  };
  auto gameSize = game.size();
  if (!gameSize) return gameSize.error();
  auto backupSize = backup.size();
  if (!backupSize) return backupSize.error();
  if (*gameSize != *backupSize) return notThisGame("holds " + ByteCount(*backupSize) + ", the game file " + ByteCount(*gameSize));
  auto inGame = LocateAllCraft(game, catalogue);
  if (!inGame) return inGame.error();
  auto inBackup = LocateAllCraft(backup, catalogue);
  if (!inBackup) return inBackup.error();
  std::vector<ByteRange> fields;
  for (const PlacedCraft& craft : *inGame) {
    const auto there = std::find_if(inBackup->begin(), inBackup->end(),
                                    [&](const PlacedCraft& other) { return other.position == craft.position; });
    if (there == inBackup->end()) continue;
    const auto at = static_cast<std::uint64_t>(craft.offset);
    if (there->offset != craft.offset)
      return notThisGame("holds the key of craft " + std::to_string(craft.position) + " at offset " +
                         std::to_string(there->offset) + ", the game file at " + std::to_string(at));
    for (const FieldInfo& info : kFields) {
      const std::uint64_t begin = at + static_cast<std::uint64_t>(info.offset);
      fields.push_back({begin, begin + static_cast<std::uint64_t>(info.width)});
    }
  }
  auto differs = FirstDifference(game, backup, *gameSize, fields);
  if (!differs) return differs.error();
  if (*differs)
    return notThisGame("differs from the game file at offset " + std::to_string(**differs) +
                       ", outside the craft fields");
  return Success();
}

GameFileLock& GameFileLock::operator=(GameFileLock&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
    update_ = std::move(other.update_);
  }
  return *this;
}

GameFileLock::~GameFileLock() { release(); }

void GameFileLock::release() {
  // Every write synced what it wrote: closing loses nothing.
  if (update_ && *update_) (void)(*update_)->close();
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
  Error why = update.error();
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
    return Error{ErrorKind::Busy, file_->name(), "another editor is writing to this file; try again when it has finished",
                 {}};
  GameFileLock lock(file_, update_);
  if (Status opened = openForUpdate(); !opened) return opened.error();
  return lock;
}

Result<std::optional<GameFileLock>> GameFile::lockUnlessHeld() {
  if (file_->holdsLock()) return std::optional<GameFileLock>();
  auto lock = lockForWriting();
  if (!lock) return lock.error();
  return std::optional<GameFileLock>(std::move(lock).value());
}

namespace {

Error ReplacedSinceOpened(const std::string& name) {
  return Error{ErrorKind::FileReplaced, name,
               "another program replaced the file since the editor opened it; start the editor again", {}};
}

}  // namespace

Status GameFile::openForUpdate() {
  auto update = fs_->open(path_, OpenMode::Update);
  if (!update) {
    Error refused = update.error();
    if (IsInUse(refused.os))
      refused = Error{ErrorKind::InUse, refused.file,
                      "the file is in use by another program, most likely the game itself; nothing was written "
                      "(close the game and try again)",
                      refused.os};
    return refused;
  }
  auto opened = (*update)->identity();
  if (!opened) return opened.error();
  auto held = file_->identity();
  if (!held) return held.error();
  if (!(*opened == *held)) return ReplacedSinceOpened(file_->name());
  *update_ = std::move(update).value();
  return Success();
}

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
    return Error{ErrorKind::KeyMoved, file_->name(),
                 "the craft's key is no longer at offset " + std::to_string(offset) +
                     " (the file was changed by another program); pick the craft again",
                 {}};
  return Success();
}

Status GameFile::checkStillTheFile(std::uint64_t sizeBefore, bool afterWrite) {
  auto same = IsStillAt(*fs_, *file_, path_);
  if (!same) return same.error();
  if (!*same)
    return afterWrite ? Error{ErrorKind::WriteFailed, file_->name(),
                              "another program replaced the file during the write: the new values went into "
                              "the file that had this name, and the file now at this name does not hold them",
                              {}}
                      : ReplacedSinceOpened(file_->name());
  auto size = file_->size();
  if (!size) return size.error();
  if (*size >= sizeBefore) return Success();
  const std::string cut = "another program cut the file short (to " + ByteCount(*size) + ", from " + ByteCount(sizeBefore) + ")";
  return afterWrite ? Error{ErrorKind::WriteFailed, file_->name(),
                            cut + " during the write: the file now holds only its first " + ByteCount(*size), {}}
                    : Error{ErrorKind::FileCutShort, file_->name(), cut + "; pick the craft again", {}};
}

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
      return Error{ErrorKind::FieldChanged, file_->name(),
                   "the craft's " + std::string(fieldInfo(field).name) +
                       " in the file changed since it was read (another program changed the file); pick the craft again",
                   {}};
  return Success();
}

Result<GameFile::BackupSeen> GameFile::seen(RandomAccessFile& backup) {
  auto game = file_->identity();
  if (!game) return game.error();
  auto gameSize = file_->size();
  if (!gameSize) return gameSize.error();
  auto copy = backup.identity();
  if (!copy) return copy.error();
  auto copySize = backup.size();
  if (!copySize) return copySize.error();
  return BackupSeen{*game, *gameSize, *copy, *copySize};
}

// A backup that exists must be this game's copy before the first change,
// or the promise of a true copy of the original is already broken.
Result<bool> GameFile::needsBackup() {
  auto backup = OpenBackupForReading(*fs_, path_, *file_);
  if (!backup) {
    if (backup.error().kind == ErrorKind::NoBackup) return true;
    return backup.error();
  }
  auto now = seen(**backup);
  Status same = now ? Success() : Status(now.error());
  if (same && backupShown_ && *backupShown_ == *now) {
    (void)(*backup)->close();  // read only; a failed close loses nothing
    return false;
  }
  if (same) same = CheckBackupIsThisGame(*file_, **backup, *catalogue_);
  if (!same) {
    (void)(*backup)->close();
    return same.error();
  }
  holdShownBackup(std::move(backup).value());
  return false;
}

void GameFile::holdShownBackup(std::unique_ptr<RandomAccessFile> backup) {
  if (backupHeld_) (void)backupHeld_->close();  // read only; a failed close loses nothing
  backupShown_.reset();
  backupHeld_ = std::move(backup);
  if (!backupHeld_) return;
  if (auto now = seen(*backupHeld_)) backupShown_ = *now;
}

namespace {

Error BackupError(const fs::path& backup, const Error& cause) {
  const std::string name = DisplayPath(backup);
  // Name a file of the cause only where it is not the backup itself.
  const std::string why = cause.file == name ? cause.reason : cause.describe();
  return Error{ErrorKind::BackupFailed, name, "could not make the backup: " + why, cause.os};
}

Error Stopped(const std::string& file) {
  return Error{ErrorKind::BackupFailed, file, "stopped by a signal during the backup copy; the game file was not changed", {}};
}

// Copies the first `size` bytes of `from` over `to`, compares and syncs `to`;
// `stop` may end the copy between two chunks.
Status CopyVerified(RandomAccessFile& from, RandomAccessFile& to, std::uint64_t size,
                    const std::function<bool()>& stop = {}) {
  auto copied = to.copyFrom(from, size, stop);
  if (!copied) return copied.error();
  if (stop && stop()) return Stopped(to.name());
  if (*copied != size)
    return Error{ErrorKind::ReadFailed, from.name(),
                 "the file changed size while it was copied (" + ByteCount(*copied) + " of " + ByteCount(size) + ")", {}};
  // Compared while the copy is on its way to the disk; the sync then waits
  // for the rest.
  auto differs = FirstDifference(from, to, size);
  if (!differs) return differs.error();
  if (*differs)
    return Error{ErrorKind::VerifyFailed, to.name(),
                 "the bytes read back differ from those written, first at offset " + std::to_string(**differs), {}};
  return to.sync();
}

}  // namespace

void GameFile::removeStaleTemporaries() {
  // Every temporary is made under the lock, which this run holds now: none
  // left in the folder belongs to a live run.
  auto names = fs_->list(path_.parent_path());
  if (!names) return;
  for (const fs::path& name : *names)
    if (IsBackupTemporary(path_, name)) (void)fs_->remove(name);
}

Status GameFile::copyToTemporary(const fs::path& temporary, std::uint64_t size, FileIdentity& copied) {
  auto created = fs_->open(temporary, OpenMode::CreateNew);
  if (!created) return created.error();
  RandomAccessFile& copy = **created;
  Status done = CopyVerified(*file_, copy, size, StopRequested);
  if (done) {
    auto identity = copy.identity();
    if (identity) copied = *identity;
    else done = identity.error();
  }
  Status closed = copy.close();
  return done ? closed : done;
}

Status GameFile::nameBackup(const fs::path& temporary, const fs::path& backup) {
  step(WriteStep::BeforeBackupNamed);
  // The copy is whole: a stop now still leaves no half-made backup.
  if (StopRequested()) return Stopped(DisplayPath(temporary));
  return fs_->renameNoReplace(temporary, backup);
}

Status GameFile::makeBackup(std::uint64_t size) {
  const fs::path backup = BackupPath(path_);
  const fs::path temporary = UniqueTemporary(path_);
  FileIdentity copied;
  Status made = copyToTemporary(temporary, size, copied);
  if (made) made = nameBackup(temporary, backup);
  if (!made) {
    (void)fs_->remove(temporary);
    return BackupError(backup, made.error());
  }
  step(WriteStep::BackupCopied);
  auto named = fs_->identityAt(backup);
  if (!named || !(*named == copied))
    return Error{ErrorKind::BackupFailed, DisplayPath(backup),
                 "another program put a different file at the backup's name while it was made; the game file "
                 "was not changed",
                 {}};
  // The backup's name must survive a power cut that keeps the change after it.
  if (Status durable = fs_->syncFolder(path_.parent_path()); !durable) return BackupError(backup, durable.error());
  // Opened again to be held: the copy this run made needs no check.
  auto held = fs_->open(backup, OpenMode::Read);
  if (held && (*held)->identity().ok() && *(*held)->identity() == copied) holdShownBackup(std::move(held).value());
  return Success();
}

Status GameFile::writeFields(const Plan& plan) {
  // A retry at the same place keeps what the earlier attempt stored.
  if (!failedAttempt_ || failedAttempt_->offset != plan.offset) failedAttempt_ = Attempt{plan.offset, {}};
  for (Field field : plan.changed) {
    if (Status written = WriteField(updating(), plan.offset, fieldInfo(field), plan.raw); !written) {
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
      return Error{ErrorKind::VerifyFailed, file_->name(),
                   "the bytes read back differ from those written (" + std::string(fieldInfo(field).name) + ")", {}};
  return Success();
}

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
  auto size = file_->size();
  if (!size) return size.error();
  plan.size = *size;
  return writeLocked(plan);
}

void GameFile::setCatalogue(CraftCatalogue catalogue) {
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
  if (Status same = checkUnchanged(plan); !same) return same.error();
  if (plan.changed.empty()) return report;
  // From the first byte on, the fields are all written and checked, or said as they are.
  const DeferStops writing;
  try {
    if (Status stored = storeFields(plan); !stored) return stored.error();
  } catch (const std::exception& failure) {
    return afterUnexpectedFailure(plan, failure);
  }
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
    text += (text.empty() ? "" : ", ") + std::string(fieldInfo(field).name) + " " + std::to_string(value) + " (" +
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
      putBack = WriteField(updating(), plan.offset, fieldInfo(field), plan.asRead);
  }
  if (putBack) putBack = updating().sync();
  if (putBack) failedAttempt_.reset();
  const std::string holds = putBack ? "the fields written were put back: the file holds its values from before"
                                    : "putting them back failed too; " + whatTheFileHolds(plan);
  return Error{ErrorKind::WriteFailed, file_->name(),
               std::string("the write failed unexpectedly (") + failure.what() + "); " + holds, {}};
}

Result<std::unique_ptr<RandomAccessFile>> GameFile::openBackup() {
  assert(file_);
  return OpenBackupForReading(*fs_, path_, *file_);
}

Status GameFile::checkBackupIsThisGame(RandomAccessFile& backup, const CraftCatalogue& catalogue) {
  assert(file_);
  return CheckBackupIsThisGame(*file_, backup, catalogue);
}

Status GameFile::restoreFromBackup(const CraftCatalogue& catalogue) {
  assert(file_);
  if (readOnlyReason_) return *readOnlyReason_;
  auto lock = lockUnlessHeld();
  if (!lock) return lock.error();
  return restoreLocked(catalogue);
}

Status GameFile::restoreLocked(const CraftCatalogue& catalogue) {
  auto size = file_->size();
  if (!size) return size.error();
  if (Status still = checkStillTheFile(*size, false); !still) return still;
  removeStaleTemporaries();
  auto backup = openBackup();
  if (!backup) return backup.error();
  RandomAccessFile& from = **backup;
  if (Status same = checkBackupIsThisGame(from, catalogue); !same) return same;
  // The copy goes over the game file's own bytes: a stop waits for its end.
  const DeferStops restoring;
  Status copied = Success();
  try {
    copied = CopyVerified(from, updating(), *size);
  } catch (const std::exception& failure) {
    copied = Error{ErrorKind::WriteFailed, file_->name(), std::string("the copy failed unexpectedly (") + failure.what() + ")", {}};
  }
  (void)from.close();  // read only; a failed close loses nothing
  if (copied) {
    step(WriteStep::Synced);
    // The copy went into the open file; the name must still lead to it, whole.
    return checkStillTheFile(*size, true);
  }
  const Error& cause = copied.error();
  const std::string why = cause.file == file_->name() ? cause.reason : cause.describe();
  return Error{ErrorKind::WriteFailed, file_->name(),
               why + ". The game file is now partly restored; the backup " + from.name() +
                   " is intact: once the cause is fixed (free some disk space, for instance), restore again",
               cause.os};
}

Status GameFile::close() {
  holdShownBackup(nullptr);
  if (!file_) return Success();
  Status closed = file_->close();
  file_.reset();
  return closed;
}

}  // namespace vellmora
