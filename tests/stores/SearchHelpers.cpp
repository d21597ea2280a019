/*
 * Builds game folders, runs FindGames under a time limit, answers questions about its result, and
 * stands in for a share that hangs. HangingFileSystem hands its work to the OS file system, but
 * some calls first pass through waitAt, which blocks below one folder until release. Its two flags
 * are shared between threads and guarded by one mutex.
 */
#include "tests/stores/SearchHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <future>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace vellmora::test {

namespace fs = std::filesystem;

void MakeGame(const fs::path& folder) {
  WriteText(folder / "z_vlm__.exe", "MZ");
  WriteText(folder / "data" / "Ship.dat", "catalogue");
}

// Puts a backslash before a backslash or quote: C:\a becomes C:\\a.
std::string Escaped(const fs::path& path) {
  std::string text;
  for (const char c : DisplayPath(path)) {
    if (c == '\\' || c == '"') text += '\\';
    text += c;
  }
  return text;
}

std::shared_ptr<FileSystem> Os() { return NewOsFileSystem(); }

GameSearchResult Search(std::shared_ptr<FileSystem> files, std::shared_ptr<Registry> registry,
                        const SearchPlaces& places, std::chrono::milliseconds deadline) {
  // The lambda borrows the arguments by reference, which holds because this function never returns
  // before the task has ended.
  auto done = std::async(std::launch::async, [&] { return FindGames(files, registry, places, deadline); });
  if (done.wait_for(deadline + std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the search did not return after its deadline";
    // Returning would not help: the destructor of a std::async future waits for its task, so the
    // test would hang after all.
    std::abort();
  }
  return done.get();
}

std::vector<fs::path> Folders(const GameSearchResult& result) {
  std::vector<fs::path> folders;
  for (const FoundGame& game : result.found) folders.push_back(game.folder);
  return folders;
}

// The pointer leads into `result`, so it is valid only while that object lives unchanged; do not
// pass a temporary.
const FoundGame* FoundAt(const GameSearchResult& result, const fs::path& folder) {
  const auto it = std::find_if(result.found.begin(), result.found.end(),
                               [&](const FoundGame& game) { return game.folder == folder; });
  return it == result.found.end() ? nullptr : &*it;
}

bool Mentions(const std::vector<std::string>& notes, const std::string& part) {
  return std::any_of(notes.begin(), notes.end(),
                     [&](const std::string& note) { return note.find(part) != std::string::npos; });
}

bool Linked(const fs::path& target, const fs::path& link) {
  std::error_code error;
  // An error here is overwritten by the next call, which fails too if the parent folder is
  // missing.
  fs::create_directories(link.parent_path(), error);
  fs::create_directory_symlink(target, link, error);
  return !error;
}

void HangingFileSystem::release() {
  const std::lock_guard lock(mutex_);
  // Set under the mutex so that a waiter about to sleep cannot miss it. Nothing resets it, so
  // later calls pass at once.
  released_ = true;
  changed_.notify_all();
}

bool HangingFileSystem::reached() {
  const std::lock_guard lock(mutex_);
  return reached_;
}

Result<std::unique_ptr<RandomAccessFile>> HangingFileSystem::open(const fs::path& path, OpenMode mode) {
  waitAt(path);
  return os_->open(path, mode);
}

bool HangingFileSystem::exists(const fs::path& path) {
  waitAt(path);
  return os_->exists(path);
}

Status HangingFileSystem::renameNoReplace(const fs::path& from, const fs::path& to) {
  // Goes straight to the OS without waiting, as do remove, isLink, isRegularFile and syncFolder.
  return os_->renameNoReplace(from, to);
}

Status HangingFileSystem::remove(const fs::path& path) { return os_->remove(path); }

Result<FileIdentity> HangingFileSystem::identityAt(const fs::path& path) {
  waitAt(path);
  return os_->identityAt(path);
}

Result<std::vector<fs::path>> HangingFileSystem::list(const fs::path& folder) {
  waitAt(folder);
  return os_->list(folder);
}

bool HangingFileSystem::isLink(const fs::path& path) { return os_->isLink(path); }
bool HangingFileSystem::isRegularFile(const fs::path& path) { return os_->isRegularFile(path); }
Status HangingFileSystem::syncFolder(const fs::path& folder) { return os_->syncFolder(folder); }

void HangingFileSystem::waitAt(const fs::path& path) {
  // Compares whole path elements: with /h/drive_c hung, /h/drive_c/x waits but /h/drive_c2 does
  // not. Links and ".." are not resolved.
  const auto [end, ignored] = std::mismatch(hung_.begin(), hung_.end(), path.begin(), path.end());
  if (end != hung_.end()) return;
  std::unique_lock lock(mutex_);
  reached_ = true;
  changed_.wait(lock, [this] { return released_; });
}

}  // namespace vellmora::test
