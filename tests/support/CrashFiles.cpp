/*
 * Keeps two views of a set of files: what the running program sees (names_ and each node's data)
 * and what a power cut would leave (durableNames_ and each node's durable bytes). Calls move state
 * from the first view to the second only through sync() for bytes and syncFolder() for names. An
 * open CrashFile shares its node with the maps, so a write shows at once under the file's names.
 * File and folder operations first pass through operation(), which counts them and stops the run
 * at the chosen one; restart() then decides which view the next run begins with.
 */
#include "tests/support/CrashFiles.h"

#include <algorithm>

namespace vellmora::test {

namespace fs = std::filesystem;

namespace {

// Returned for calls made after the stop, such as those from cleanup while Crashed unwinds; the
// stopping operation itself throws instead. The kind is ReadFailed even when the call was a write.
Error Gone(const std::string& name) { return Error{ErrorKind::ReadFailed, name, "the program has stopped", {}}; }

class CrashFile final : public RandomAccessFile {
 public:
  CrashFile(CrashFileSystem& files, std::shared_ptr<CrashFileSystem::Node> node, std::string name, bool writable)
      : files_(files), node_(std::move(node)), name_(std::move(name)), writable_(writable) {}

  Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (!files_.operation()) return Gone(name_);
    const Bytes& data = node_->data;
    // Reading at or past the end is a success of zero bytes. With 10 bytes of data, a read of 5 at
    // offset 8 gives 2.
    if (offset >= data.size()) return std::size_t{0};
    const std::size_t count = std::min(out.size(), static_cast<std::size_t>(data.size() - offset));
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin());
    return count;
  }
  Status writeAt(std::uint64_t offset, ByteView bytes) override {
    if (!files_.operation()) return Gone(name_);
    // The operation is counted before this refusal, so a rejected write still takes up an index
    // for crashAt().
    if (!writable_) return Error{ErrorKind::WriteFailed, name_, "Bad file descriptor", {}};
    Bytes& data = node_->data;
    // A write past the end leaves zeros in the gap: 2 bytes written at offset 6 of a 4-byte file
    // make it 8 long, with bytes 4 and 5 zero.
    if (data.size() < offset + bytes.size()) data.resize(static_cast<std::size_t>(offset + bytes.size()));
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    return Success();
  }
  Status setSize(std::uint64_t size) override {
    if (!files_.operation()) return Gone(name_);
    if (!writable_) return Error{ErrorKind::WriteFailed, name_, "Bad file descriptor", {}};
    node_->data.resize(static_cast<std::size_t>(size));
    return Success();
  }
  Status sync() override {
    if (!files_.operation()) return Gone(name_);
    // Makes the bytes durable but not the name: a new file also needs syncFolder() on its folder
    // to survive a power cut.
    node_->durable = node_->data;
    return Success();
  }
  Result<std::uint64_t> size() override {
    if (!files_.operation()) return Gone(name_);
    return node_->data.size();
  }
  // Not counted, like unlock(): it runs from destructors (a lock's end), where
  // no stop may be thrown, and a stop just before or after it leaves the same.
  Status close() override {
    unlock();
    return Success();
  }
  const std::string& name() const override { return name_; }
  Result<FileIdentity> identity() override {
    if (!files_.operation()) return Gone(name_);
    // The id belongs to the node, so it stays the same through renames and restarts, and two names
    // for one node compare equal.
    return FileIdentity{1, node_->id};
  }
  Result<std::uint32_t> access() override {
    if (!files_.operation()) return Gone(name_);
    return node_->access;
  }
  // Kept across a power cut: only the names and bytes are modelled as lost.
  Status shareReadAccess(std::uint32_t access) override {
    if (!files_.operation()) return Gone(name_);
    // Takes only the read bits from the argument, forces the owner's read bit on and keeps the
    // owner's write bit as it was. A node at 0644 given 0640 becomes 0440 | 0400 | 0200 = 0640.
    node_->access = (access & 0444U) | 0400U | (node_->access & 0200U);
    return Success();
  }
  Result<bool> tryLock() override {
    if (!files_.operation()) return Gone(name_);
    // The holder is known by its object's address, so asking again through the same open file
    // succeeds, while a second open of the same node is refused.
    if (node_->lockedBy != nullptr && node_->lockedBy != this) return false;
    node_->lockedBy = this;
    return true;
  }
  void unlock() override {
    // The check matters after restart() has cleared the locks: a file left from the stopped run
    // must not release a lock the next run has taken.
    if (node_->lockedBy == this) node_->lockedBy = nullptr;
  }
  bool holdsLock() const override { return node_->lockedBy == this; }
  // The address must not stay in the node after the object is gone, or a later CrashFile at the
  // same address would seem to hold the lock.
  ~CrashFile() override { unlock(); }
  CrashFile(const CrashFile&) = delete;
  CrashFile& operator=(const CrashFile&) = delete;

