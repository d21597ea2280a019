#pragma once
// A folder of files in memory that counts every file operation and can stop
// the program at any one of them: as a crash does (what the OS was given
// stays), or as a power cut does (only what a sync of the file, or of the
// folder for names, made durable stays). The stop is an exception no code
// under test catches, thrown in place of the operation.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "os/FileSystem.h"

namespace vellmora::test {

// Thrown at the operation the crash was set at; deliberately no std::exception.
struct Crashed {};

class CrashFileSystem final : public FileSystem {
 public:
  // A file whose bytes and name are already durable.
  void add(const std::filesystem::path& path, const Bytes& bytes);
  // What the name leads to now, if anything.
  [[nodiscard]] std::optional<Bytes> bytes(const std::filesystem::path& path) const;
  [[nodiscard]] std::vector<std::filesystem::path> names() const;

  // The next run stops at operation `index` (from 0); none: it runs through.
  void crashAt(std::optional<std::uint64_t> index);
  [[nodiscard]] std::uint64_t operations() const { return operations_; }
  // After a stop: the program is gone (its locks with it) and, for a power
  // cut, everything not durable is lost. Counting starts again.
  void restart(bool powerCut);

  Result<std::unique_ptr<RandomAccessFile>> open(const std::filesystem::path& path, OpenMode mode) override;
  bool exists(const std::filesystem::path& path) override;
  Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status remove(const std::filesystem::path& path) override;
  Result<FileIdentity> identityAt(const std::filesystem::path& path) override;
  Result<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override;
  bool isLink(const std::filesystem::path& path) override;
  bool isRegularFile(const std::filesystem::path& path) override;
  Status syncFolder(const std::filesystem::path& folder) override;

  struct Node {
    std::uint64_t id = 0;
    Bytes data;
    Bytes durable;
    const void* lockedBy = nullptr;
    std::uint32_t access = 0644;
  };
  // Counts one operation; throws Crashed at the chosen one; false once stopped.
  [[nodiscard]] bool operation();

 private:
  std::map<std::filesystem::path, std::shared_ptr<Node>> names_;
  std::map<std::filesystem::path, std::shared_ptr<Node>> durableNames_;
  std::uint64_t nextId_ = 1;
  std::uint64_t operations_ = 0;
  std::optional<std::uint64_t> crashAt_;
  bool stopped_ = false;
};

}  // namespace vellmora::test
