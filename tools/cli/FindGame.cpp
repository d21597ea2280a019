#include "tools/cli/FindGame.h"

#include <string>

#include "os/AnsiText.h"
#include "tools/cli/GameFolder.h"

namespace vellmora::cli {

namespace {

void PrintNotes(const GameSearchResult& search, std::ostream& notes) {
  for (const std::string& note : search.notes) notes << "vellmora-craft: note: " << EscapeControls(note) << '\n';
}

[[nodiscard]] Error NoneFound(const GameSearchResult& search) {
  std::string searched;
  for (const std::string& place : search.searched) searched += (searched.empty() ? "" : ", ") + place;
  return Error{ErrorKind::OpenFailed, "",
               "no game folder found (z_vlm__.exe with data/Ship.dat) in " +
                   (searched.empty() ? std::string("any Steam or GOG library or Wine prefix") : searched) +
                   "; name the folder with --dir"};
}

}  // namespace

Result<std::filesystem::path> FoundGameFolder(const GameSearchResult& search, std::ostream& notes) {
  PrintNotes(search, notes);
  if (search.found.empty()) return NoneFound(search);
  if (search.found.size() == 1) return search.found.front().folder;
  for (const FoundGame& game : search.found)
    notes << "vellmora-craft: found " << PathText(game.folder) << " in " << EscapeControls(game.where) << '\n';
  return Error{ErrorKind::BadUsage, "",
               "--find found the game in " + std::to_string(search.found.size()) +
                   " folders (listed above); name the one to use with --dir"};
}

Result<Effect> Where(const GameSearchResult& search, std::ostream& out, std::ostream& notes) {
  PrintNotes(search, notes);
  if (search.found.empty()) return NoneFound(search);
  for (const FoundGame& game : search.found)
    out << PathText(game.folder) << "\n  found in " << EscapeControls(game.where) << '\n';
  return Effect::NothingWritten;
}

}  // namespace vellmora::cli
