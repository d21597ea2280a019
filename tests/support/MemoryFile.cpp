/*
 * Implements files as shared FileContent objects that a MemoryFileSystem maps by path and
 * MemoryFile handles read and change. Reads combine the described filler and the stored bytes,
 * while a write into the filler first turns its tail into stored bytes. Handles and map share
 * ownership, so content outlives a removed name while a handle is open. Locks and access bits live
 * in the content, which makes them common to its handles.
 */
#include "tests/support/MemoryFile.h"

#include <algorithm>
#include <cassert>

namespace vellmora::test {

namespace fs = std::filesystem;

std::uint8_t FileContent::at(std::uint64_t offset) const {
  assert(offset < size());
  return offset < prefixLength ? prefixByte : stored[static_cast<std::size_t>(offset - prefixLength)];
}

// A read can span both parts. With a prefix of 10 and 4 stored bytes, reading 5 at offset 8 fills
// 2 from the prefix, then copies 3 from the start of `stored`.
std::size_t FileContent::copyOut(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset >= size()) return 0;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size() - offset));
  std::size_t done = 0;
  if (offset < prefixLength) {
    done = static_cast<std::size_t>(std::min<std::uint64_t>(count, prefixLength - offset));
    std::fill_n(out.begin(), done, prefixByte);
  }
  // A read that ends inside the prefix must stop here: with offset 2, count 3 and a prefix of 10,
  // the subtraction below would wrap below zero.
  if (done == count) return count;
  const auto from = static_cast<std::size_t>(offset + done - prefixLength);
  std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(from), count - done,
              out.begin() + static_cast<std::ptrdiff_t>(done));
  return count;
}

void FileContent::storeFrom(std::uint64_t offset) {
  if (offset >= prefixLength) return;
  // The bytes stay the same and only their form changes: with a prefix of 10 and offset 7, three
  // filler bytes go to the front of `stored` and the prefix shrinks to 7. A write near the start
  // therefore stores almost the whole prefix.
  stored.insert(stored.begin(), static_cast<std::size_t>(prefixLength - offset), prefixByte);
  prefixLength = offset;
}

std::optional<std::uint64_t> FirstDifference(const FileContent& a, const FileContent& b) {
  const std::uint64_t common = std::min(a.size(), b.size());
  // Where both are described filler they differ at once or not at all.
  const std::uint64_t bothFiller = std::min({a.prefixLength, b.prefixLength, common});
  // Comparing one byte settles the whole shared filler, so the loop can start after it.
  if (bothFiller > 0 && a.prefixByte != b.prefixByte) return 0;
  Bytes left(64 * 1024);
  Bytes right(left.size());
  for (std::uint64_t offset = bothFiller; offset < common; offset += left.size()) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left.size(), common - offset));
    (void)a.copyOut(offset, std::span(left).first(count));
    (void)b.copyOut(offset, std::span(right).first(count));
    const auto end = left.begin() + static_cast<std::ptrdiff_t>(count);
    const auto differs = std::mismatch(left.begin(), end, right.begin()).first;
    if (differs != end) return offset + static_cast<std::uint64_t>(differs - left.begin());
  }
  // All common bytes matched, so the first difference is where the shorter one ends: sizes 5 and 8
  // give 5.
  if (a.size() != b.size()) return common;
  return std::nullopt;
}

MemoryFile::MemoryFile(std::string name, std::shared_ptr<FileContent> content)
    : name_(std::move(name)), content_(std::move(content)) {}

// The same error serves each call on a closed file, so a failed write also reports ReadFailed.
Error MemoryFile::closedError() const { return Error{ErrorKind::ReadFailed, name_, "Bad file descriptor", {}}; }

Result<std::size_t> MemoryFile::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!content_) return closedError();
  return content_->copyOut(offset, out);
}

Status MemoryFile::writeAt(std::uint64_t offset, ByteView bytes) {
  if (!content_) return closedError();
  FileContent& content = *content_;
  // An empty write returns before storeFrom(), so it neither unpacks filler nor grows the file.
  if (bytes.empty()) return Success();
  content.storeFrom(offset);
  // storeFrom() has made sure the prefix ends at or before `offset`, so this cannot wrap.
  const auto from = static_cast<std::size_t>(offset - content.prefixLength);
  // A gap past the old end becomes zeros, not filler: with a prefix of 10 and 2 stored bytes,
  // writing 3 at offset 15 grows `stored` to 8 and leaves bytes 12 to 14 zero.
  if (from + bytes.size() > content.stored.size()) content.stored.resize(from + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), content.stored.begin() + static_cast<std::ptrdiff_t>(from));
  return Success();
}

