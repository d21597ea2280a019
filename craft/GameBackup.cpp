#include "craft/GameBackup.h"

#include <algorithm>
#include <cassert>
#include <cwctype>
#include <functional>

#include "craft/GameFile.h"
#include "os/CharacterCodes.h"
#include "os/OsErrors.h"
#include "os/RandomNames.h"
#include "craft/StackNames.h"
#include "os/StopSignals.h"

namespace vellmora {

namespace fs = std::filesystem;

fs::path BackupPath(const fs::path& gameFile) {
  fs::path backup = gameFile;
  backup += kBackupSuffix;
  return backup;
}

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
// A temporary's tag: 64 random bits in lower-case hex (RandomHexTag).
constexpr std::size_t kTagLength = kRandomHexTagLength;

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

bool IsTemporaryThisProgramMakes(const fs::path& gameFile, const fs::path& name) {
  const auto text = name.filename().native();
  const auto prefix = TemporaryPrefix(gameFile);
  const auto suffix = fs::path(kTemporarySuffix).native();
  if (text == BackupPath(gameFile).filename().native() + suffix) return true;
  if (text.size() != prefix.size() + kTagLength + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix))
    return false;
  const auto tag = text.substr(prefix.size(), kTagLength);
  return std::all_of(tag.begin(), tag.end(), [](auto c) {
    const auto code = static_cast<std::uint32_t>(c);
    return code < 0x80 && kLowerHexDigits.find(static_cast<char>(code)) != std::string_view::npos;
  });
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
         IsBackupTemporary(fs::path(folded(gameFile.native())), fs::path(text)) ||
         IsStackOwnName(fs::path(folded(gameFile.native())), fs::path(text));
}

namespace {

// A name no other run picks: z_vlm__.exe.bak.<64 random bits>.tmp.
fs::path UniqueTemporary(const fs::path& gameFile) {
  fs::path temporary = BackupPath(gameFile);
  temporary += "." + RandomHexTag() + std::string(kTemporarySuffix);
  return temporary;
}

Error NotABackup(const std::string& name, const std::string& why) {
  return Error{ErrorKind::BadBackup,
               name,
               "is not a usable backup of the game file: " + why +
                   ". Move it out of the game folder; the next write then makes a true backup",
               {}};
}

}  // namespace

Result<std::unique_ptr<RandomAccessFile>> OpenBackupForReading(FileSystem& fs, const fs::path& gamePath,
                                                               RandomAccessFile& game) {
  const fs::path path = BackupPath(gamePath);
  const std::string name = DisplayPath(path);
  if (!fs.exists(path))
    return Error{ErrorKind::NoBackup, name, "there is no backup yet (the first write makes it)", {}};
  // What a link leads to can change under it, or be some other game's copy.
  if (fs.isLink(path)) return NotABackup(name, "it is a symbolic link, not a file of its own");
  auto opened = fs.open(path, OpenMode::Read);
  // A true copy this user may not read is still the original: never advise discarding it.
  if (!opened && IsNoRights(opened.error().os))
    return Error{ErrorKind::BackupUnreadable, name,
                 "the backup cannot be read: " + opened.error().reason +
                     ". Nothing written; the backup is kept: get the rights to read it (from its owner or an "
                     "administrator), then try again",
                 opened.error().os};
  if (!opened && IsInUse(opened.error().os))
    return Error{ErrorKind::InUse, name,
                 "the backup is held open by another program (" + opened.error().reason +
                     "); nothing written, and the backup is kept",
                 opened.error().os};
  if (!opened) return NotABackup(name, opened.error().reason);
  RandomAccessFile& backup = **opened;
  auto backupIdentity = backup.identity();
  if (!backupIdentity) return backupIdentity.error();
  auto gameIdentity = game.identity();
  if (!gameIdentity) return gameIdentity.error();
  if (*backupIdentity == *gameIdentity)
    return NotABackup(name, "it is the game file itself under a second name (a link), not a copy");
  // Any other size is judged by the bytes the two files share (see
  // CheckAgreesOutsideCraftFields); an empty file holds nothing to judge.
  auto backupSize = backup.size();
  if (!backupSize) return backupSize.error();
  auto gameSize = game.size();
  if (!gameSize) return gameSize.error();
  if (*backupSize == 0 && *gameSize != 0)
    return NotABackup(name, "it holds " + ByteCount(*backupSize) + ", the game file " + ByteCount(*gameSize));
  return opened;
}

