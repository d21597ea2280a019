// Steam's library list, a file another program writes, over arbitrary text.
#include <string>
#include <vector>

#include "stores/LibraryFolders.h"
#include "tests/fuzz/FuzzChecks.h"

namespace vellmora::fuzz {

namespace {

// The list in the current form, each path escaped as Steam escapes it.
std::string Written(const std::vector<std::string>& paths) {
  std::string text = "\"libraryfolders\"\n{\n";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"";
    for (const char c : paths[i]) {
      if (c == '\\' || c == '"') text += '\\';
      text += c;
    }
    text += "\"\n\t}\n";
  }
  return text + "}\n";
}

}  // namespace

Finding CheckLibraryFoldersText(ByteView input) {
  const std::string text(input.begin(), input.end());
  const LibraryList list = ReadLibraryFolders(text);
  if (list.paths.size() > kMaxLibraries) return "more libraries than the bound were kept";
  for (const std::string& path : list.paths) {
    if (path.empty()) return "an empty path was taken";
    if (path.find('\0') != std::string::npos) return "a path with a NUL was taken";
  }
  // A list of exactly the bound loses nothing and needs no note; one library more must be told.
  if (list.paths.size() == kMaxLibraries && !list.problem) {
    std::vector<std::string> more = list.paths;
    more.push_back("/one more library");
    if (!ReadLibraryFolders(Written(more)).problem) return "a library past the bound was dropped without a note";
  }
  // What was read, written as Steam writes it, reads back the same.
  const LibraryList again = ReadLibraryFolders(Written(list.paths));
  if (again.problem) return "its own list of what was read is refused: " + *again.problem;
  if (again.paths != list.paths) return "its own list of what was read reads back differently";
  return std::nullopt;
}

}  // namespace vellmora::fuzz
