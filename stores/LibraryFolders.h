#pragma once
// Steam's list of its game libraries, libraryfolders.vdf: a KeyValues text of
// quoted keys and values in nested braces. Two forms are met: the current one,
//   "libraryfolders" { "0" { "path" "D:\\Lib" ... } ... }
// and the older one, where each numbered key holds the path itself,
//   "LibraryFolders" { "1" "D:\\Lib" }.
// Keys are case-insensitive and "\\" is an escape. The file comes from
// another program and may be cut short, damaged or hostile: the reader keeps
// what it could read and says what it could not, and bounds what it keeps.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmora {

struct LibraryList {
  std::vector<std::string> paths;      // UTF-8, as the file gives them, in its order
  std::optional<std::string> problem;  // what could not be read, for a note
};

// Libraries past this many are left out (with a note): no real list comes near.
inline constexpr std::size_t kMaxLibraries = 64;
// A larger file is no library list; the search reads no more of it.
inline constexpr std::size_t kMaxLibraryFileSize = std::size_t{4} << 20U;

[[nodiscard]] LibraryList ReadLibraryFolders(std::string_view text);

}  // namespace vellmora