 private:
  // A reference, so the file system must outlive the files it opened.
  CrashFileSystem& files_;
  // Shared ownership keeps the bytes reachable through an open file after its name is removed or
  // replaced.
  std::shared_ptr<CrashFileSystem::Node> node_;
  std::string name_;
  bool writable_;
};

}  // namespace

// With crashAt(2), operations 0 and 1 run and the third call throws, leaving operations() at 2.
// The flag is set before the throw so that destructors running during the unwinding get false
// here, not a second exception.
bool CrashFileSystem::operation() {
  if (stopped_) return false;
  if (crashAt_ && operations_ == *crashAt_) {
    stopped_ = true;
    throw Crashed{};
  }
  ++operations_;
  return true;
}

void CrashFileSystem::add(const fs::path& path, const Bytes& bytes) {
  // Both maps share one node whose data and durable bytes start equal. Not counted as an
  // operation, so setting up files does not shift the crash index.
  auto node = std::make_shared<Node>(Node{nextId_++, bytes, bytes, nullptr});
  names_[path] = node;
  durableNames_[path] = node;
}

std::optional<Bytes> CrashFileSystem::bytes(const fs::path& path) const {
  const auto it = names_.find(path);
  if (it == names_.end()) return std::nullopt;
  return it->second->data;
}

std::vector<fs::path> CrashFileSystem::names() const {
  std::vector<fs::path> all;
  for (const auto& [name, node] : names_) all.push_back(name);
  return all;
}

// The index is compared for equality with the count since the last restart(), so one already
// passed never fires. restart() clears it, so set it after restarting, not before.
void CrashFileSystem::crashAt(std::optional<std::uint64_t> index) { crashAt_ = index; }

void CrashFileSystem::restart(bool powerCut) {
  if (powerCut) {
    // Names go back first, so the loop below also reaches nodes whose removal or rename was never
    // synced. A file created but not followed by syncFolder() disappears here.
    names_ = durableNames_;
    // A file whose name was synced but whose bytes never were comes back empty if it was made by
    // open().
    for (auto& [name, node] : names_) node->data = node->durable;
  }
  // Without a power cut the durable view is left alone, so unsynced work carried into the next run
  // can still be lost by a later cut.
  for (auto& [name, node] : names_) node->lockedBy = nullptr;
  stopped_ = false;
  crashAt_.reset();
  operations_ = 0;
}

