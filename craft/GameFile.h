#pragma once
// The game executable "z_vlm__.exe" as the editor and the command-line tool
// use it: opened for update (or, when that is refused, for reading with the
// reason kept), searched, read, and patched in place with a one-time backup,
// a check that the key still stands where it was found, a sync to the disk and
// a read-back check. Every outcome a user can meet comes back as a value.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "craft/Attributes.h"
#include "craft/FileSystem.h"
#include "craft/Locator.h"

namespace vellmora {

inline constexpr std::string_view kGameFileName = "z_vlm__.exe";
inline constexpr std::string_view kBackupSuffix = ".bak";

[[nodiscard]] std::filesystem::path GameFilePath(const std::filesystem::path& gameFolder);
[[nodiscard]] std::filesystem::path BackupPath(const std::filesystem::path& gameFile);

struct WriteReport {
  CraftAttributes rawWritten;            // the stored values now in the file
  std::optional<std::filesystem::path> backupMade;  // set when this write made the backup
};

class GameFile {
 public:
  // Opens for update; falls back to reading only, keeping why update failed.
  // Fails only when the file cannot be opened at all.
  [[nodiscard]] static Result<GameFile> open(FileSystem& fs, const std::filesystem::path& path);

  GameFile(GameFile&&) noexcept = default;
  GameFile& operator=(GameFile&&) noexcept = default;
  ~GameFile() = default;

  [[nodiscard]] bool writable() const { return !readOnlyReason_.has_value(); }
  // Why the file is open for reading only (an Error naming file and reason).
  [[nodiscard]] const std::optional<Error>& readOnlyReason() const { return readOnlyReason_; }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  [[nodiscard]] Result<std::optional<RecordOffset>> search(std::string_view key);
  [[nodiscard]] Result<HeldCraft> read(RecordOffset offset);
  // Backup if none exists, key check, write, sync, read back and compare.
  // `held.raw` must be what the file held when the craft was read (or last
  // written): a file changed since then is not overwritten.
  [[nodiscard]] Result<WriteReport> write(RecordOffset offset, std::string_view key,
                                          const HeldCraft& held);
  [[nodiscard]] Status close();

 private:
  GameFile(FileSystem& fs, std::filesystem::path path, std::unique_ptr<RandomAccessFile> file,
           std::optional<Error> readOnlyReason);
  [[nodiscard]] Status ensureBackup(std::optional<std::filesystem::path>& made);
  [[nodiscard]] Status checkKeyAt(RecordOffset offset, std::string_view key);
  [[nodiscard]] Status verifyWritten(RecordOffset offset, const CraftAttributes& raw);
  // Each field still holds the value read, or one a failed write here left behind.
  [[nodiscard]] bool unchangedSinceRead(RecordOffset offset, const CraftAttributes& inFile,
                                        const CraftAttributes& asRead) const;

  struct Attempt {
    RecordOffset offset;
    CraftAttributes raw;                       // what the write tried to store
    std::optional<CraftAttributes> readBack;   // what the check then found
  };

  FileSystem* fs_;
  std::filesystem::path path_;
  std::unique_ptr<RandomAccessFile> file_;
  std::optional<Error> readOnlyReason_;
  std::optional<Attempt> failedAttempt_;
};

}  // namespace vellmora
