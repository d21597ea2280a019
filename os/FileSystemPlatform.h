#pragma once
// What the POSIX and the Windows files of the file system each give in their
// own way (FileSystemPosix.cpp, FileSystemWindows.cpp); FileSystem.cpp builds
// the open files and the file system on it. Only os/ includes this.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "os/FileSystem.h"

namespace vellmora::platform {

// The stream operations the C library names differently on each system; like
// it, each gives 0 (or the offset) on success and -1 with errno set.
[[nodiscard]] int SeekTo(std::FILE* f, std::uint64_t offset);
[[nodiscard]] std::int64_t TellEnd(std::FILE* f);
[[nodiscard]] int SyncToDisk(std::FILE* f);
[[nodiscard]] int SetLength(std::FILE* f, std::uint64_t size);

// The questions and changes of an open stream that FileSystem.h's
// RandomAccessFile describes, `name` being the file's for its messages.
[[nodiscard]] Result<FileIdentity> IdentityOf(std::FILE* f, const std::string& name);
[[nodiscard]] Result<std::uint32_t> AccessOf(std::FILE* f, const std::string& name);
[[nodiscard]] Status ShareReadAccess(std::FILE* f, std::uint32_t access, const std::string& name);
[[nodiscard]] Result<bool> TryLock(std::FILE* f, const std::string& name);
void Unlock(std::FILE* f);

// The kernel's own copy of `size` bytes from `source` over `target`, where
// the system has one; nothing when it declines, so the caller copies itself.
[[nodiscard]] std::optional<std::uint64_t> KernelCopy(std::FILE* source, std::FILE* target, std::uint64_t size,
                                                      const std::function<bool()>& stop);

// Opens `path` as `mode` asks, never waiting on a FIFO or a device.
[[nodiscard]] std::FILE* OpenStream(const std::filesystem::path& path, OpenMode mode);
// Why an open stream is no regular file, or nothing when it is one.
[[nodiscard]] std::optional<std::string> WhyNotARegularFile(std::FILE* f);

// FileSystem's own members, each system its own way.
[[nodiscard]] Status RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
[[nodiscard]] Result<FileIdentity> IdentityAt(const std::filesystem::path& path);
[[nodiscard]] Status SyncFolder(const std::filesystem::path& folder);
[[nodiscard]] std::optional<FileIdentity> StandardStreamIdentity(int descriptor);
[[nodiscard]] Status RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vellmora::platform