namespace {

// Where the backup is no copy of the game file (see CheckAgreesOutsideCraftFields),
// said of the backup, and whether the game file holds any craft of the catalogue.
struct Disagreeing {
  std::string why;
  bool gameHoldsCraft = false;
};

[[nodiscard]] Result<std::optional<Disagreeing>> Disagreement(RandomAccessFile& game, RandomAccessFile& backup,
                                                              const CraftCatalogue& catalogue) {
  auto gameSize = game.size();
  if (!gameSize) return gameSize.error();
  auto backupSize = backup.size();
  if (!backupSize) return backupSize.error();
  auto inGame = LocateAllCraft(game, catalogue);
  if (!inGame) return inGame.error();
  auto inBackup = LocateAllCraft(backup, catalogue);
  if (!inBackup) return inBackup.error();
  const auto notThisGame = [&](std::string why) {
    return std::optional<Disagreeing>(Disagreeing{std::move(why), !inGame->empty()});
  };
  std::vector<ByteRange> fields;
  for (const PlacedCraft& craft : *inGame) {
    const auto there = std::find_if(inBackup->begin(), inBackup->end(),
                                    [&](const PlacedCraft& other) { return other.position == craft.position; });
    if (there == inBackup->end()) {
      // A backup that ends before a craft the game file holds cannot put that craft back.
      if (*backupSize < *gameSize)
        return notThisGame("holds " + ByteCount(*backupSize) + " and ends before the key of craft " +
                           std::to_string(craft.position) + ", which the game file holds at offset " +
                           std::to_string(craft.offset));
      continue;
    }
    const auto at = static_cast<std::uint64_t>(craft.offset);
    if (there->offset != craft.offset)
      return notThisGame("holds the key of craft " + std::to_string(craft.position) + " at offset " +
                         std::to_string(there->offset) + ", the game file at " + std::to_string(at));
    for (const FieldInfo& info : kFields) {
      const std::uint64_t begin = at + static_cast<std::uint64_t>(info.offset);
      fields.push_back({begin, begin + static_cast<std::uint64_t>(info.width)});
    }
  }
  auto differs = FirstDifference(game, backup, std::min(*gameSize, *backupSize), fields);
  if (!differs) return differs.error();
  if (*differs)
    return notThisGame("differs from the game file at offset " + std::to_string(**differs) +
                       ", outside the craft fields");
  return std::optional<Disagreeing>();
}

[[nodiscard]] Error OtherBytes(RandomAccessFile& game, RandomAccessFile& backup, const Disagreeing& found) {
  return Error{ErrorKind::GameOverwritten,
               game.name(),
               "holds other bytes than its backup " + backup.name() + ", which " + found.why +
                   (found.gameHoldsCraft ? " (an update of the game, or another program wrote over it?)"
                                         : " (the game file holds no craft of the catalogue: another program wrote "
                                           "over it?)") +
                   ". Nothing written; the backup is kept. " + std::string(kRestoreAnyway),
               {}};
}

}  // namespace

fs::path FreeReplacedPath(FileSystem& fs, const fs::path& gameFile, const std::string& stamp) {
  fs::path kept = ReplacedGamePath(gameFile, stamp);
  for (int taken = 2; fs.exists(kept); ++taken) kept = ReplacedGamePath(gameFile, stamp + "-" + std::to_string(taken));
  return kept;
}

Status CheckAgreesOutsideCraftFields(RandomAccessFile& game, RandomAccessFile& backup, const CraftCatalogue& catalogue,
                                     SizeRule sizes) {
  Result<std::optional<Disagreeing>> found = Disagreement(game, backup, catalogue);
  if (!found) return found.error();
  // Not an update: the backup may be the only original left.
  if (*found && !(*found)->gameHoldsCraft) return OtherBytes(game, backup, **found);
  if (*found) {
    return Error{ErrorKind::BadBackup,
                 backup.name(),
                 (*found)->why +
                     "; it is not a copy of this game file: the game was updated or replaced since the "
                     "backup was made. Nothing written: rename the old backup away, and the next write "
                     "makes a new backup",
                 {}};
  }
  auto gameSize = game.size();
  if (!gameSize) return gameSize.error();
  auto backupSize = backup.size();
  if (!backupSize) return backupSize.error();
  if (*gameSize == *backupSize || sizes == SizeRule::MayDiffer) return Success();
  // The same game, cut short or grown: the backup is its original still.
  return Error{ErrorKind::GameResized,
               game.name(),
               "holds " + ByteCount(*gameSize) + ", its backup " + backup.name() + " " + ByteCount(*backupSize) +
                   ", and the bytes both hold agree outside the craft fields: one of them was cut short or grown "
                   "since the backup was made (output sent into the game file, say). Nothing written; the backup "
                   "is kept: if the game file is the one changed, restore the game file from it, then try again",
               {}};
}

