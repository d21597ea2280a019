/*
 * Picks the folder where mod-file dialogs start, and recognises file names the game folder uses
 * for its own files. An opening dialog takes the last used folder while it still exists, then a
 * mods folder made on the spot, then the parent of the game folder.
 */
#include "editor/ModsFolder.h"

#include "craft/GameBackup.h"
#include "craft/OwnFiles.h"
#include "craft/StackNames.h"
#include "editor/EditorMessages.h"

namespace vellmora {

namespace fs = std::filesystem;

namespace {

// Whether `folder` is `outer` or lies inside it, as their names say.
bool Within(const fs::path& folder, const fs::path& outer) {
  // Equal paths give "." and a folder inside gives its own name first, while one outside starts
  // with "..". An empty result, as between two drives, counts as outside.
  const fs::path relative = Absolute(folder).lexically_relative(Absolute(outer));
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::optional<fs::path> ModsFolder::make(const fs::path& gameFolder) {
  const ModsFolderPlaces places = view_.modsFolderPlaces();
  if (places.portable) {
    const fs::path beside = Absolute(*places.portable) / kModsFolderName;
    // A place inside the game folder, or one that cannot be made, falls through to the documents
    // folder.
    if (!Within(beside, gameFolder) && fs_.makeFolders(beside)) return beside;
  }
  if (places.documents.empty()) return std::nullopt;
  const fs::path documents = Absolute(places.documents) / kModsFolderName;
  if (!fs_.makeFolders(documents)) return std::nullopt;
  return documents;
}

fs::path ModsFolder::forOpening(const fs::path& gameFolder) {
  if (lastUsed_ && fs_.exists(*lastUsed_)) return *lastUsed_;
  // Without a folder of its own, the dialog starts beside the game folder, not in it.
  return make(gameFolder).value_or(Absolute(gameFolder).parent_path());
}

void ModsFolder::used(const fs::path& file) { lastUsed_ = Absolute(file).parent_path(); }

std::optional<std::string> GameFolderRole(const fs::path& gameFile, const fs::path& file) {
  // Only file names are compared here, so a copy of the game file in another folder still counts
  // as the game file.
  const std::string name = FoldedName(file.filename());
  const auto is = [&](const fs::path& own) { return name == FoldedName(own.filename()); };
  if (is(StackRecordPath(gameFile)) || is(StackRecordTemporary(gameFile))) return "the record of applied mods";
  if (is(BackupPath(gameFile)) || IsStackOwnName(gameFile, file)) return "a backup of the game file";
  if (is(gameFile)) return "the game file";
  return std::nullopt;
}

}  // namespace vellmora
