/*
 * Moves mod and sheet text between memory and streams or files, without parsing it. The readers
 * share two ReadBounded overloads, which take the size limit and the function that words the error
 * for it. Both ways of writing end in CreateModFile, which makes a new file: WriteNewModFile
 * refuses a name in use, while ReplaceModFile fills a fresh file beside the target and renames it
 * over. CheckNotTheGameFilesName is a separate check that the writers do not call themselves.
 */
#include "mods/ModFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "craft/GameFile.h"
#include "craft/OwnFiles.h"
#include "mods/Csv.h"
#include "os/RandomNames.h"

namespace vellmora::mods {

namespace {

// Far beyond any mod file of 63 craft, and a bound on what a wrong file can cost.
constexpr std::size_t kModFileLimit = 16U << 20U;

[[nodiscard]] Error TooLarge(const std::string& name) {
  return Error{ErrorKind::BadModFile, name, "is larger than 16 MiB; not a mod file"};
}

// The size in this text is not computed from kSheetLimit, so the two must be changed together.
[[nodiscard]] Error SheetTooLarge(const std::string& name) {
  return Error{ErrorKind::BadSheet, name, "is larger than 1 MiB; a whole craft table is about 6 KB"};
}

// At most `limit` bytes are kept: anything longer is refused without more reading.
[[nodiscard]] Result<std::string> ReadBounded(std::istream& in, const std::string& name, std::size_t limit,
                                              Error (*tooLarge)(const std::string&)) {
  std::string text;
  char chunk[65536];
  // The last read usually comes up short and sets the stream's fail state, so gcount, not the
  // state, decides whether there is a chunk to keep.
  while (text.size() <= limit && in.read(chunk, sizeof chunk).gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return Error{ErrorKind::ReadFailed, name, "reading failed"};
  if (text.size() > limit) return tooLarge(name);
  return text;
}

[[nodiscard]] Result<std::string> ReadBounded(FileSystem& fs, const std::filesystem::path& path, std::size_t limit,
                                              Error (*tooLarge)(const std::string&)) {
  Result<std::unique_ptr<RandomAccessFile>> file = fs.open(path, OpenMode::Read);
  if (!file) return file.error();
  // The one byte past the limit lets the check below tell a file of exactly `limit` bytes, which
  // is accepted, from a longer one.
  Result<Bytes> bytes = ReadAll(**file, limit + 1);
  if (!bytes) return bytes.error();
  if (Status closed = (*file)->close(); !closed) return closed.error();
  if (bytes->size() > limit) return tooLarge(DisplayPath(path));
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

Result<std::string> ReadModText(std::istream& in, const std::string& name) {
  return ReadBounded(in, name, kModFileLimit, TooLarge);
}

Result<std::string> ReadModText(FileSystem& fs, const std::filesystem::path& path) {
  return ReadBounded(fs, path, kModFileLimit, TooLarge);
}

Result<std::string> ReadSheetText(std::istream& in, const std::string& name) {
  return ReadBounded(in, name, kSheetLimit, SheetTooLarge);
}

Result<std::string> ReadSheetText(FileSystem& fs, const std::filesystem::path& path) {
  return ReadBounded(fs, path, kSheetLimit, SheetTooLarge);
}

Status CheckNotTheGameFilesName(FileSystem& fs, const std::filesystem::path& gamePath,
                                const std::filesystem::path& path) {
  switch (JudgeTarget(fs, gamePath.parent_path().empty() ? "." : gamePath.parent_path(), path)) {
    case TargetKind::Free: return Success();
    case TargetKind::OwnFile:
      return Error{ErrorKind::NameTaken, DisplayPath(path), "is a file of the game folder; export never replaces it"};
    case TargetKind::OwnName:
      return Error{ErrorKind::NameTaken, DisplayPath(path),
                   "is a name the game file, its backup or their temporary copies use; export never writes there"};
    case TargetKind::Stream:
      return Error{ErrorKind::NameTaken, DisplayPath(path),
                   "names a stream inside a file (after ':'); export writes whole files only"};
  }
  return Success();
}

Status WriteNewModFile(FileSystem& fs, const std::filesystem::path& path, const std::string& text) {
  // This check gives the plain message; a file that appears after it is left to
  // OpenMode::CreateNew.
  if (fs.exists(path)) {
    return Error{ErrorKind::NameTaken, DisplayPath(path), "already exists; export never replaces a file"};
  }
  return CreateModFile(fs, path, text);
}

namespace {

// A name beside `path` that no other run picks: FILE.<64 random bits>.new.
[[nodiscard]] std::filesystem::path FreshNameBeside(const std::filesystem::path& path) {
  std::filesystem::path fresh = path;
  // Appending to the whole path keeps the new file in the target's folder, so the later rename
  // stays within one folder.
  fresh += "." + RandomHexTag() + ".new";
  return fresh;
}

}  // namespace

// The old file keeps its name and content until the new text is completely written, synced and
// closed, so a failure before the rename leaves it as it was.
Status ReplaceModFile(FileSystem& fs, const std::filesystem::path& path, const std::string& text) {
  // A name taken already (a stale file of a run that was killed, or anyone's) is left alone.
  constexpr int kTries = 8;
  std::filesystem::path fresh;
  Status made = Success();
  for (int attempt = 0; attempt < kTries; ++attempt) {
    fresh = FreshNameBeside(path);
    made = CreateModFile(fs, fresh, text);
    // Another name helps only if this one was taken. If nothing stands there after a failure, the
    // cause is something else, and the loop ends with that error.
    if (made || !fs.exists(fresh)) break;
  }
  if (!made) return made;
  if (Status renamed = fs.renameReplacing(fresh, path); !renamed) {
    (void)fs.remove(fresh);
    return renamed;
  }
  const std::filesystem::path folder = path.parent_path();
  // Syncing the folder makes the rename itself last. An error from here comes when `path` already
  // holds the new text.
  return fs.syncFolder(folder.empty() ? "." : folder);
}

Status CreateModFile(FileSystem& fs, const std::filesystem::path& path, const std::string& text) {
  Result<std::unique_ptr<RandomAccessFile>> created = fs.open(path, OpenMode::CreateNew);
  // Nothing is removed on this path, since a file standing there may be someone else's.
  if (!created) return created.error();
  const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  Status written = (*created)->writeAt(0, bytes);
  if (written) written = (*created)->sync();
  Status closed = (*created)->close();
  // The file is closed whatever happened before, and a partial one is then removed. Where both
  // writing and closing fail, the writing error is returned, as the earlier cause.
  if (!written || !closed) {
    (void)fs.remove(path);
    return written ? closed : written;
  }
  return Success();
}

}  // namespace vellmora::mods
