/*
 * Reads the stack record and replaces it by way of a temporary file, which is written, synced and
 * renamed over the record before the folder is synced. SettleStackFiles clears up a temporary left
 * by a write that stopped halfway. CutRecordBack goes through the same write, after the same
 * length test HasTextAfterRecord makes, so it cuts only where that test finds something to cut.
 */
#include "mods/StackFiles.h"

#include "craft/StackNames.h"
#include "os/OsErrors.h"
#include "mods/StackRecord.h"

namespace vellmora::mods {

namespace fs = std::filesystem;

namespace {

[[nodiscard]] Result<std::string> ReadText(FileSystem& files, const fs::path& path) {
  Result<std::unique_ptr<RandomAccessFile>> opened = files.open(path, OpenMode::ReadReplaceable);
  if (!opened) return opened.error();
  Result<Bytes> bytes = ReadAll(**opened, kLargestRecord + 1);
  // Closed before either result is looked at, so a failed read does not leave the file open; the
  // read's error is reported first.
  Status closed = (*opened)->close();
  if (!bytes) return bytes.error();
  if (!closed) return closed.error();
  return std::string(bytes->begin(), bytes->end());
}

// What failed, and a guess at read-only only where the OS said so; the
// caller adds what the game file holds.
[[nodiscard]] Error NotWritten(const fs::path& record, const Error& cause) {
  const std::string name = DisplayPath(record);
  // A cause about the record itself gives just its reason, as the Error names that file already;
  // one about another file, such as the temporary, is described in full.
  const std::string why = cause.file == name ? cause.reason : cause.describe();
  const bool readOnly = cause.kind == ErrorKind::ReadOnly || IsNoRights(cause.os) || IsReadOnlyMedium(cause.os);
  return Error{cause.kind == ErrorKind::ReadOnly ? ErrorKind::ReadOnly : ErrorKind::WriteFailed, name,
               "could not write the mod stack record: " + why + (readOnly ? " (is the game folder read-only?)" : ""),
               cause.os};
}

[[nodiscard]] Status WriteTemporary(FileSystem& files, const fs::path& temporary, const std::string& text) {
  Result<std::unique_ptr<RandomAccessFile>> created = files.open(temporary, OpenMode::CreateNew);
  if (!created) return created.error();
  RandomAccessFile& file = **created;
  Status done = file.writeAt(0, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // Synced before the rename, or a power cut could leave the record's name on contents that never
  // reached the disk.
  if (done) done = file.sync();
  Status closed = file.close();
  return done ? closed : done;
}

}  // namespace

Result<std::optional<StackRecord>> ReadStackRecord(FileSystem& files, const fs::path& gamePath,
                                                   const CraftCatalogue& catalogue) {
  const fs::path path = StackRecordPath(gamePath);
  // No record is an empty value, not an Error, so callers can tell an absent record from one that
  // cannot be read or parsed.
  if (!files.exists(path)) return std::optional<StackRecord>();
  Result<std::string> text = ReadText(files, path);
  if (!text) return text.error();
  Result<StackRecord> record = ParseStackRecord(*text, DisplayPath(path), catalogue);
  if (!record) return record.error();
  return std::optional<StackRecord>(std::move(record).value());
}

Status SettleStackFiles(FileSystem& files, const fs::path& gamePath, const CraftCatalogue& catalogue) {
  const fs::path record = StackRecordPath(gamePath);
  const fs::path temporary = StackRecordTemporary(gamePath);
  if (!files.exists(temporary)) return Success();
  // With a record in place the temporary is dropped unread, since its rename never happened and
  // the old record stands. Only without one is a temporary that parses given the name; one that
  // does not is removed.
  if (!files.exists(record)) {
    Result<std::string> text = ReadText(files, temporary);
    if (text && ParseStackRecord(*text, DisplayPath(temporary), catalogue).ok()) {
      // Does not replace, so a record that appeared since the check is not overwritten.
      if (Status named = files.renameNoReplace(temporary, record); !named) return named;
      return files.syncFolder(gamePath.parent_path());
    }
  }
  return files.remove(temporary);
}

bool HasTextAfterRecord(FileSystem& files, const fs::path& gamePath, const CraftCatalogue& catalogue) {
  Result<std::string> text = ReadText(files, StackRecordPath(gamePath));
  // False also when the record is missing or cannot be read.
  return text && SealedRecordLength(*text, catalogue).has_value();
}

Status CutRecordBack(FileSystem& files, const fs::path& gamePath, const CraftCatalogue& catalogue) {
  const fs::path record = StackRecordPath(gamePath);
  Result<std::string> text = ReadText(files, record);
  if (!text) return text.error();
  const std::optional<std::size_t> whole = SealedRecordLength(*text, catalogue);
  if (!whole) {
    return Error{ErrorKind::BadStackRecord,
                 DisplayPath(record),
                 "is not a whole mod stack record followed by other text, so there is nothing to cut; nothing written",
                 {}};
  }
  return WriteStackText(files, gamePath, text->substr(0, *whole));
}

Status WriteStackText(FileSystem& files, const fs::path& gamePath, const std::string& text) {
  const fs::path record = StackRecordPath(gamePath);
  const fs::path temporary = StackRecordTemporary(gamePath);
  // WriteTemporary creates the file anew, so a leftover at that name has to go first.
  if (files.exists(temporary)) {
    if (Status removed = files.remove(temporary); !removed) return NotWritten(record, removed.error());
  }
  if (Status written = WriteTemporary(files, temporary, text); !written) {
    (void)files.remove(temporary);
    return NotWritten(record, written.error());
  }
  // In one step, so every reader at every moment finds the old record or the
  // new one at the name, never none.
  if (Status named = files.renameReplacing(temporary, record); !named) {
    (void)files.remove(temporary);
    return NotWritten(record, named.error());
  }
  // The new record already has its name here: an Error from this line means it may not survive a
  // power cut, not that the old one is still there.
  if (Status durable = files.syncFolder(gamePath.parent_path()); !durable) return NotWritten(record, durable.error());
  return Success();
}

}  // namespace vellmora::mods
