#include "mods/ModFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "craft/GameFile.h"

namespace vellmora::mods {

namespace {

// Far beyond any mod file of 63 craft, and a bound on what a wrong file can cost.
constexpr std::size_t kModFileLimit = 16U << 20U;

[[nodiscard]] Error TooLarge(const std::string& name) {
  return Error{ErrorKind::BadModFile, name, "is larger than 16 MiB; not a mod file"};
}

}  // namespace

Result<std::string> ReadModText(std::istream& in, const std::string& name) {
  std::string text;
  char chunk[65536];
  while (text.size() <= kModFileLimit && in.read(chunk, sizeof chunk).gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return Error{ErrorKind::ReadFailed, name, "reading failed"};
  if (text.size() > kModFileLimit) return TooLarge(name);
  return text;
}

Result<std::string> ReadModText(FileSystem& fs, const std::filesystem::path& path) {
  Result<std::unique_ptr<RandomAccessFile>> file = fs.open(path, OpenMode::Read);
  if (!file) return file.error();
  Result<Bytes> bytes = ReadAll(**file, kModFileLimit + 1);
  if (!bytes) return bytes.error();
  if (Status closed = (*file)->close(); !closed) return closed.error();
  if (bytes->size() > kModFileLimit) return TooLarge(DisplayPath(path));
  return std::string(bytes->begin(), bytes->end());
}

Result<ModFile> ReadModFile(FileSystem& fs, const std::filesystem::path& path) {
  Result<std::string> text = ReadModText(fs, path);
  if (!text) return text.error();
  return ParseModFile(*text, DisplayPath(path));
}

Status CheckNotTheGameFilesName(const std::filesystem::path& gamePath, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(path, ec).parent_path(), ec);
  const fs::path gameFolder = fs::weakly_canonical(fs::absolute(gamePath, ec).parent_path(), ec);
  if (folder != gameFolder || !IsGameFileOwnName(gamePath, path)) return Success();
  return Error{ErrorKind::NameTaken, DisplayPath(path),
               "is a name the game file, its backup or their temporary copies use; export never writes there"};
}

Status WriteNewModFile(FileSystem& fs, const std::filesystem::path& path, const std::string& text) {
  if (fs.exists(path)) {
    return Error{ErrorKind::NameTaken, DisplayPath(path), "already exists; export never replaces a file"};
  }
  return CreateModFile(fs, path, text);
}

Status CreateModFile(FileSystem& fs, const std::filesystem::path& path, const std::string& text) {
  Result<std::unique_ptr<RandomAccessFile>> created = fs.open(path, OpenMode::CreateNew);
  if (!created) return created.error();
  const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  Status written = (*created)->writeAt(0, bytes);
  if (written) written = (*created)->sync();
  Status closed = (*created)->close();
  if (!written || !closed) {
    (void)fs.remove(path);
    return written ? closed : written;
  }
  return Success();
}

}  // namespace vellmora::mods
