/*
 * Builds the mod stack's file names by appending endings to the game file's path, and recognises
 * them again in StackNameOf from the last part of a path. Both work on text alone, compared
 * exactly and with case, and never look at the disk.
 */
#include "craft/StackNames.h"

namespace vellmora {

namespace fs = std::filesystem;

fs::path StackRecordPath(const fs::path& gameFile) {
  fs::path record = gameFile;
  record += ".mods.json";
  return record;
}

fs::path StackRecordTemporary(const fs::path& gameFile) {
  fs::path temporary = StackRecordPath(gameFile);
  temporary += ".tmp";
  return temporary;
}

fs::path DatedBackupPath(const fs::path& gameFile, const std::string& stamp) {
  fs::path dated = gameFile;
  dated += "." + stamp + ".bak";
  return dated;
}

fs::path ReplacedGamePath(const fs::path& gameFile, const std::string& stamp) {
  fs::path kept = gameFile;
  kept += "." + stamp + ".replaced";
  return kept;
}

namespace {

// z_vlm__.exe.<something>.<ending>, the something not empty.
[[nodiscard]] bool IsGameNameWith(const fs::path::string_type& text, const fs::path::string_type& game,
                                  const fs::path& ending) {
  const auto dot = fs::path(".").native();
  const auto end = ending.native();
  // The strict size test keeps the middle part from being empty: "z_vlm__.exe.bak" has 15
  // characters, not more than 11 + 1 + 4 = 16, and is refused although its start and end both
  // match.
  return text.size() > game.size() + dot.size() + end.size() && text.starts_with(game + dot) && text.ends_with(end);
}

}  // namespace

StackName StackNameOf(const fs::path& gameFile, const fs::path& name) {
  const auto text = name.filename().native();
  const auto game = gameFile.filename().native();
  // `game` is a bare file name here, so the path built from it is one too and can be compared with
  // `text`.
  if (text == StackRecordPath(game).native()) return StackName::Record;
  if (text == StackRecordTemporary(game).native()) return StackName::RecordTemporary;
  if (IsGameNameWith(text, game, ".bak")) return StackName::DatedBackup;
  if (IsGameNameWith(text, game, ".replaced")) return StackName::ReplacedGame;
  return StackName::None;
}

bool IsStackOwnName(const fs::path& gameFile, const fs::path& name) {
  return StackNameOf(gameFile, name) != StackName::None;
}

}  // namespace vellmora