Result<GameFile::BackupSeen> GameFile::identitiesAndSizes(RandomAccessFile& backup) {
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
  auto now = identitiesAndSizes(**backup);
  Status same = now ? Success() : Status(now.error());
  if (same && backupShown_ && *backupShown_ == *now) {
    (void)(*backup)->close();  // read only; a failed close loses nothing
    return false;
  }
  if (same) same = CheckAgreesOutsideCraftFields(*file_, **backup, *catalogue_);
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
  if (auto now = identitiesAndSizes(*backupHeld_)) backupShown_ = *now;
}

namespace {

Error BackupError(const fs::path& backup, const Error& cause) {
  const std::string name = DisplayPath(backup);
  // Name a file of the cause only where it is not the backup itself.
  const std::string why = cause.file == name ? cause.reason : cause.describe();
  return Error{ErrorKind::BackupFailed, name, "could not make the backup: " + why, cause.os};
}

Error Stopped(const std::string& file) {
  return Error{
      ErrorKind::BackupFailed, file, "stopped by a signal during the backup copy; the game file was not changed", {}};
}

// Copies the first `size` bytes of `from` over `to`, compares and syncs `to`;
// `stop` may end the copy between two chunks.
Status CopyVerified(RandomAccessFile& from, RandomAccessFile& to, std::uint64_t size,
                    const std::function<bool()>& stop = {}) {
  auto copied = to.copyFrom(from, size, stop);
  if (!copied) return copied.error();
  if (stop && stop()) return Stopped(to.name());
  if (*copied != size)
    return Error{ErrorKind::ReadFailed,
                 from.name(),
                 "the file changed size while it was copied (" + ByteCount(*copied) + " of " + ByteCount(size) + ")",
                 {}};
  // Compared while the copy is on its way to the disk; the sync then waits
  // for the rest.
  auto differs = FirstDifference(from, to, size);
  if (!differs) return differs.error();
  if (*differs)
    return Error{ErrorKind::VerifyFailed,
                 to.name(),
                 "the bytes read back differ from those written, first at offset " + std::to_string(**differs),
                 {}};
  return to.sync();
}

}  // namespace

void GameFile::removeStaleTemporaries() {
  // Every temporary is made under the lock, which this run holds now: none
  // left in the folder belongs to a live run.
  auto names = fs_->list(path_.parent_path());
  if (!names) return;
  // Only a regular file of a name this program gives, never what a link
  // leads to: a user's own copy or folder of a like name stays.
  for (const fs::path& name : *names)
    if (IsTemporaryThisProgramMakes(path_, name) && !fs_->isLink(name) && fs_->isRegularFile(name))
      (void)fs_->remove(name);
}

