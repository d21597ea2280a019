#pragma once
// The game folder as a settings file beside the program keeps it: a portable
// folder (on a USB stick, say) may find itself under another drive letter,
// so a game folder on the program's own drive is kept relative to the
// program's folder, and one on another drive whole.

#include <filesystem>

namespace vellmora {

// `folder` and `programFolder` are whole paths.
[[nodiscard]] std::filesystem::path GameFolderSetting(const std::filesystem::path& folder,
                                                      const std::filesystem::path& programFolder);
// The folder a kept setting names, relative ones from `programFolder`.
[[nodiscard]] std::filesystem::path GameFolderFromSetting(const std::filesystem::path& setting,
                                                          const std::filesystem::path& programFolder);

}  // namespace vellmora
