#include "craft/GameFile.h"

#include <algorithm>
#include <cassert>

namespace vellmora {

namespace fs = std::filesystem;

fs::path GameFilePath(const fs::path& gameFolder) { return gameFolder / kGameFileName; }

fs::path BackupPath(const fs::path& gameFile) {
  fs::path backup = gameFile;
  backup += kBackupSuffix;
  return backup;
}

GameFile::GameFile(FileSystem& fs, fs::path path, std::unique_ptr<RandomAccessFile> file,
                   std::optional<Error> readOnlyReason)
    : fs_(&fs), path_(std::move(path)), file_(std::move(file)), readOnlyReason_(std::move(readOnlyReason)) {}

Result<GameFile> GameFile::open(FileSystem& fs, const fs::path& path) {
  auto update = fs.open(path, OpenMode::Update);
  if (update) return GameFile(fs, path, std::move(update).value(), std::nullopt);
  auto readOnly = fs.open(path, OpenMode::Read);
  if (!readOnly) return readOnly.error();
  Error why = update.error();
  why.kind = ErrorKind::ReadOnly;
  return GameFile(fs, path, std::move(readOnly).value(), std::move(why));
}

Result<std::optional<RecordOffset>> GameFile::search(std::string_view key) {
  assert(file_);
  return SearchCraftRecord(*file_, key);
}

Result<HeldCraft> GameFile::read(RecordOffset offset) {
  assert(file_);
  return ReadCraftAttributes(*file_, offset);
}

Status GameFile::checkKeyAt(RecordOffset offset, std::string_view key) {
  Bytes found(key.size());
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

namespace {

Error BackupError(const fs::path& backup, const Error& cause) {
  const std::string name = DisplayPath(backup);
  // Name a file of the cause only where it is not the backup itself.
  const std::string why = cause.file == name ? cause.reason : cause.describe();
  return Error{ErrorKind::BackupFailed, name, "could not make the backup: " + why, cause.os};
}

// Writes `bytes` to a new file and checks what reached it; the file is closed
// either way, and its own name is left for the caller to clean up.
Status WriteCheckedCopy(FileSystem& fs, const fs::path& path, ByteView bytes) {
  auto created = fs.open(path, OpenMode::CreateNew);
  if (!created) return created.error();
  Status step = WriteVerified(**created, bytes);
  Status closed = (*created)->close();
  return step ? closed : step;
}

}  // namespace

Status GameFile::ensureBackup(std::optional<fs::path>& made) {
  const fs::path backup = BackupPath(path_);
  // An existing backup holds the untouched original: never replace it.
  if (fs_->exists(backup)) return Success();
  auto original = ReadAll(*file_);
  if (!original) return BackupError(backup, original.error());
  fs::path temporary = backup;
  temporary += ".tmp";
  if (fs_->exists(temporary)) (void)fs_->remove(temporary);  // left by an interrupted run
  Status copied = WriteCheckedCopy(*fs_, temporary, *original);
  if (copied) copied = fs_->renameNoReplace(temporary, backup);
  if (!copied) {
    (void)fs_->remove(temporary);
    return BackupError(backup, copied.error());
  }
  made = backup;
  return Success();
}

Status GameFile::verifyWritten(RecordOffset offset, const CraftAttributes& raw) {
  auto back = ReadCraftAttributes(*file_, offset);
  if (!back) return back.error();
  if (back->raw != raw) {
    if (failedAttempt_) failedAttempt_->readBack = back->raw;
    return Error{ErrorKind::VerifyFailed, file_->name(), "the bytes read back differ from those written", {}};
  }
  return Success();
}

Result<WriteReport> GameFile::write(RecordOffset offset, std::string_view key, const HeldCraft& held) {
  assert(file_);
  if (readOnlyReason_) return *readOnlyReason_;
  // Check everything that can be checked before the backup and the first byte.
  if (!file_->isStillAt(path_))
    return Error{ErrorKind::KeyMoved, file_->name(),
                 "another program replaced the file since the editor opened it; start the editor again", {}};
  auto current = ReadCraftAttributes(*file_, offset);
  if (!current) return current.error();
  if (auto keyHere = checkKeyAt(offset, key); !keyHere) return keyHere.error();
  // Values another program wrote since the search would be lost without a word.
  if (!unchangedSinceRead(offset, current->raw, held.raw))
    return Error{ErrorKind::KeyMoved, file_->name(),
                 "the craft's values in the file changed since they were read (another program changed "
                 "the file); pick the craft again",
                 {}};
  WriteReport report;
  if (auto backedUp = ensureBackup(report.backupMade); !backedUp) return backedUp.error();
  // Until this write is confirmed, the file may hold any mix of old and new values.
  failedAttempt_ = Attempt{offset, ToRawUnits(held), std::nullopt};
  auto written = WriteCraftAttributes(*file_, offset, held);
  if (!written) return written.error();
  if (auto synced = file_->sync(); !synced) return synced.error();
  if (auto checked = verifyWritten(offset, *written); !checked) return checked.error();
  failedAttempt_.reset();
  report.rawWritten = *written;
  return report;
}

bool GameFile::unchangedSinceRead(RecordOffset offset, const CraftAttributes& inFile,
                                  const CraftAttributes& asRead) const {
  const bool retrying = failedAttempt_ && failedAttempt_->offset == offset;
  return std::all_of(kFields.begin(), kFields.end(), [&](const FieldInfo& info) {
    const int now = inFile.get(info.field);
    return now == asRead.get(info.field) ||
           (retrying && (now == failedAttempt_->raw.get(info.field) ||
                         (failedAttempt_->readBack && now == failedAttempt_->readBack->get(info.field))));
  });
}

Status GameFile::close() {
  if (!file_) return Success();
  Status closed = file_->close();
  file_.reset();
  return closed;
}

}  // namespace vellmora
