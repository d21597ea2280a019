#pragma once
// The files in which the Linux launchers keep where their games are:
// Heroic's list of installed GOG games, gog_store/installed.json,
//   {"installed": [{"appName": "1207658930", "install_path": "/home/a/Games/Heroic/X", ...}, ...]}
// and one Lutris game file (YAML) per game, whose "game" section names the
// Wine prefix, the executable and the working folder:
//   game:
//     exe: /home/a/Games/x/drive_c/GOG Games/X/z_vlm__.exe
//     prefix: /home/a/Games/x
// Both come from other programs and may be cut short, damaged or hostile: the
// readers keep what they could read, say what they could not, and bound what
// they keep.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmora {

// Folders a launcher's file names, UTF-8 as the file gives them, in its order.
struct LauncherList {
  std::vector<std::string> folders;
  std::optional<std::string> problem;  // what could not be read, for a note
};

// Entries past this many are left out (with a note): no real list comes near.
inline constexpr std::size_t kMaxLauncherEntries = 256;
// A larger file is no list of games; the search reads no more of it.
inline constexpr std::size_t kMaxLauncherFileSize = std::size_t{4} << 20U;

// The install_path of each entry of Heroic's installed.json.
[[nodiscard]] LauncherList ReadHeroicInstalled(std::string_view json);

// What a Lutris game file's "game" section names; only absolute paths.
struct LutrisGame {
  std::string prefix;                // the Wine prefix; empty for none
  std::vector<std::string> folders;  // the executable's folder, then the working folder, each once
};
[[nodiscard]] LutrisGame ReadLutrisGame(std::string_view yaml);

}  // namespace vellmora