Result<std::unique_ptr<RandomAccessFile>> CrashFileSystem::open(const fs::path& path, OpenMode mode) {
  if (!operation()) return Gone(DisplayPath(path));
  const auto it = names_.find(path);
  if (mode == OpenMode::CreateNew) {
    if (it != names_.end()) return Error{ErrorKind::OpenFailed, DisplayPath(path), "File exists", {}};
    // The new node starts with empty durable bytes and its name goes into names_ only, so neither
    // survives a power cut yet.
    auto node = std::make_shared<Node>(Node{nextId_++, {}, {}, nullptr});
    names_[path] = node;
    return std::unique_ptr<RandomAccessFile>(std::make_unique<CrashFile>(*this, node, DisplayPath(path), true));
  }
  if (it == names_.end()) return Error{ErrorKind::OpenFailed, DisplayPath(path), "No such file or directory", {}};
  // Only Update gives a writable file here; other modes for an existing file refuse writeAt() and
  // setSize().
  return std::unique_ptr<RandomAccessFile>(
      std::make_unique<CrashFile>(*this, it->second, DisplayPath(path), mode == OpenMode::Update));
}

bool CrashFileSystem::exists(const fs::path& path) { return operation() && names_.contains(path); }

// Two operations, as a file system without a one-step rename makes it: the
// new name linked, then the old one removed, so a stop between them leaves
// one file under both names.
Status CrashFileSystem::renameNoReplace(const fs::path& from, const fs::path& to) {
  if (!operation()) return Gone(DisplayPath(to));
  // The target is checked before the source, so when the target is taken the answer is NameTaken
  // even if the source is missing.
  if (names_.contains(to)) return Error{ErrorKind::NameTaken, DisplayPath(to), "File exists", {}};
  const auto it = names_.find(from);
  if (it == names_.end()) return Error{ErrorKind::WriteFailed, DisplayPath(from), "No such file or directory", {}};
  names_[to] = it->second;
  if (!operation()) return Gone(DisplayPath(from));
  names_.erase(from);
  return Success();
}

Status CrashFileSystem::renameReplacing(const fs::path& from, const fs::path& to) {
  if (!operation()) return Gone(DisplayPath(to));
  const auto it = names_.find(from);
  if (it == names_.end()) return Error{ErrorKind::WriteFailed, DisplayPath(from), "No such file or directory", {}};
  // One operation covers both steps: a stop leaves either the old state or, at the next operation,
  // the finished rename, never both names.
  names_[to] = it->second;
  names_.erase(from);
  return Success();
}

Status CrashFileSystem::remove(const fs::path& path) {
  if (!operation()) return Gone(DisplayPath(path));
  // Removing a missing name succeeds. The durable name stays until syncFolder(), so a power cut
  // before that brings the file back.
  names_.erase(path);
  return Success();
}

Result<FileIdentity> CrashFileSystem::identityAt(const fs::path& path) {
  if (!operation()) return Gone(DisplayPath(path));
  const auto it = names_.find(path);
  if (it == names_.end()) return Error{ErrorKind::ReadFailed, DisplayPath(path), "No such file or directory", {}};
  return FileIdentity{1, it->second->id};
}

Result<std::vector<fs::path>> CrashFileSystem::list(const fs::path& folder) {
  if (!operation()) return Gone(DisplayPath(folder));
  std::vector<fs::path> inside;
  // Matches direct children only, by exact parent path; an unknown folder gives an empty list, not
  // an error.
  for (const auto& [name, node] : names_)
    if (name.parent_path() == folder) inside.push_back(name);
  return inside;
}

bool CrashFileSystem::isLink(const fs::path&) {
  static_cast<void>(operation());
  return false;  // no links here
}

bool CrashFileSystem::isRegularFile(const fs::path& path) { return operation() && names_.contains(path); }

Status CrashFileSystem::syncFolder(const fs::path& folder) {
  if (!operation()) return Gone(DisplayPath(folder));
  // Old durable names in the folder are dropped before the current ones are copied, or removed and
  // renamed files would return after a cut. Only this folder is touched: after a move between
  // folders, syncing just the target leaves the file durable under both names.
  for (auto it = durableNames_.begin(); it != durableNames_.end();)
    it = it->first.parent_path() == folder ? durableNames_.erase(it) : std::next(it);
  for (const auto& [name, node] : names_)
    if (name.parent_path() == folder) durableNames_[name] = node;
  return Success();
}

}  // namespace vellmora::test
