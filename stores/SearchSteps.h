#pragma once
// The game search runs as steps, each on a worker thread of its own, so a
// library that does not answer (a network share that hangs, a disk spinning
// up) holds up only its own step: at the deadline the search returns what the
// others found, names the steps that did not finish, and leaves their workers
// behind: never joined, so neither the search nor the end of the program waits
// for them. A step may find game folders and hand on further steps.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/FileSystem.h"

namespace vellmora {

// A game folder and where it was found.
struct FoundGame {
  std::filesystem::path folder;
  std::string store;  // "Steam", "GOG", "Heroic", "Lutris", "Bottles", "Wine" or "Proton": for the status bar
  std::string where;  // "the Steam library /home/a/.local/share/Steam": for a tip and a listing
  // The same folder reached twice (through a link, or two stores) is listed once.
  std::optional<FileIdentity> identity;
};

struct GameSearchResult {
  std::vector<FoundGame> found;
  std::vector<std::string> searched;  // what was searched to the end
  std::vector<std::string> notes;     // what could not be read or reached, or did not answer in time; each once
};

// Whether no other step has claimed this folder under this tag yet (and claims
// it): two names of one folder are searched once. Safe from any worker.
using ClaimFolder = std::function<bool(std::string_view tag, const FileIdentity& folder)>;

struct SearchStep;

struct StepOutcome {
  std::vector<FoundGame> found;
  std::vector<std::string> notes;
  std::vector<SearchStep> next;
  bool searched = true;  // false when the step found its folder claimed or absent
};

struct SearchStep {
  std::string label;  // "the Steam library D:\\Lib", as a note names it
  // Runs on a worker that may be abandoned and still run while the end of
  // the program destroys its statics: it holds what it uses and touches no
  // object of static storage duration (the OS's shared file system, a static
  // table), only what it owns and constants that are never destroyed.
  std::function<StepOutcome(const ClaimFolder& claim)> run;
};

// At most this many steps run at once; the others wait for a free worker.
inline constexpr std::size_t kSearchWorkers = 8;

// Runs the steps and those they hand on until all are done or `deadline`
// has passed.
[[nodiscard]] GameSearchResult RunSearchSteps(std::vector<SearchStep> first, std::chrono::milliseconds deadline);

}  // namespace vellmora
