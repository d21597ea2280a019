#pragma once
// Where the ship editor finds the game folder: the folder named on the
// command line, the working directory, the one remembered from the last run,
// the stores' libraries, and last of all the user's own choice.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/ShipEditorView.h"
#include "os/FileSystem.h"
#include "stores/SearchSteps.h"

namespace vellmora {

// Where Start looks for the game: a folder the user named (on the command
// line) is used as it is; otherwise the working directory if the game is
// there, then the folder remembered from the last run, then the stores'
// libraries `findGames` searches (one game found is opened, several are
// offered in a list), then the user is asked.
struct StartFolder {
  std::optional<std::filesystem::path> given;
  std::filesystem::path workingDirectory;
  std::function<GameSearchResult()> findGames = nullptr;  // none: no search
};

// The command line `[FOLDER] [MODFILE...]` (the arguments after the program's
// name): the first argument is the folder if it is one, else the first mod
// file, so mod files dropped onto the program's icon open the game as usual
// and are applied, as one stack in their order.
struct StartRequest {
  StartFolder folder;
  std::vector<std::filesystem::path> modFiles;
};
[[nodiscard]] StartRequest ReadStartArguments(FileSystem& fs, const std::vector<std::filesystem::path>& arguments,
                                              const std::filesystem::path& workingDirectory);

// What keeps `folder` from being a game folder ("no data/Ship.dat", ...), if anything.
[[nodiscard]] std::optional<std::string> MissingGameFiles(FileSystem& fs, const std::filesystem::path& folder);

class GameFolderChooser {
 public:
  GameFolderChooser(ShipEditorView& view, FileSystem& fs, StartFolder start)
      : view_(view), fs_(fs), start_(std::move(start)) {}

  // The folder to open at start; none when the user cancelled the choice.
  [[nodiscard]] std::optional<std::filesystem::path> find();
  // Asks until the user picks a folder that holds the game, or cancels; the
  // picker starts in `near`, else in the documents folder.
  [[nodiscard]] std::optional<std::filesystem::path> ask(const std::filesystem::path& near = {});
  // Where the search found the folder about to be opened, to be told once.
  [[nodiscard]] std::optional<FoundGame> takeFound() { return std::exchange(foundAt_, std::nullopt); }
  [[nodiscard]] const std::filesystem::path& workingDirectory() const { return start_.workingDirectory; }

 private:
  ShipEditorView& view_;
  FileSystem& fs_;
  StartFolder start_;
  std::optional<FoundGame> foundAt_;

  [[nodiscard]] std::optional<std::filesystem::path> searchOrAsk(const std::optional<std::string>& gone);
  [[nodiscard]] std::optional<std::filesystem::path> chooseFoundFolder(const GameSearchResult& search);
};

}  // namespace vellmora
