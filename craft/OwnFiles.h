#pragma once
// The game folder's own files (the game file, its backup's name, the
// temporary copies a backup is made in, the catalogue, and the mod stack's
// record, its temporary, the dated backups and the game files a forced
// restore kept), which no output of
// either program may reach under any name: not a file it writes (export -o),
// not standard output or error that the shell aimed there. Files are told
// apart by identity, so a link, a bind mount or a name differing in case
// cannot pass for another file; a name not taken yet by its folder's identity
// and its name as the file system compares it.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/Console.h"
#include "os/FileSystem.h"

namespace vellmora {

// One of the game folder's own files, with what it is to the user.
struct OwnFile {
  std::filesystem::path path;
  std::string_view role;  // "the game file", "the game file's backup", ...
  bool isGameFile = false;
};

// The own files that stand in `gameFolder` now, each by its own name.
[[nodiscard]] std::vector<OwnFile> OwnFilesOf(FileSystem& fs, const std::filesystem::path& gameFolder);

// A file name as a file system that ignores case compares it: ASCII letters
// in lower case (and the Kelvin sign as "k", which such systems fold so); on
// Windows also without the trailing dots and spaces it drops.
[[nodiscard]] std::string FoldedName(const std::filesystem::path& name);

// What a file to be written at `target` would reach.
enum class TargetKind {
  Free,     // none of the game folder's own files
  OwnName,  // a name the game file, its backup or a temporary uses, in the game folder by any path
  OwnFile,  // an own file that exists (the catalogue too), under another name
  Stream,   // on Windows, a data stream of a file ("z_vlm__.exe::$DATA")
};
[[nodiscard]] TargetKind JudgeTarget(FileSystem& fs, const std::filesystem::path& gameFolder,
                                     const std::filesystem::path& target);

// The own files standard output and standard error lead to, if any.
struct StreamsAtOwnFiles {
  std::optional<OwnFile> output;
  std::optional<OwnFile> error;
  bool gameFileEmptied = false;  // one of them is the game file, which holds no byte now
  bool backupNameEmpty = false;  // one of them is the backup's name, where an empty file stands now
  [[nodiscard]] bool any() const { return output || error; }
};
[[nodiscard]] StreamsAtOwnFiles FindStreamsAtOwnFiles(FileSystem& fs, const std::filesystem::path& gameFolder);

// What to tell the user, `restore` being `program`'s way to put the game
// file back: which stream is which file, that nothing was done, and where the
// shell has already emptied the game file, that it did and how to put it back.
[[nodiscard]] std::string DescribeStreamsAtOwnFiles(const StreamsAtOwnFiles& found,
                                                    const std::filesystem::path& gameFolder, FileSystem& fs,
                                                    std::string_view restoreCommand);

// For a window program, which prints only warnings: a standard stream that
// leads to an own file of any of `folders` is opened on the null device
// instead, so nothing printed can reach it. Whether any was.
bool DivertStreamsFromOwnFiles(FileSystem& fs, std::span<const std::filesystem::path> folders);

}  // namespace vellmora