Status MemoryFile::setSize(std::uint64_t size) {
  if (!content_) return closedError();
  FileContent& content = *content_;
  // Cutting into the prefix shortens the description and drops everything stored. Otherwise only
  // `stored` changes: a prefix of 10 with 4 stored bytes, set to 12, keeps 2.
  if (size < content.prefixLength) {
    content.prefixLength = size;
    content.stored.clear();
  } else {
    content.stored.resize(static_cast<std::size_t>(size - content.prefixLength), 0);
  }
  return Success();
}

Status MemoryFile::sync() {
  if (!content_) return closedError();
  return Success();
}

Result<std::uint64_t> MemoryFile::size() {
  if (!content_) return closedError();
  return content_->size();
}

Status MemoryFile::close() {
  if (!content_) return closedError();
  // The lock must go before the content is released, since unlock() finds it through content_.
  unlock();
  content_.reset();
  return Success();
}

namespace {

// The content's address is its identity, so a rename keeps it and two contents alive at once never
// share one.
FileIdentity IdentityOf(const FileContent& content) {
  return FileIdentity{0, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&content))};
}

}  // namespace

Result<FileIdentity> MemoryFile::identity() {
  if (!content_) return closedError();
  return IdentityOf(*content_);
}

Result<std::uint32_t> MemoryFile::access() {
  if (!content_) return closedError();
  return content_->access;
}

Status MemoryFile::shareReadAccess(std::uint32_t access) {
  if (!content_) return closedError();
  // Only read bits come from the argument; the owner can always read and keeps its write bit.
  // Content at 0644 given 0400 becomes 0600.
  content_->access = (access & 0444U) | 0400U | (content_->access & 0200U);
  return Success();
}

Result<bool> MemoryFile::tryLock() {
  if (!content_) return closedError();
  if (content_->lockedBy != nullptr && content_->lockedBy != this) return false;
  content_->lockedBy = this;
  return true;
}

void MemoryFile::unlock() {
  if (holdsLock()) content_->lockedBy = nullptr;
}

bool MemoryFile::holdsLock() const { return content_ && content_->lockedBy == this; }

std::shared_ptr<FileContent> MemoryFileSystem::add(const fs::path& path, FileContent content) {
  auto shared = std::make_shared<FileContent>(std::move(content));
  // Replacing a path leaves handles on the old content working with it; only later opens see the
  // new one.
  files_[path] = shared;
  return shared;
}

std::shared_ptr<FileContent> MemoryFileSystem::find(const fs::path& path) const {
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : it->second;
}

Result<std::unique_ptr<RandomAccessFile>> MemoryFileSystem::open(const fs::path& path, OpenMode mode) {
  auto content = find(path);
  if (mode == OpenMode::CreateNew) {
    if (content) return Error{ErrorKind::OpenFailed, DisplayPath(path), "File exists", {}};
    content = add(path, {});
  } else if (!content) {
    return Error{ErrorKind::OpenFailed, DisplayPath(path), "No such file or directory", {}};
  }
  // The mode is not passed on, so a handle's behaviour does not depend on how it was opened.
  return std::unique_ptr<RandomAccessFile>(std::make_unique<MemoryFile>(DisplayPath(path), std::move(content)));
}

bool MemoryFileSystem::exists(const fs::path& path) { return files_.contains(path); }

Status MemoryFileSystem::renameNoReplace(const fs::path& from, const fs::path& to) {
  if (files_.contains(to)) return Error{ErrorKind::NameTaken, DisplayPath(to), "File exists", {}};
  // Taking the map node out lets its key change without touching the content, so open handles and
  // locks stay valid.
  auto moved = files_.extract(from);
  if (moved.empty()) return Error{ErrorKind::WriteFailed, DisplayPath(from), "No such file or directory", {}};
  moved.key() = to;
  files_.insert(std::move(moved));
  return Success();
}

Status MemoryFileSystem::renameReplacing(const fs::path& from, const fs::path& to) {
  auto moved = files_.extract(from);
  if (moved.empty()) return Error{ErrorKind::WriteFailed, DisplayPath(from), "No such file or directory", {}};
  // Comes after the source is known to exist, so a failed rename leaves the target in place. It is
  // needed because insert() does not replace an existing key.
  files_.erase(to);
  moved.key() = to;
  files_.insert(std::move(moved));
  return Success();
}

Status MemoryFileSystem::remove(const fs::path& path) {
  // A missing path is also a success.
  files_.erase(path);
  return Success();
}

Result<FileIdentity> MemoryFileSystem::identityAt(const fs::path& path) {
  const auto content = find(path);
  if (!content) return Error{ErrorKind::ReadFailed, DisplayPath(path), "No such file or directory", {}};
  return IdentityOf(*content);
}

Result<std::vector<fs::path>> MemoryFileSystem::list(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& [path, content] : files_)
    if (path.parent_path() == folder) names.push_back(path);
  return names;
}

}  // namespace vellmora::test
