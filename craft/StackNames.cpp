/*
 * Builds the names by appending to the game file's whole path, which keeps them in its folder, and
 * recognises them by the last part alone.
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

bool IsStackOwnName(const fs::path& gameFile, const fs::path& name) {
  const auto text = name.filename().native();
  const auto game = gameFile.filename().native();
  const auto dot = fs::path(".").native();
  const auto bak = fs::path(".bak").native();
  // The stamp needs one character or more, of any form: for a.exe, a.exe.1.bak (11 characters,
  // above 5 + 1 + 4) counts, a.exe.bak does not.
  const bool dated = text.size() > game.size() + dot.size() + bak.size() && text.starts_with(game + dot) &&
                     text.ends_with(bak);
  return dated || text == StackRecordPath(game).native() || text == StackRecordTemporary(game).native();
}

}  // namespace vellmora