Status GameFile::copyToTemporary(const fs::path& temporary, std::uint64_t size, FileIdentity& copied) {
  auto created = fs_->open(temporary, OpenMode::CreateNew);
  if (!created) return created.error();
  RandomAccessFile& copy = **created;
  // Whoever may read the game may read its original, whatever the umask
  // says, before the copy takes the backup's name. A file system without
  // modes (FAT, exFAT, some network shares) refuses the change; there every
  // file has the mount's, and the copy is as true.
  if (auto access = file_->access()) (void)copy.shareReadAccess(*access);
  Status done = CopyVerified(*file_, copy, size, StopRequested);
  if (done) {
    auto identity = copy.identity();
    if (identity)
      copied = *identity;
    else
      done = identity.error();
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
    return Error{ErrorKind::BackupFailed,
                 DisplayPath(backup),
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

Result<std::unique_ptr<RandomAccessFile>> GameFile::openBackup() {
  assert(file_);
  return OpenBackupForReading(*fs_, path_, *file_);
}

Status GameFile::checkBackupIsThisGame(RandomAccessFile& backup, const CraftCatalogue& catalogue) {
  assert(file_);
  return CheckAgreesOutsideCraftFields(*file_, backup, catalogue);
}

Status GameFile::restoreFromBackup(const CraftCatalogue& catalogue) {
  assert(file_);
  if (readOnlyReason_) return *readOnlyReason_;
  auto lock = lockUnlessHeld();
  if (!lock) return lock.error();
  return restoreLocked(catalogue, false);
}

Status GameFile::checkRestorable(const CraftCatalogue& catalogue) {
  assert(file_);
  auto backup = openBackup();
  if (!backup) return backup.error();
  // A game file cut short or grown is this game still, when what both hold agrees.
  auto found = Disagreement(*file_, **backup, catalogue);
  (void)(*backup)->close();  // read only
  if (!found) return found.error();
  return *found ? Status(OtherBytes(*file_, **backup, **found)) : Status(Success());
}

Result<std::optional<fs::path>> GameFile::restoreKeepingOtherBytes(const CraftCatalogue& catalogue,
                                                                   const std::string& stamp) {
  assert(file_);
  if (readOnlyReason_) return *readOnlyReason_;
  auto lock = lockUnlessHeld();
  if (!lock) return lock.error();
  const Status restorable = checkRestorable(catalogue);
  if (restorable) {
    if (Status restored = restoreLocked(catalogue, false); !restored) return restored.error();
    return std::optional<fs::path>();
  }
  if (restorable.error().kind != ErrorKind::GameOverwritten) return restorable.error();
  auto kept = keepAsReplaced(catalogue, stamp);
  if (!kept) return kept.error();
  if (Status restored = restoreLocked(catalogue, true); !restored) return restored.error();
  return std::optional<fs::path>(*kept);
}

Result<fs::path> GameFile::keepAsReplaced(const CraftCatalogue& catalogue, const std::string& stamp) {
  auto backup = openBackup();
  if (!backup) return backup.error();
  auto inBackup = LocateAllCraft(**backup, catalogue);
  (void)(*backup)->close();  // read only
  if (!inBackup) return inBackup.error();
  // Only an original of this game may replace bytes nobody else has a copy of.
  if (inBackup->empty())
    return Error{ErrorKind::BadBackup,
                 DisplayPath(BackupPath(path_)),
                 "holds no craft of the catalogue, so it is no original of this game; nothing written",
                 {}};
  const fs::path kept = FreeReplacedPath(*fs_, path_, stamp);
  auto size = file_->size();
  if (!size) return size.error();
  auto created = fs_->open(kept, OpenMode::CreateNew);
  if (!created) return created.error();
  Status copied = CopyVerified(*file_, **created, *size);
  if (copied) copied = (*created)->sync();
  Status closed = (*created)->close();
  if (copied) copied = closed;
  if (copied) copied = fs_->syncFolder(path_.parent_path());
  if (!copied) {
    (void)fs_->remove(kept);
    return copied.error();
  }
  return kept;
}

Status GameFile::restoreLocked(const CraftCatalogue& catalogue, bool overOtherBytes) {
  auto size = file_->size();
  if (!size) return size.error();
  if (Status still = checkStillTheFile(*size, false); !still) return still;
  removeStaleTemporaries();
  if (!overOtherBytes) {
    if (Status same = checkRestorable(catalogue); !same) return same;
  }
  auto backup = openBackup();
  if (!backup) return backup.error();
  RandomAccessFile& from = **backup;
  auto original = from.size();
  if (!original) return original.error();
  // The copy goes over the game file's own bytes: a stop waits for its end.
  const DeferStops restoring;
  Status copied = Success();
  try {
    copied = CopyVerified(from, updating(), *original);
    // Cut to the original's size only once all of it is there: a stop
    // before leaves a file whose shared bytes still agree, to restore again.
    if (copied && *original != *size) copied = updating().setSize(*original);
    if (copied && *original != *size) copied = updating().sync();
  } catch (const std::exception& failure) {
    copied = Error{ErrorKind::WriteFailed,
                   file_->name(),
                   std::string("the copy failed unexpectedly (") + failure.what() + ")",
                   {}};
  }
  (void)from.close();  // read only; a failed close loses nothing
  if (copied) {
    step(WriteStep::Synced);
    // The copy went into the open file; the name must still lead to it, whole.
    return checkStillTheFile(*original, true);
  }
  const Error& cause = copied.error();
  const std::string why = cause.file == file_->name() ? cause.reason : cause.describe();
  return Error{ErrorKind::WriteFailed, file_->name(),
               why + ". The game file is now partly restored; the backup " + from.name() +
                   " is intact: once the cause is fixed (free some disk space, for instance), restore again",
               cause.os};
}

}  // namespace vellmora
