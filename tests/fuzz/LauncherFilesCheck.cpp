// Heroic's list of installed games and a Lutris game file, files other
// programs write, over arbitrary text.
#include <algorithm>
#include <cstdio>
#include <string>

#include "stores/LauncherFiles.h"
#include "tests/fuzz/FuzzChecks.h"

namespace vellmora::fuzz {

namespace {

// The list as Heroic writes it, each path escaped as JSON.
std::string Written(const std::vector<std::string>& folders) {
  std::string json = "{\"installed\": [";
  for (const std::string& folder : folders) {
    // A closing bracket of the list as last character means no entry has been written yet; later
    // entries find the brace of the one before and get a comma first.
    json += (json.back() == '[' ? "" : ", ");
    json += "{\"install_path\": \"";
    for (const char c : folder) {
      if (c == '\\' || c == '"') {
        json += '\\';
        // Quotes and backslashes would otherwise end the string early or start an escape that the
        // path never had.
        json += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
        json += escaped;
      } else {
        json += c;
      }
    }
    json += "\"}";
  }
  return json + "]}";
}

[[nodiscard]] bool Usable(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

}  // namespace

// Both readers get the same text, whichever format it resembles, so each also meets input meant
// for the other.
Finding CheckLauncherFilesText(ByteView input) {
  const std::string text(input.begin(), input.end());
  const LauncherList list = ReadHeroicInstalled(text);
  if (list.folders.size() > kMaxLauncherEntries) return "more games than the bound were kept";
  if (!std::all_of(list.folders.begin(), list.folders.end(), Usable)) return "an empty or NUL-bearing path was taken";
  if (list.folders.size() == kMaxLauncherEntries && !list.problem) return "the bound was reached without a note";
  // Empty and NUL-bearing paths are ruled out by now, so a difference here points to how the
  // reader handles escapes, order or repeated folders.
  const LauncherList again = ReadHeroicInstalled(Written(list.folders));
  if (again.problem) return "its own list of what was read is refused: " + *again.problem;
  if (again.folders != list.folders) return "its own list of what was read reads back differently";

  const LutrisGame game = ReadLutrisGame(text);
  // An empty prefix is accepted, whereas an empty game folder below is a finding, since it cannot
  // start with a slash.
  if (!game.prefix.empty() && (!game.prefix.starts_with('/') || !Usable(game.prefix)))
    return "a prefix that is no absolute path was taken";
  for (const std::string& folder : game.folders) {
    if (!folder.starts_with('/') || !Usable(folder)) return "a game folder that is no absolute path was taken";
    // The count includes the folder itself, so 1 means it has no duplicate.
    if (std::count(game.folders.begin(), game.folders.end(), folder) != 1) return "a game folder was taken twice";
  }
  return std::nullopt;
}

}  // namespace vellmora::fuzz
