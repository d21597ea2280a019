#include "editor/GameFolderSetting.h"

#include <algorithm>
#include <cwctype>

namespace vellmora {

namespace fs = std::filesystem;

namespace {

// Drive letters are the same drive in either case.
[[nodiscard]] bool SameDrive(const fs::path& a, const fs::path& b) {
  const auto x = a.root_name().native();
  const auto y = b.root_name().native();
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](auto c, auto d) {
    return std::towlower(static_cast<wint_t>(c)) == std::towlower(static_cast<wint_t>(d));
  });
}

}  // namespace

fs::path GameFolderSetting(const fs::path& folder, const fs::path& programFolder) {
  if (!SameDrive(folder, programFolder) || !folder.is_absolute() || !programFolder.is_absolute()) return folder;
  const fs::path relative = folder.lexically_normal().lexically_relative(programFolder.lexically_normal());
  return relative.empty() ? folder : relative;
}

fs::path GameFolderFromSetting(const fs::path& setting, const fs::path& programFolder) {
  if (setting.is_absolute() || setting.has_root_name()) return setting;
  return (programFolder / setting).lexically_normal();
}

}  // namespace vellmora
