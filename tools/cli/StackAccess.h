#pragma once
// What the stack commands share: the game folder as the stack's steps meet
// it, the stack opened for a write (or read for a dry run), a layer named
// on the command line, and the text a changing command ends with.

#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "mods/CraftChanges.h"
#include "mods/ModFile.h"
#include "mods/StackOnGame.h"
#include "tools/cli/GameFolder.h"
#include "tools/cli/Report.h"

namespace vellmora::cli {

[[nodiscard]] mods::StackGame StackOf(GameFolder& folder);

// A mod file read whole: its text names it by SHA-256.
struct Loaded {
  std::string name;  // in messages
  std::string text;
  mods::ModFile mod;
  mods::StackFile file;
};
// FILE - is `in`.
[[nodiscard]] Result<Loaded> Load(const std::filesystem::path& path, std::istream& in);
[[nodiscard]] Result<std::vector<Loaded>> LoadAll(const std::vector<std::filesystem::path>& paths, std::istream& in);

// The refusal of conflicts (exit status 3); those with the original alone keep the words apply always used.
[[nodiscard]] Error ConflictError(const GameFolder& folder, std::span<const mods::Conflict> conflicts);

void PrintStackNotes(std::span<const std::string> said, std::ostream& notes);

// The lock for a write (none for a dry run) and the stack as it then stands.
struct Opened {
  std::optional<GameFileLock> lock;
  mods::StackView view;
};
[[nodiscard]] Result<Opened> OpenStack(GameFolder& folder, bool dryRun);

// The lock ends before the file closes; the report comes once both are done.
[[nodiscard]] Status CloseAfter(GameFolder& folder, std::optional<GameFileLock>& lock);

// The layer `word` names (mods/LayerNames.h): an existing file by its SHA-256 first.
[[nodiscard]] Result<std::size_t> NamedLayer(const GameFolder& folder, const mods::StackView& view,
                                             const std::string& word);

// Every craft of `positions` once per block, with its change where it has one.
[[nodiscard]] Result<std::vector<CraftChange>> WithUnchanged(GameFolder& folder, const std::vector<int>& positions,
                                                             std::span<const CraftChange> changes);

// The same for every craft `layer` holds a field of.
[[nodiscard]] Result<std::vector<CraftChange>> LayerCraft(GameFolder& folder, const mods::Layer& layer,
                                                          std::span<const CraftChange> changes);

// The text every changing command ends with: the diff, the craft left alone, the count.
void PrintChanges(const GameFolder& folder, std::span<const CraftChange> all, bool dryRun, std::string_view unchanged,
                  const std::string& done, std::ostream& out);

}  // namespace vellmora::cli
