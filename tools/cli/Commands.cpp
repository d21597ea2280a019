#include "tools/cli/Commands.h"

#include <string>
#include <utility>
#include <vector>

#include "craft/AnsiText.h"
#include "craft/Catalogue.h"
#include "craft/FileSystem.h"
#include "craft/GameFile.h"
#include "tools/DemoGame.h"
#include "tools/cli/Report.h"

namespace vellmora::cli {

namespace {

namespace fs = std::filesystem;

// The two files of a game folder, as the window holds them.
struct GameFolder {
  fs::path cataloguePath;
  CraftCatalogue catalogue;
  GameFile game;
};

[[nodiscard]] Result<GameFolder> OpenGameFolder(const fs::path& folder) {
  fs::path cataloguePath = CataloguePath(folder);
  Result<CraftCatalogue> catalogue = LoadCatalogue(OsFileSystem(), cataloguePath);
  if (!catalogue) return catalogue.error();
  Result<GameFile> game = GameFile::open(OsFileSystem(), GameFilePath(folder));
  if (!game) return game.error();
  return GameFolder{std::move(cataloguePath), std::move(*catalogue), std::move(*game)};
}

[[nodiscard]] std::string CraftLabel(const GameFolder& folder, int position) {
  return "craft " + std::to_string(position) + " (" + AnsiToUtf8(folder.catalogue.name(position)) + ")";
}

// The parser has already refused headings, so `position` names a craft.
[[nodiscard]] Result<RecordOffset> FindCraft(GameFolder& folder, int position) {
  const std::string& key = folder.catalogue.key(position);
  if (key.empty()) {
    return Error{ErrorKind::BadData, DisplayPath(folder.cataloguePath),
                 CraftLabel(folder, position) + " has an empty key"};
  }
  Result<std::optional<RecordOffset>> found = folder.game.search(key);
  if (!found) return found.error();
  if (!found->has_value()) {
    return Error{ErrorKind::BadData, DisplayPath(folder.game.path()),
                 CraftLabel(folder, position) + " not found: its key '" + AnsiToUtf8(key) +
                     "' is not in the search window"};
  }
  return **found;
}

[[nodiscard]] Result<ShownCraft> ReadCraft(GameFolder& folder, int position) {
  Result<RecordOffset> offset = FindCraft(folder, position);
  if (!offset) return offset.error();
  Result<HeldCraft> held = folder.game.read(*offset);
  if (!held) return held.error();
  return ShownCraft{position, folder.catalogue.entry(position), *offset, *held};
}

// The backup the first write made: the untouched original.
[[nodiscard]] Result<std::unique_ptr<RandomAccessFile>> OpenBackup(const fs::path& gamePath) {
  Result<std::unique_ptr<RandomAccessFile>> backup =
      OsFileSystem().open(BackupPath(gamePath), OpenMode::Read);
  if (!backup) {
    Error error = backup.error();
    error.reason = "cannot open the backup (the first set makes it): " + error.reason;
    return error;
  }
  return backup;
}

[[nodiscard]] Status List(GameFolder& folder, bool json, std::ostream& out) {
  std::vector<ListedEntry> entries;
  for (int position = 0; position < kCatalogueEntries; ++position) {
    ListedEntry entry{position, folder.catalogue.entry(position), isNonCraft(position), std::nullopt};
    if (!entry.nonCraft) {
      Result<std::optional<RecordOffset>> found = folder.game.search(entry.entry.key);
      if (!found) return found.error();
      entry.offset = *found;
    }
    entries.push_back(entry);
  }
  PrintList(entries, json, out);
  return folder.game.close();
}

[[nodiscard]] Status Show(GameFolder& folder, int position, bool json, std::ostream& out) {
  Result<ShownCraft> craft = ReadCraft(folder, position);
  if (!craft) return craft.error();
  PrintCraft(*craft, json, out);
  return folder.game.close();
}

[[nodiscard]] Status Set(GameFolder& folder, const Invocation& invocation, std::ostream& out) {
  if (!folder.game.writable()) {
    Error refused = *folder.game.readOnlyReason();
    refused.reason = "open for reading only (" + refused.reason + "); nothing written";
    return refused;
  }
  Result<ShownCraft> craft = ReadCraft(folder, invocation.position);
  if (!craft) return craft.error();
  HeldCraft edited = craft->held;
  for (const Assignment& assignment : invocation.assignments) {
    edited.display.set(assignment.field, assignment.display);
  }
  Result<WriteReport> written =
      folder.game.write(craft->offset, folder.catalogue.key(invocation.position), edited);
  if (!written) return written.error();
  if (written->backupMade) out << "Backed up the game file to " << DisplayPath(*written->backupMade) << '\n';
  ShownCraft after = *craft;
  Result<HeldCraft> stored = folder.game.read(after.offset);
  if (!stored) return stored.error();
  after.held = *stored;
  if (Status closed = folder.game.close(); !closed) return closed;
  PrintCraft(after, false, out);
  return Success();
}

// Compares the craft fields of the game file with those of its backup, at the
// offsets where the game file holds the keys now.
[[nodiscard]] Status Diff(GameFolder& folder, bool json, std::ostream& out) {
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenBackup(folder.game.path());
  if (!backup) return backup.error();
  std::vector<CraftChange> changes;
  for (int position = 0; position < kCatalogueEntries; ++position) {
    if (isNonCraft(position)) continue;
    Result<std::optional<RecordOffset>> found = folder.game.search(folder.catalogue.key(position));
    if (!found) return found.error();
    if (!found->has_value()) continue;
    Result<HeldCraft> now = folder.game.read(**found);
    if (!now) return now.error();
    Result<HeldCraft> before = ReadCraftAttributes(**backup, **found);
    if (!before) return before.error();
    CraftChange change{{position, folder.catalogue.entry(position), **found, *before}, *now, {}};
    for (const FieldInfo& info : kFields) {
      if (before->raw.get(info.field) != now->raw.get(info.field)) change.fields.push_back(info.field);
    }
    if (!change.fields.empty()) changes.push_back(std::move(change));
  }
  PrintDiff(changes, json, out);
  if (Status closed = (*backup)->close(); !closed) return closed;
  return folder.game.close();
}

// Copies the backup over the game file in place, so the game file keeps its
// permissions and links, and reads it back to be sure.
[[nodiscard]] Status Restore(const fs::path& gameFolder, std::ostream& out) {
  const fs::path gamePath = GameFilePath(gameFolder);
  const fs::path backupPath = BackupPath(gamePath);
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenBackup(gamePath);
  if (!backup) return backup.error();
  Result<Bytes> original = ReadAll(**backup);
  if (!original) return original.error();
  if (Status closed = (*backup)->close(); !closed) return closed;

  Result<std::unique_ptr<RandomAccessFile>> game = OsFileSystem().open(gamePath, OpenMode::Update);
  if (!game) return game.error();
  RandomAccessFile& file = **game;
  Result<std::uint64_t> size = file.size();
  if (!size) return size.error();
  if (*size != original->size()) {
    return Error{ErrorKind::BadData, DisplayPath(backupPath),
                 "holds " + std::to_string(original->size()) + " bytes but the game file " +
                     std::to_string(*size) + "; it is not a backup of this file (nothing written)"};
  }
  if (Status restored = WriteVerified(file, *original); !restored) return restored;
  if (Status closed = file.close(); !closed) return closed;
  out << "Restored " << DisplayPath(gamePath) << " from " << DisplayPath(backupPath)
      << "; the backup is kept.\n";
  return Success();
}

[[nodiscard]] Status MakeDemo(const fs::path& folder, std::ostream& out) {
  if (Status written = WriteDemoGame(OsFileSystem(), folder); !written) return written;
  out << "Wrote the demo game files " << DisplayPath(CataloguePath(folder)) << " and "
      << DisplayPath(GameFilePath(folder)) << '\n';
  return Success();
}

[[nodiscard]] Status RunOnGameFolder(const Invocation& invocation, std::ostream& out) {
  Result<GameFolder> folder = OpenGameFolder(invocation.gameFolder);
  if (!folder) return folder.error();
  switch (invocation.command) {
    case Command::Show:
      return Show(*folder, invocation.position, invocation.json, out);
    case Command::Set:
      return Set(*folder, invocation, out);
    case Command::Diff:
      return Diff(*folder, invocation.json, out);
    default:
      return List(*folder, invocation.json, out);
  }
}

}  // namespace

Status RunCommand(const Invocation& invocation, std::ostream& out) {
  switch (invocation.command) {
    case Command::Restore:
      return Restore(invocation.gameFolder, out);
    case Command::MakeDemo:
      return MakeDemo(invocation.demoFolder, out);
    default:
      return RunOnGameFolder(invocation, out);
  }
}

}  // namespace vellmora::cli
