#pragma once
// craft/ holds the game's data and its file: the catalogue of craft, the
// record locator, the attribute block and its fields, the game file with its
// backup, lock and checks, and the names the game folder owns. It asks the
// operating system for everything through os/ and knows nothing of mods,
// stores or windows.
//
// The game executable "z_vlm__.exe" as the editor and the command-line tool
// use it: held open for reading only, so the game can start meanwhile (with
// the reason kept when it could not be opened for update), searched, read,
// and patched in place under an exclusive write lock, opened for update for
// each write only, with a one-time backup, a check that the key and the fields to
// change still hold what was read, a sync to the disk and a read-back check;
// and restored from that backup once it is shown to be this game's copy.
// Every outcome a user can meet comes back as a value.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "craft/CraftPlacement.h"
#include "os/FileSystem.h"
#include "craft/GameBackup.h"
#include "craft/Locator.h"

namespace vellmora {

inline constexpr std::string_view kGameFileName = "z_vlm__.exe";
[[nodiscard]] std::filesystem::path GameFilePath(const std::filesystem::path& gameFolder);

struct WriteReport {
  CraftAttributes rawWritten;                       // the stored values the held craft now stands for
  std::optional<std::filesystem::path> backupMade;  // set when this write made the backup
};

// The points between the steps of a write, where a test can let another
// program act.
enum class WriteStep {
  Checked,            // the lock is held, file, backup, key and fields checked
  BeforeBackupNamed,  // the copy is complete in its temporary file
  BackupCopied,       // the copy carries the backup's name
  BeforeFieldWrite,   // just before the last check and the first byte written
  Synced,             // the fields are written and synced, not yet read back (a restore's copy: read back)
};

// The exclusive write lock on a game file, and the game file opened for
// update beside it, both held until the guard is dropped. While it is held,
// the GameFile's own write() and restoreFromBackup() do not lock again, so
// several writes can share one lock and one open for update.
class [[nodiscard]] GameFileLock {
 public:
  GameFileLock(GameFileLock&& other) noexcept = default;
  GameFileLock& operator=(GameFileLock&& other) noexcept;
  GameFileLock(const GameFileLock&) = delete;
  GameFileLock& operator=(const GameFileLock&) = delete;
  ~GameFileLock();

 private:
  friend class GameFile;
  using UpdateSlot = std::shared_ptr<std::unique_ptr<RandomAccessFile>>;
  GameFileLock(std::shared_ptr<RandomAccessFile> file, UpdateSlot update)
      : file_(std::move(file)), update_(std::move(update)) {}
  void release();

  std::shared_ptr<RandomAccessFile> file_;
  UpdateSlot update_;
};

class GameFile {
 public:
  // How long a write waits for another editor's lock before giving up.
  static constexpr std::chrono::milliseconds kDefaultLockWait{5000};

  // Opens for reading, and tries once whether it can be opened for update
  // (closed again at once); when not, it stays for reading only, keeping
  // why. Fails only when the file cannot be opened at all.
  [[nodiscard]] static Result<GameFile> open(FileSystem& fs, const std::filesystem::path& path);

  GameFile(GameFile&&) noexcept = default;
  GameFile& operator=(GameFile&&) noexcept = default;
  ~GameFile() = default;

  [[nodiscard]] bool writable() const { return !readOnlyReason_.has_value(); }
  // Why the file is open for reading only (an Error naming file and reason).
  [[nodiscard]] const std::optional<Error>& readOnlyReason() const { return readOnlyReason_; }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  [[nodiscard]] Result<std::optional<RecordOffset>> search(std::string_view key);
  // Every craft of `catalogue` found, with one read of the search window.
  [[nodiscard]] Result<std::vector<PlacedCraft>> locateAll(const CraftCatalogue& catalogue);
  [[nodiscard]] Result<HeldCraft> read(RecordOffset offset);

  // Takes the exclusive write lock, waiting at most the lock wait for another
  // editor to finish (Busy after that), then opens the file for update and
  // checks it is the one held open: InUse when the game runs from it.
  [[nodiscard]] Result<GameFileLock> lockForWriting();
  // Tries once, without waiting: Busy while another editor holds the lock;
  // once taken, opens for update as lockForWriting does. A window retries
  // from its event loop instead of waiting on its thread.
  [[nodiscard]] Result<GameFileLock> tryLockForWriting();
  // Whether another writer (of this or another program) holds the write lock
  // now: one try without waiting, released at once. False while this
  // GameFile holds it.
  [[nodiscard]] Result<bool> anotherWriterHoldsLock();

  // Under the lock: backup if none exists, then writes the fields whose
  // stored bytes differ from `held.raw`, after checking that the key and
  // those fields still hold what was read; syncs, checks the file is still
  // the one at the path and not shorter, and reads the fields back.
  // `held.raw` must be what the file held when the craft was read (or last
  // written).
  [[nodiscard]] Result<WriteReport> write(RecordOffset offset, std::string_view key, const HeldCraft& held);
  // The same, storing `raw` exactly as given, with `asRead` in the part of
  // `held.raw`: for values that come as bytes (a backup, a mod file).
  [[nodiscard]] Result<WriteReport> writeRaw(RecordOffset offset, std::string_view key, const CraftAttributes& asRead,
                                             const CraftAttributes& raw);

