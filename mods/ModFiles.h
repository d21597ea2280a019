#pragma once
// Mod files on disk: read whole within a bound, and written only as new files.

#include <filesystem>
#include <istream>
#include <string>

#include "os/FileSystem.h"
#include "mods/ModFile.h"

namespace vellmora::mods {

// Reads the file's text; a file far larger than any mod file is refused unread.
[[nodiscard]] Result<std::string> ReadModText(FileSystem& fs, const std::filesystem::path& path);
// The same from a stream (standard input), named `name` in messages.
[[nodiscard]] Result<std::string> ReadModText(std::istream& in, const std::string& name);

// A sheet (CSV) read whole; one over kSheetLimit is refused as a BadSheet before it is parsed.
[[nodiscard]] Result<std::string> ReadSheetText(FileSystem& fs, const std::filesystem::path& path);
[[nodiscard]] Result<std::string> ReadSheetText(std::istream& in, const std::string& name);

// A new file at `path` holding `text`, synced; removed again if any step fails.
[[nodiscard]] Status CreateModFile(FileSystem& fs, const std::filesystem::path& path, const std::string& text);

// A mod file over one of the game folder's own files, or at one of the game
// file's own names in its folder (its backup, their temporary copies) by any
// path, would damage the game or block every later write: refused, also on
// Windows for a stream inside a file (craft/OwnFiles.h).
[[nodiscard]] Status CheckNotTheGameFilesName(FileSystem& fs, const std::filesystem::path& gamePath,
                                              const std::filesystem::path& path);

// Replaces the file at `path` with one holding `text`: written whole and
// synced under a fresh name beside it, made exclusively, then given the name
// in one step, so that at every moment the name holds the old file or the new
// one, whole. A file left by a run that was killed is neither used nor removed.
[[nodiscard]] Status ReplaceModFile(FileSystem& fs, const std::filesystem::path& path, const std::string& text);

// Writes `text` to a new file that replaces nothing (the game folder's files
// must never be overwritten by a mistyped name); a file half written is removed.
[[nodiscard]] Status WriteNewModFile(FileSystem& fs, const std::filesystem::path& path, const std::string& text);

}  // namespace vellmora::mods
