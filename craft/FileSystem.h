#pragma once
// The seam through which every byte of the catalogue, the game executable and
// its backup flows. The real implementation wraps the OS's buffered streams;
// tests substitute literal bytes or streams that fail on purpose.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "craft/Result.h"

namespace vellmora {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;

  // Reads up to out.size() bytes at an absolute offset; the count is short
  // only at the end of the file.
  virtual Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  virtual Status writeAt(std::uint64_t offset, ByteView bytes) = 0;
  // Hands buffered output to the OS and, where the platform offers it, to the disk.
  virtual Status sync() = 0;
  virtual Result<std::uint64_t> size() = 0;
  // Closing reports its own failure; a file dropped without close() is closed
  // quietly, which is only right on paths that already failed.
  virtual Status close() = 0;
  [[nodiscard]] virtual const std::string& name() const = 0;
  // Whether `path` still names this open file, and not one another program
  // has since put in its place. Files that cannot be replaced say yes.
  [[nodiscard]] virtual bool isStillAt(const std::filesystem::path& /*path*/) const { return true; }
};

enum class OpenMode {
  Read,       // existing file, reading only
  Update,     // existing file, reading and writing; never created or truncated
  CreateNew,  // a new file for reading and writing; fails if the name exists
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Result<std::unique_ptr<RandomAccessFile>> open(const std::filesystem::path& path,
                                                         OpenMode mode) = 0;
  [[nodiscard]] virtual bool exists(const std::filesystem::path& path) = 0;
  // Gives `from` the name `to` only if no file has that name yet.
  virtual Status renameNoReplace(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
  virtual Status remove(const std::filesystem::path& path) = 0;
};

// The operating system's files.
[[nodiscard]] FileSystem& OsFileSystem();

// A path as the user should read it in a message (UTF-8, native separators).
[[nodiscard]] std::string DisplayPath(const std::filesystem::path& path);

// Reads the whole file, at most `limit` bytes of it.
[[nodiscard]] Result<Bytes> ReadAll(RandomAccessFile& file, std::size_t limit = SIZE_MAX);

// Writes `bytes` from offset 0, syncs, and reads the whole file back: anything
// but exactly `bytes` is VerifyFailed. For a new copy or a same-size overwrite.
[[nodiscard]] Status WriteVerified(RandomAccessFile& file, ByteView bytes);

}  // namespace vellmora