  // The backup, if it counts as one (see OpenBackupForReading).
  [[nodiscard]] Result<std::unique_ptr<RandomAccessFile>> openBackup();
  // Whether `backup` is a copy of this open game file (see CheckAgreesOutsideCraftFields).
  [[nodiscard]] Status checkBackupIsThisGame(RandomAccessFile& backup, const CraftCatalogue& catalogue);
  // Under the lock: copies the backup over the game file in place, once it is
  // shown to be this game's copy (at any size: a game file cut short or grown
  // since then gets the backup's size), reads it back, and checks that the
  // name still leads to the whole file it copied into.
  [[nodiscard]] Status restoreFromBackup(const CraftCatalogue& catalogue);
  // Whether restoreFromBackup would copy: GameOverwritten where the game file
  // holds other bytes than the backup (not cut short, grown or with its craft
  // changed), saying so.
  [[nodiscard]] Status checkRestorable(const CraftCatalogue& catalogue);
  // restoreFromBackup, and where the game file holds other bytes, first keeps
  // them: copied whole to z_vlm__.exe.<stamp>.replaced (-2, -3 ... where
  // taken), which is returned. Only a backup holding craft of the catalogue
  // is put over them.
  [[nodiscard]] Result<std::optional<std::filesystem::path>> restoreKeepingOtherBytes(const CraftCatalogue& catalogue,
                                                                                      const std::string& stamp);

  [[nodiscard]] Status close();

  void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
  // Runs between the steps of each write, for tests that act there.
  void setStepHook(std::function<void(WriteStep)> hook) { stepHook_ = std::move(hook); }
  // The catalogue a write checks against: the backup must be this game's
  // copy as it tells, and no other craft of it may be touched. Writes are
  // refused until one is given.
  void setCatalogue(CraftCatalogue catalogue);
  // Whether writing `fields` at `offset` would touch another craft (see
  // CheckTouchesNoOtherCraft); for a dry run, which writes nothing.
  [[nodiscard]] Status checkTouchesNoOtherCraft(RecordOffset offset, std::string_view key,
                                                std::span<const Field> fields);

 private:
  GameFile(FileSystem& fs, std::filesystem::path path, std::unique_ptr<RandomAccessFile> file,
           std::optional<Error> readOnlyReason);

  // The fields one write stores, with the state they must be found in.
  struct Plan {
    RecordOffset offset;
    std::string_view key;
    CraftAttributes asRead;      // the fields as the caller read them
    CraftAttributes raw;         // the values to store
    std::vector<Field> changed;  // the fields whose bytes differ
    std::uint64_t size = 0;      // the file's size when checked
  };

  // What a failed write itself stored, field by field, so that a retry can
  // tell its own bytes from another program's.
  struct Attempt {
    RecordOffset offset = 0;
    std::vector<std::pair<Field, int>> stored;
  };

  // A backup once shown to be this game's copy, by which files it and the
  // game file were and their sizes: the same again under the lock, the
  // whole-file check need not run again. The backup stays open meanwhile, so
  // its identity cannot pass to a file put at its name later.
  struct BackupSeen {
    FileIdentity game;
    std::uint64_t gameSize = 0;
    FileIdentity backup;
    std::uint64_t backupSize = 0;
    bool operator==(const BackupSeen&) const = default;
  };

  [[nodiscard]] Result<std::optional<GameFileLock>> lockUnlessHeld();
  [[nodiscard]] Status openForUpdate();
  // The file as opened for update under the lock.
  [[nodiscard]] RandomAccessFile& updating();
  [[nodiscard]] Result<WriteReport> writeLocked(Plan& plan);
  [[nodiscard]] Status checkUnchanged(const Plan& plan);
  [[nodiscard]] Status checkKeyAt(RecordOffset offset, std::string_view key);
  [[nodiscard]] bool acceptedAsRead(const Plan& plan, Field field, int now) const;
  [[nodiscard]] Status checkStillTheFile(std::uint64_t sizeBefore, bool afterWrite);
  [[nodiscard]] Status writeFields(const Plan& plan);
  [[nodiscard]] Status verifyWritten(const Plan& plan);
  [[nodiscard]] Status storeFields(const Plan& plan);
  [[nodiscard]] std::string whatTheFileHolds(const Plan& plan);
  [[nodiscard]] Error afterUnexpectedFailure(const Plan& plan, const std::exception& failure);
  // Which files the game file and `backup` are now, and their sizes.
  [[nodiscard]] Result<BackupSeen> identitiesAndSizes(RandomAccessFile& backup);
  void holdShownBackup(std::unique_ptr<RandomAccessFile> backup);
  [[nodiscard]] Result<bool> needsBackup();
  [[nodiscard]] Status makeBackup(std::uint64_t size);
  [[nodiscard]] Status nameBackup(const std::filesystem::path& temporary, const std::filesystem::path& backup);
  [[nodiscard]] Status copyToTemporary(const std::filesystem::path& temporary, std::uint64_t size,
                                       FileIdentity& copied);
  void removeStaleTemporaries();
  [[nodiscard]] Status restoreLocked(const CraftCatalogue& catalogue, bool overOtherBytes);
  [[nodiscard]] Result<std::filesystem::path> keepAsReplaced(const CraftCatalogue& catalogue, const std::string& stamp);
  void step(WriteStep at) const;

  FileSystem* fs_;
  std::filesystem::path path_;
  std::shared_ptr<RandomAccessFile> file_;  // for reading, while the editor runs
  GameFileLock::UpdateSlot update_ = std::make_shared<std::unique_ptr<RandomAccessFile>>();
  std::optional<Error> readOnlyReason_;
  std::optional<Attempt> failedAttempt_;
  std::optional<CraftCatalogue> catalogue_;
  std::optional<BackupSeen> backupShown_;
  std::unique_ptr<RandomAccessFile> backupHeld_;
  std::chrono::milliseconds lockWait_ = kDefaultLockWait;
  std::function<void(WriteStep)> stepHook_;
};

}  // namespace vellmora
