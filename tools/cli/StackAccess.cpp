/*
 * Gives the stack commands their common steps: reading mod files, opening the stack, finding a
 * layer and printing the result. A changing command opens the stack first, which yields the lock
 * and the view read under it, then plans and writes with both, and ends the lock through
 * CloseAfter before it prints. WithUnchanged and PrintChanges belong together: the first adds
 * craft without a change as entries with no fields, and the second takes that emptiness as the
 * sign that a craft was left alone.
 */
#include "tools/cli/StackAccess.h"

#include <algorithm>

#include "craft/StackNames.h"
#include "mods/Counts.h"
#include "mods/LayerNames.h"
#include "mods/ModFiles.h"
#include "mods/ModPlan.h"
#include "mods/Sha256.h"
#include "os/AnsiText.h"
#include "tools/cli/ModCommands.h"
#include "tools/cli/Report.h"
#include "tools/cli/StackReport.h"
#include "vellmora/Version.h"

namespace vellmora::cli {

mods::StackGame StackOf(GameFolder& folder) {
  return {folder.ref(), OsFileSystem(), "vellmora-craft " + std::string(kVersion)};
}

namespace {

constexpr std::string_view kStandardInput = "standard input";

}  // namespace

Result<Loaded> Load(const std::filesystem::path& path, std::istream& in) {
  const bool standard = NamesStandardStream(path);
  const std::string name = standard ? std::string(kStandardInput) : DisplayPath(path);
  Result<std::string> text = standard ? mods::ReadModText(in, name) : mods::ReadModText(OsFileSystem(), path);
  if (!text) return text.error();
  Result<mods::ModFile> mod = mods::ParseModFile(*text, name);
  if (!mod) return mod.error();
  // The layer keeps just the last part of the path as its file name, while messages use the longer
  // name above.
  const std::string fileName = standard ? name : DisplayPath(path.filename());
  mods::StackFile file = mods::StackFileOf(*mod, fileName, mods::Sha256Hex(*text));
  return Loaded{name, *text, std::move(*mod), std::move(file)};
}

Result<std::vector<Loaded>> LoadAll(const std::vector<std::filesystem::path>& paths, std::istream& in) {
  std::vector<Loaded> loaded;
  for (const std::filesystem::path& path : paths) {
    Result<Loaded> one = Load(path, in);
    if (!one) return one.error();
    loaded.push_back(std::move(*one));
  }
  return loaded;
}

Error ConflictError(const GameFolder& folder, std::span<const mods::Conflict> conflicts) {
  // One conflict with any other source switches the whole message to the stack wording, so the two
  // kinds are not mixed in one sentence.
  const bool withOriginal = std::all_of(conflicts.begin(), conflicts.end(), [](const mods::Conflict& conflict) {
    return conflict.source == "the original";
  });
  std::string text;
  for (const mods::Conflict& conflict : conflicts) {
    text += text.empty() ? "" : "; ";
    text += withOriginal
                ? EscapeControls(CraftLabel(folder.catalogue, conflict.position)) + " " +
                      std::string(FieldInfoOf(conflict.at.field).name) + " is " + std::to_string(conflict.sourceValue) +
                      ", the mod file expects " + std::to_string(conflict.before.value_or(conflict.fileValue))
                : ConflictText(folder.catalogue, conflict);
  }
  // Both wordings open a parenthesis here that the returned message closes after adding that
  // nothing was written; change the two together.
  const std::string what = withOriginal
                               ? (conflicts.size() == 1 ? " differs" : " differ") +
                                     std::string(" from those the mod file was made against (--force applies anyway")
                               : (conflicts.size() == 1 ? " conflicts" : " conflict") +
                                     std::string(" with the stack of applied mods (--force lets the later file win");
  const std::string counted = withOriginal ? mods::Counted(conflicts.size(), "value", "values")
                                           : mods::Counted(conflicts.size(), "field", "fields");
  return Error{
      ErrorKind::ValuesDiffer, DisplayPath(folder.game.path()), counted + what + "; nothing written): " + text, {}};
}

void PrintStackNotes(std::span<const std::string> said, std::ostream& notes) {
  for (const std::string& note : said) notes << "vellmora-craft: note: " << EscapeControls(note) << '\n';
}

// The lock comes before the read, so a step planned on this view meets the stack it was planned
// on. A dry run holds no lock and reads through ReadStack instead.
Result<Opened> OpenStack(GameFolder& folder, bool dryRun) {
  Result<std::optional<GameFileLock>> lock = LockUnlessDryRun(folder, dryRun);
  if (!lock) return lock.error();
  Result<mods::StackView> view =
      *lock ? mods::ReadStackForWriting(StackOf(folder), **lock) : mods::ReadStack(StackOf(folder));
  if (!view) return view.error();
  return Opened{std::move(*lock), std::move(*view)};
}

Status CloseAfter(GameFolder& folder, std::optional<GameFileLock>& lock) {
  // Resetting an empty optional does nothing, so dry runs can come this way too.
  lock.reset();
  return folder.game.close();
}

Result<std::size_t> NamedLayer(const GameFolder& folder, const mods::StackView& view, const std::string& word) {
  mods::LayerWord name{word, std::nullopt};
  const std::filesystem::path path = PathFromUtf8(word);
  // An empty word skips the file lookup and goes to FindLayer without a hash.
  if (!word.empty() && OsFileSystem().isRegularFile(path)) {
    // A file too large or unreadable for a mod file names no layer by its bytes.
    if (Result<std::string> text = mods::ReadModText(OsFileSystem(), path)) name.fileSha256 = mods::Sha256Hex(*text);
  }
  return mods::FindLayer(mods::LayersOf(view), name, DisplayPath(StackRecordPath(folder.game.path())));
}

// The result follows the order of positions, and a change whose key matches none of them is left
// out. Positions 4, 9, 4 with a change for 9 give two entries when the keys differ: 4 as it
// stands, then 9 with its change.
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
    // The commands call this after the step is carried, so a craft without a change is shown with
    // what the game holds by then.
    Result<ShownCraft> now = mods::ReadCraft(folder.ref(), position);
    if (!now) return now.error();
    all.push_back({*now, now->held, {}});
  }
  return all;
}

Result<std::vector<CraftChange>> LayerCraft(GameFolder& folder, const mods::Layer& layer,
                                            std::span<const CraftChange> changes) {
  std::vector<int> positions;
  // A craft with several fields puts its position here several times; WithUnchanged reduces them
  // to one entry.
  for (const mods::LayerField& field : layer.fields) positions.push_back(field.position);
  return WithUnchanged(folder, positions, changes);
}

void PrintChanges(const GameFolder& folder, std::span<const CraftChange> all, bool dryRun, std::string_view unchanged,
                  const std::string& done, std::ostream& out) {
  // The closing count comes from this list, so craft left alone are named in the output but not
  // counted.
  const std::vector<CraftChange> changed = mods::OnlyChanged(all);
  if (!changed.empty()) PrintDiff(changed, false, out);
  for (const CraftChange& change : all) {
    if (change.fields.empty())
      out << EscapeControls(CraftLabel(folder.catalogue, change.before.position)) << ": " << unchanged
          << "; not written\n";
  }
  if (dryRun) {
    out << "Dry run: " << changed.size() << " craft would change; nothing written.\n";
  } else {
    out << done << ' ' << changed.size() << " craft.\n";
  }
}

}  // namespace vellmora::cli
