#pragma once
// Files held in memory, for the fuzzers and the tests that replay their
// inputs. A game executable is over a megabyte, yet only the bytes around the
// search window matter, so a file may start with a long run of one filler
// byte that is described rather than stored.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "os/FileSystem.h"

namespace vellmora::test {

// A file's bytes: `prefixLength` copies of `prefixByte`, then `stored`.
struct FileContent {
  std::uint64_t prefixLength = 0;
  std::uint8_t prefixByte = 0;
  Bytes stored;
  // The open file holding the write lock, if any.
  const void* lockedBy = nullptr;
  std::uint32_t access = 0644;

  [[nodiscard]] std::uint64_t size() const { return prefixLength + stored.size(); }
  // The byte at `offset`, which must lie inside the file.
  [[nodiscard]] std::uint8_t at(std::uint64_t offset) const;
  // Copies the bytes from `offset` on into `out`; returns how many there were.
  std::size_t copyOut(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // Stores the bytes from `offset` on, so they can be overwritten.
  void storeFrom(std::uint64_t offset);
};

// The first offset, up to the longer size, where two contents differ.
[[nodiscard]] std::optional<std::uint64_t> FirstDifference(const FileContent& a, const FileContent& b);

// Reads and writes a shared FileContent; writing past the end grows it, as a
// real file would. Never fails while open; every call after close() fails.
class MemoryFile final : public RandomAccessFile {
 public:
  MemoryFile(std::string name, std::shared_ptr<FileContent> content);

  Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
  Status writeAt(std::uint64_t offset, ByteView bytes) override;
  Status setSize(std::uint64_t size) override;
  Status sync() override;
  Result<std::uint64_t> size() override;
  Status close() override;
  [[nodiscard]] const std::string& name() const override { return name_; }
  // One file: one content, however many names lead to it.
  Result<FileIdentity> identity() override;
  // The POSIX bits, as a POSIX system would share them.
  Result<std::uint32_t> access() override;
  Status shareReadAccess(std::uint32_t access) override;
  Result<bool> tryLock() override;
  void unlock() override;
  [[nodiscard]] bool holdsLock() const override;

 private:
  [[nodiscard]] Error closedError() const;

  std::string name_;
  std::shared_ptr<FileContent> content_;
};

// A flat set of named MemoryFiles.
class MemoryFileSystem final : public FileSystem {
 public:
  // Adds or replaces a file; the returned content stays shared with it.
  std::shared_ptr<FileContent> add(const std::filesystem::path& path, FileContent content);
  // The file's content, or null if there is no such file.
  [[nodiscard]] std::shared_ptr<FileContent> find(const std::filesystem::path& path) const;

  Result<std::unique_ptr<RandomAccessFile>> open(const std::filesystem::path& path, OpenMode mode) override;
  bool exists(const std::filesystem::path& path) override;
  Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status remove(const std::filesystem::path& path) override;
  Result<FileIdentity> identityAt(const std::filesystem::path& path) override;
  Result<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override;
  // Memory files have no links, and their names are never lost.
  bool isLink(const std::filesystem::path&) override { return false; }
  bool isRegularFile(const std::filesystem::path& path) override { return files_.contains(path); }
  Status syncFolder(const std::filesystem::path&) override { return Success(); }

 private:
  std::map<std::filesystem::path, std::shared_ptr<FileContent>> files_;
};

}  // namespace vellmora::test
