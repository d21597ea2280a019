#pragma once
// os/ holds the operating system's face: every OS header and call of the
// programs lives in this folder (the file system, OS errors and their
// reasons, the console and its start, stop signals, process start, the
// registry, the ANSI code page), each behind a seam the tests replace, with a
// POSIX and a Windows file where the two systems differ. It needs nothing of
// the program above it.
//
// The seam through which every byte of the catalogue, the game executable and
// its backup flows. The real implementation wraps the OS's buffered streams;
// tests substitute literal bytes or streams that fail on purpose.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/Result.h"

namespace vellmora {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Which file an open file or a name is: device and inode on POSIX, volume
// serial number and file index on Windows. Two names for one file (a hard or
// symbolic link) have the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;

  // Reads up to out.size() bytes at an absolute offset; the count is short
  // only at the end of the file.
  virtual Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  virtual Status writeAt(std::uint64_t offset, ByteView bytes) = 0;
  // Makes the file `size` bytes long: cut short, or grown with zero bytes.
  virtual Status setSize(std::uint64_t size) = 0;
  // Copies the first `size` bytes of `from` over this file from offset 0 and
  // returns how many there were (fewer if `from` ends early). The OS's files
  // let the kernel copy in place where the file system offers it; any other
  // pair goes chunk by chunk through readAt and writeAt. `stop` may end the
  // copy between two chunks.
  virtual Result<std::uint64_t> copyFrom(RandomAccessFile& from, std::uint64_t size,
                                         const std::function<bool()>& stop = {});
  // Hands buffered output to the OS and, where the platform offers it, to the disk.
  virtual Status sync() = 0;
  virtual Result<std::uint64_t> size() = 0;
  // Closing reports its own failure; a file dropped without close() is closed
  // quietly, which is only right on paths that already failed.
  virtual Status close() = 0;
  [[nodiscard]] virtual const std::string& name() const = 0;
  [[nodiscard]] virtual Result<FileIdentity> identity() = 0;
  // Who may read the file: its POSIX permission bits, or its Windows attributes.
  [[nodiscard]] virtual Result<std::uint32_t> access() = 0;
  // Lets read this file whoever `access` (another file's access()) lets read
  // that one, and no one else: the owner keeps reading and writing as before;
  // no write for others, no set-id. On Windows: the hidden, system, archive
  // and not-indexed attributes (a file copied from needs no read-only one).
  virtual Status shareReadAccess(std::uint32_t access) = 0;
  // Tries once, without waiting, to take the editors' exclusive write lock on
  // this file: false when another open file (of this or another program)
  // holds it. The lock lies outside the file's bytes, so readers are never
  // blocked, and it ends when the file is closed or its program ends.
  [[nodiscard]] virtual Result<bool> tryLock() = 0;
  virtual void unlock() = 0;
  [[nodiscard]] virtual bool holdsLock() const = 0;
};

// Every mode refuses, without waiting, anything that is not a regular file
// (a FIFO, a device, a folder), naming what it is.
enum class OpenMode {
  Read,  // existing file, reading only
  // Existing file, reading only, while another program may rename a new file
  // over its name (the stack record): on Windows the reader shares delete
  // access, so it never blocks that replace. Other files held open for
  // reading (the backup above all) keep their name for as long as they are held.
  ReadReplaceable,
  Update,     // existing file, reading and writing; never created or truncated
  CreateNew,  // a new file for reading and writing; fails if the name exists
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Result<std::unique_ptr<RandomAccessFile>> open(const std::filesystem::path& path, OpenMode mode) = 0;
  [[nodiscard]] virtual bool exists(const std::filesystem::path& path) = 0;
  // Gives `from` the name `to` only if no file has that name yet (else
  // NameTaken).
  virtual Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual Status remove(const std::filesystem::path& path) = 0;
  // The file a name leads to, following links.
  [[nodiscard]] virtual Result<FileIdentity> identityAt(const std::filesystem::path& path) = 0;
  // The names in a folder (full paths), in no particular order.
  [[nodiscard]] virtual Result<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) = 0;
  // Whether the name itself is a symbolic link, not following it.
  [[nodiscard]] virtual bool isLink(const std::filesystem::path& path) = 0;
  // Whether the name itself is a regular file, not following a link.
  [[nodiscard]] virtual bool isRegularFile(const std::filesystem::path& path) = 0;
  // Makes the names in `folder` durable, so a name given or removed there
  // survives a power cut. Windows gives names with write-through instead, so
  // there it has nothing to do.
  virtual Status syncFolder(const std::filesystem::path& folder) = 0;
  // The file that standard output (descriptor 1) or standard error (2) leads
  // to; none when it is closed or leads to no file with an identity (a
  // console on Windows). The operating system's own, unless a test replaces it.
  [[nodiscard]] virtual std::optional<FileIdentity> standardStreamIdentity(int descriptor);
  // Gives `from` the name `to` in one step, replacing the file that has it,
  // if any: the name never stands empty. The operating system's own, unless a
  // test replaces it.
  virtual Status renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
  // Makes `folder` and the folders above it that are missing; a folder that
  // stands already is fine. The operating system's own, unless a test replaces it.
  virtual Status makeFolders(const std::filesystem::path& folder);
};

// The operating system's files.
[[nodiscard]] FileSystem& OsFileSystem();
// A file system of its own over the operating system's files, for a thread
// that may outlive the program's statics.
[[nodiscard]] std::shared_ptr<FileSystem> NewOsFileSystem();

// A path as the user should read it in a message (UTF-8, native separators).
[[nodiscard]] std::string DisplayPath(const std::filesystem::path& path);

// A path given as UTF-8 text (a command-line argument), whatever the
// system's ANSI code page.
[[nodiscard]] std::filesystem::path PathFromUtf8(std::string_view utf8);

// "N bytes", as messages give a size.
[[nodiscard]] std::string ByteCount(std::uint64_t count);

// Reads the whole file, at most `limit` bytes of it.
[[nodiscard]] Result<Bytes> ReadAll(RandomAccessFile& file, std::size_t limit = SIZE_MAX);

// Whether `path` still names this open file, and not one another program has
// since put in its place.
[[nodiscard]] Result<bool> IsStillAt(FileSystem& fs, RandomAccessFile& file, const std::filesystem::path& path);

// Large files are copied and compared this many bytes at a time, so memory
// stays the same whatever their size.
inline constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// A buffer of `size` bytes; running out of memory is an Error naming `file`.
[[nodiscard]] Result<Bytes> Buffer(std::size_t size, const std::string& file);

// Copies the first `size` bytes of `from` over `to` from offset 0, chunk by
// chunk, and returns how many there were (fewer if `from` ends early, or
// when `stop` says so between two chunks).
[[nodiscard]] Result<std::uint64_t> CopyBytes(RandomAccessFile& from, RandomAccessFile& to, std::uint64_t size,
                                              const std::function<bool()>& stop = {});

// A half-open byte range [begin, end).
struct ByteRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// The first offset below `size` where `a` and `b` differ, ignoring the bytes
// inside `ignored`; a file that ends early differs where it ends.
[[nodiscard]] Result<std::optional<std::uint64_t>> FirstDifference(RandomAccessFile& a, RandomAccessFile& b,
                                                                   std::uint64_t size,
                                                                   std::span<const ByteRange> ignored = {});

}  // namespace vellmora
