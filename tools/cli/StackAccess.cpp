#include "tools/cli/StackAccess.h"

#include <algorithm>

#include "craft/StackNames.h"
#include "mods/LayerNames.h"
#include "mods/ModFiles.h"
#include "mods/ModPlan.h"
#include "mods/Sha256.h"
#include "os/AnsiText.h"
#include "tools/cli/ModCommands.h"
#include "tools/cli/Report.h"
#include "vellmora/Version.h"

namespace vellmora::cli {

mods::StackGame StackOf(GameFolder& folder) {
  return {folder.ref(), OsFileSystem(), "vellmora-craft " + std::string(kVersion)};
}

void PrintStackNotes(std::span<const std::string> said, std::ostream& notes) {
  for (const std::string& note : said) notes << "vellmora-craft: note: " << EscapeControls(note) << '\n';
}

Result<Opened> OpenStack(GameFolder& folder, bool dryRun) {
  Result<std::optional<GameFileLock>> lock = LockUnlessDryRun(folder, dryRun);
  if (!lock) return lock.error();
  Result<mods::StackView> view =
      *lock ? mods::ReadStackForWriting(StackOf(folder), **lock) : mods::ReadStack(StackOf(folder));
  if (!view) return view.error();
  return Opened{std::move(*lock), std::move(*view)};
}

Status CloseAfter(GameFolder& folder, std::optional<GameFileLock>& lock) {
  lock.reset();
  return folder.game.close();
}

Result<std::size_t> NamedLayer(const GameFolder& folder, const mods::StackView& view, const std::string& word) {
  mods::LayerWord name{word, std::nullopt};
  const std::filesystem::path path = PathFromUtf8(word);
  if (!word.empty() && OsFileSystem().isRegularFile(path)) {
    // A file too large or unreadable for a mod file names no layer by its bytes.
    if (Result<std::string> text = mods::ReadModText(OsFileSystem(), path)) name.fileSha256 = mods::Sha256Hex(*text);
  }
  return mods::FindLayer(mods::LayersOf(view), name, DisplayPath(StackRecordPath(folder.game.path())));
}

Result<std::vector<CraftChange>> WithUnchanged(GameFolder& folder, const std::vector<int>& positions,
                                               std::span<const CraftChange> changes) {
  std::vector<CraftChange> all;
  for (const int position : positions) {
    const std::string& key = folder.catalogue.key(position);
    const auto named = [&](const CraftChange& change) { return change.before.entry.key == key; };
    if (std::any_of(all.begin(), all.end(), named)) continue;
    const auto changed = std::find_if(changes.begin(), changes.end(), named);
    if (changed != changes.end()) {
      all.push_back(*changed);
      continue;
    }
    Result<ShownCraft> now = mods::ReadCraft(folder.ref(), position);
    if (!now) return now.error();
    all.push_back({*now, now->held, {}});
  }
  return all;
}

Result<std::vector<CraftChange>> LayerCraft(GameFolder& folder, const mods::Layer& layer,
                                            std::span<const CraftChange> changes) {
  std::vector<int> positions;
  for (const mods::LayerField& field : layer.fields) positions.push_back(field.position);
  return WithUnchanged(folder, positions, changes);
}

void PrintChanges(const GameFolder& folder, std::span<const CraftChange> all, bool dryRun, std::string_view unchanged,
                  const std::string& done, std::ostream& out) {
  const std::vector<CraftChange> changed = mods::OnlyChanged(all);
  if (!changed.empty()) PrintDiff(changed, false, out);
  for (const CraftChange& change : all) {
    if (change.fields.empty())
      out << EscapeControls(CraftLabel(folder.catalogue, change.before.position)) << ": " << unchanged << "; not written\n";
  }
  if (dryRun) {
    out << "Dry run: " << changed.size() << " craft would change; nothing written.\n";
  } else {
    out << done << ' ' << changed.size() << " craft.\n";
  }
}

}  // namespace vellmora::cli
