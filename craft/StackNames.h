#pragma once
// The names the stack of applied mods takes beside the game file: its record
// z_vlm__.exe.mods.json, the record's temporary, the backups kept under a
// dated name when a game update makes a new one, and the game file a forced
// restore kept. No other file may take them.

#include <filesystem>
#include <string>

namespace vellmora {

[[nodiscard]] std::filesystem::path StackRecordPath(const std::filesystem::path& gameFile);
// Where a record is written completely before it takes the record's name.
[[nodiscard]] std::filesystem::path StackRecordTemporary(const std::filesystem::path& gameFile);
// z_vlm__.exe.<stamp>.bak, `stamp` a UTC time such as 20261226T003431Z
// (with -2, -3 ... where the name of that second is taken).
[[nodiscard]] std::filesystem::path DatedBackupPath(const std::filesystem::path& gameFile, const std::string& stamp);
// z_vlm__.exe.<stamp>.replaced: the game file as a forced restore found it.
[[nodiscard]] std::filesystem::path ReplacedGamePath(const std::filesystem::path& gameFile, const std::string& stamp);

enum class StackName { None, Record, RecordTemporary, DatedBackup, ReplacedGame };
// Which of the names above `name` (its last part) is.
[[nodiscard]] StackName StackNameOf(const std::filesystem::path& gameFile, const std::filesystem::path& name);
[[nodiscard]] bool IsStackOwnName(const std::filesystem::path& gameFile, const std::filesystem::path& name);

}  // namespace vellmora
