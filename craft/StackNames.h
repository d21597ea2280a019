#pragma once
// The names the stack of applied mods takes beside the game file: its record
// z_vlm__.exe.mods.json, the record's temporary, and the backups kept under a
// dated name when a game update makes a new one. No other file may take them.

#include <filesystem>
#include <string>

namespace vellmora {

[[nodiscard]] std::filesystem::path StackRecordPath(const std::filesystem::path& gameFile);
// Where a record is written completely before it takes the record's name.
[[nodiscard]] std::filesystem::path StackRecordTemporary(const std::filesystem::path& gameFile);
// z_vlm__.exe.<stamp>.bak, `stamp` a UTC time such as 20261226T003431Z.
[[nodiscard]] std::filesystem::path DatedBackupPath(const std::filesystem::path& gameFile, const std::string& stamp);
// Whether `name` (its last part) is one of the names above.
[[nodiscard]] bool IsStackOwnName(const std::filesystem::path& gameFile, const std::filesystem::path& name);

}  // namespace vellmora
