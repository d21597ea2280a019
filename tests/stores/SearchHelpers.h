#pragma once
// What the game search's tests share: game folders made on disk, the search
// run without hanging, and questions about its result.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stores/GameSearch.h"

namespace vellmora::test {

// z_vlm__.exe and data/Ship.dat in `folder`.
void MakeGame(const std::filesystem::path& folder);
// A path as a libraryfolders.vdf or a registry file writes it.
[[nodiscard]] std::string Escaped(const std::filesystem::path& path);
// The OS's files, owned, as the workers hold them.
[[nodiscard]] std::shared_ptr<FileSystem> Os();
// Runs the search, failing instead of hanging.
[[nodiscard]] GameSearchResult Search(std::shared_ptr<FileSystem> files, std::shared_ptr<Registry> registry,
                                      const SearchPlaces& places,
                                      std::chrono::milliseconds deadline = kGameSearchDeadline);
[[nodiscard]] std::vector<std::filesystem::path> Folders(const GameSearchResult& result);
[[nodiscard]] const FoundGame* FoundAt(const GameSearchResult& result, const std::filesystem::path& folder);
[[nodiscard]] bool Mentions(const std::vector<std::string>& notes, const std::string& part);
// A symbolic link to a folder; false where none can be made.
[[nodiscard]] bool Linked(const std::filesystem::path& target, const std::filesystem::path& link);

// Passes through to the OS, but any call below `hung` waits until released,
// as a network share that stopped answering.
class HangingFileSystem final : public FileSystem {
 public:
  explicit HangingFileSystem(std::filesystem::path hung) : hung_(std::move(hung)) {}
  void release();
  [[nodiscard]] bool reached();

  Result<std::unique_ptr<RandomAccessFile>> open(const std::filesystem::path& path, OpenMode mode) override;
  bool exists(const std::filesystem::path& path) override;
  Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status remove(const std::filesystem::path& path) override;
  Result<FileIdentity> identityAt(const std::filesystem::path& path) override;
  Result<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override;
  bool isLink(const std::filesystem::path& path) override;
  bool isRegularFile(const std::filesystem::path& path) override;
  Status syncFolder(const std::filesystem::path& folder) override;

 private:
  std::shared_ptr<FileSystem> os_ = NewOsFileSystem();
  std::filesystem::path hung_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  bool reached_ = false;

  void waitAt(const std::filesystem::path& path);
};

}  // namespace vellmora::test
