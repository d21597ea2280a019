#include "editor/GameFolderSetting.h"

#include <cwctype>

namespace vellmora {

namespace fs = std::filesystem;

namespace {

// Drive letters name the same drive in either case, so one is written for both.
[[nodiscard]] fs::path DriveInCapitals(const fs::path& path) {
  fs::path::string_type text = path.native();
  if (text.size() >= 2 && text[1] == ':')
    text[0] = static_cast<fs::path::value_type>(std::towupper(static_cast<wint_t>(text[0])));
  return text;
}

}  // namespace

fs::path GameFolderSetting(const fs::path& folder, const fs::path& programFolder) {
  if (!folder.is_absolute() || !programFolder.is_absolute()) return folder;
  const fs::path from = DriveInCapitals(programFolder.lexically_normal());
  const fs::path to = DriveInCapitals(folder.lexically_normal());
  // Another drive (or share) has no path relative to this one.
  if (to.root_name() != from.root_name()) return folder;
  const fs::path relative = to.lexically_relative(from);
  return relative.empty() ? folder : relative;
}

fs::path GameFolderFromSetting(const fs::path& setting, const fs::path& programFolder) {
  if (setting.is_absolute() || setting.has_root_name()) return setting;
  return (programFolder / setting).lexically_normal();
}

}  // namespace vellmora
