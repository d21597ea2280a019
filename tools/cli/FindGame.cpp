/*
 * Turns the result of a finished game search into one folder to open or a printed list of folders.
 * Both entry points print the search's notes first and return the same error when nothing was
 * found. After that, one insists on a single folder, while the other accepts several and keeps the
 * places searched on `notes`, apart from the list on `out`.
 */
#include "tools/cli/FindGame.h"

#include <string>

#include "os/AnsiText.h"
#include "tools/cli/GameFolder.h"

namespace vellmora::cli {

namespace {

void PrintNotes(const GameSearchResult& search, std::ostream& notes) {
  for (const std::string& note : search.notes) notes << "vellmora-craft: note: " << EscapeControls(note) << '\n';
}

// The Error's file part stays empty, as no single file failed; the reason carries the whole
// message.
[[nodiscard]] Error NoneFound(const GameSearchResult& search) {
  std::string searched;
  // The separator goes in front of each place once the text has begun, so "a" and "b" give "a, b".
  for (const std::string& place : search.searched) searched += (searched.empty() ? "" : ", ") + place;
  // Only what was searched is named: nothing, when no store is here.
  return Error{ErrorKind::OpenFailed, "",
               "no game folder found (z_vlm__.exe with data/Ship.dat) " +
                   (searched.empty() ? std::string("here: no library of Steam, GOG, Heroic, Lutris or Bottles and no "
                                                   "Wine prefix was found to search")
                                     : "in " + searched) +
                   "; name the folder with --dir"};
}

}  // namespace

Result<std::filesystem::path> FoundGameFolder(const GameSearchResult& search, std::ostream& notes) {
  PrintNotes(search, notes);
  if (search.found.empty()) return NoneFound(search);
  if (search.found.size() == 1) return search.found.front().folder;
  for (const FoundGame& game : search.found)
    notes << "vellmora-craft: found " << PathText(game.folder) << " in " << EscapeControls(game.where) << '\n';
  // Reached with two folders or more, after the loop has listed them.
  return Error{ErrorKind::BadUsage, "",
               "--find found the game in " + std::to_string(search.found.size()) +
                   " folders (listed above); name the one to use with --dir"};
}

Result<Effect> Where(const GameSearchResult& search, std::ostream& out, std::ostream& notes) {
  PrintNotes(search, notes);
  if (search.found.empty()) return NoneFound(search);
  for (const FoundGame& game : search.found)
    out << PathText(game.folder) << "\n  found in " << EscapeControls(game.where) << '\n';
  for (const std::string& place : search.searched)
    notes << "vellmora-craft: searched " << EscapeControls(place) << '\n';
  return Effect::NothingWritten;
}

}  // namespace vellmora::cli
