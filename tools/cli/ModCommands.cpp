#include "tools/cli/ModCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "craft/AnsiText.h"
#include "tools/cli/CraftWrites.h"
#include "tools/cli/ModFile.h"
#include "vellmora/Version.h"

namespace vellmora::cli {

namespace {

namespace fs = std::filesystem;

// Far beyond any mod file of 63 craft, and a bound on what a wrong file can cost.
constexpr std::size_t kModFileLimit = 16U << 20U;

constexpr std::string_view kStandardInput = "standard input";

[[nodiscard]] Error TooLarge(const std::string& name) {
  return Error{ErrorKind::BadData, name, "is larger than 16 MiB; not a mod file"};
}

[[nodiscard]] Result<std::string> ReadModStream(std::istream& in) {
  std::string text;
  char chunk[65536];
  while (text.size() <= kModFileLimit && in.read(chunk, sizeof chunk).gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return Error{ErrorKind::ReadFailed, std::string(kStandardInput), "reading failed"};
  if (text.size() > kModFileLimit) return TooLarge(std::string(kStandardInput));
  return text;
}

[[nodiscard]] Result<std::string> ReadModText(const fs::path& path, std::istream& in) {
  if (NamesStandardStream(path)) return ReadModStream(in);
  Result<std::unique_ptr<RandomAccessFile>> file = OsFileSystem().open(path, OpenMode::Read);
  if (!file) return file.error();
  Result<Bytes> bytes = ReadAll(**file, kModFileLimit + 1);
  if (!bytes) return bytes.error();
  if (Status closed = (*file)->close(); !closed) return closed.error();
  if (bytes->size() > kModFileLimit) return TooLarge(DisplayPath(path));
  return std::string(bytes->begin(), bytes->end());
}

// The game file's own names in its folder: a mod file at the backup's name
// would block every later write, one at a temporary's would be removed.
[[nodiscard]] Status CheckNotTheGameFilesName(const fs::path& gamePath, const fs::path& path) {
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(path, ec).parent_path(), ec);
  const fs::path gameFolder = fs::weakly_canonical(fs::absolute(gamePath, ec).parent_path(), ec);
  if (folder != gameFolder || !IsGameFileOwnName(gamePath, path)) return Success();
  return Error{ErrorKind::OpenFailed, DisplayPath(path),
               "is a name the game file, its backup or their temporary copies use; export never writes there"};
}

// A new file at `path` holding `text`, synced; removed again if any step fails.
[[nodiscard]] Status CreateWith(const fs::path& path, const std::string& text) {
  Result<std::unique_ptr<RandomAccessFile>> created = OsFileSystem().open(path, OpenMode::CreateNew);
  if (!created) return created.error();
  const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  Status written = (*created)->writeAt(0, bytes);
  if (written) written = (*created)->sync();
  Status closed = (*created)->close();
  if (!written || !closed) {
    (void)OsFileSystem().remove(path);
    return written ? closed : written;
  }
  return Success();
}

// Whether `path` leads to one of the game folder's own files, under any name.
[[nodiscard]] bool IsGameFolderFile(const GameFolder& folder, const fs::path& path) {
  const Result<FileIdentity> target = OsFileSystem().identityAt(path);
  if (!target) return false;
  for (const fs::path& own : {folder.game.path(), folder.cataloguePath, BackupPath(folder.game.path())}) {
    const Result<FileIdentity> identity = OsFileSystem().identityAt(own);
    if (identity && *identity == *target) return true;
  }
  return false;
}

// The old file stays whole until the new one is complete beside it.
[[nodiscard]] Status Replace(const fs::path& path, const std::string& text) {
  fs::path fresh = path;
  fresh += ".new";
  if (Status made = CreateWith(fresh, text); !made) return made;
  if (Status removed = OsFileSystem().remove(path); !removed) {
    (void)OsFileSystem().remove(fresh);
    return removed;
  }
  if (Status renamed = OsFileSystem().renameNoReplace(fresh, path); !renamed) {
    Error error = renamed.error();
    error.reason += "; the new mod file is " + DisplayPath(fresh);
    return error;
  }
  return Success();
}

// To standard output, or to a file: a new one, or with --force one that
// exists, but never one of the game folder's own files (a mistyped name must
// not overwrite the game).
[[nodiscard]] Status WriteModText(const GameFolder& folder, const Invocation& invocation, const std::string& text,
                                  std::size_t craft, std::ostream& out) {
  const fs::path& path = invocation.file;
  if (path.empty() || NamesStandardStream(path)) {
    out << text;
    return Success();
  }
  if (OsFileSystem().exists(path)) {
    if (IsGameFolderFile(folder, path)) {
      return Error{ErrorKind::OpenFailed, DisplayPath(path), "is a file of the game folder; export never replaces it"};
    }
    if (!invocation.force) {
      return Error{ErrorKind::OpenFailed, DisplayPath(path), "already exists; --force replaces it"};
    }
    if (Status replaced = Replace(path, text); !replaced) return replaced;
  } else if (Status made = CreateWith(path, text); !made) {
    return made;
  }
  out << "Wrote " << craft << " craft to " << PathText(path) << '\n';
  return Success();
}

[[nodiscard]] ModCraft ToModCraft(const CraftChange& change, bool withBefore) {
  ModCraft craft{change.before.position, AnsiToUtf8(change.before.entry.name), AnsiToUtf8(change.before.entry.key),
                 change.before.offset, {}};
  for (const Field field : change.fields) {
    craft.fields.push_back({field, change.after.raw.get(field),
                            withBefore ? std::optional<int>(change.before.held.raw.get(field)) : std::nullopt});
  }
  return craft;
}

// Named craft must be found; without names, every craft found is taken.
[[nodiscard]] Result<std::vector<int>> FoundPositions(GameFolder& folder, const std::vector<int>& named) {
  if (named.empty()) return AllCraftPositions();
  for (const int position : named) {
    if (Result<RecordOffset> found = FindCraft(folder, position); !found) return found.error();
  }
  return named;
}

// Every craft of `positions` found, each field "changed" from nothing.
[[nodiscard]] Result<std::vector<CraftChange>> WholeCraft(GameFolder& folder, const std::vector<int>& positions) {
  Result<std::vector<ShownCraft>> found = ReadFoundCraft(folder, positions);
  if (!found) return found.error();
  std::vector<Field> fields;
  for (const FieldInfo& info : kFields) fields.push_back(info.field);
  std::vector<CraftChange> craft;
  for (const ShownCraft& shown : *found) craft.push_back({shown, shown.held, fields});
  return craft;
}

[[nodiscard]] Result<std::vector<CraftChange>> ChangedCraft(GameFolder& folder, const std::vector<int>& positions) {
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenBackup(folder.game);
  if (!backup) return backup.error();
  if (Status matches = folder.game.checkBackupIsThisGame(**backup, folder.catalogue); !matches) return matches.error();
  Result<std::vector<CraftChange>> compared = CompareWithBackup(folder, **backup, positions);
  if (!compared) return compared;
  if (Status closed = (*backup)->close(); !closed) return closed.error();
  return OnlyChanged(*compared);
}

// One named craft as a change from what the game file holds to `target`.
[[nodiscard]] CraftChange ChangeTo(const ShownCraft& now, const CraftAttributes& target) {
  return {now, HoldRaw(target), DifferingFields(now.held.raw, target)};
}

// What a changed craft's value must satisfy: a stored value within what
// `set` stores for the range it accepts. Judged on the stored value, since a
// small negative one shows as 0 and would pass a check of the display.
[[nodiscard]] std::optional<std::string> OutOfRange(const CraftChange& change) {
  for (const Field field : change.fields) {
    const FieldInfo& info = fieldInfo(field);
    const ValueRange range = EditableRange(field);
    const int display = change.after.display.get(field);
    if (display < range.min || display > range.max) {
      return std::string(info.name) + " " + std::to_string(display) + " is out of range: " + Describe(range);
    }
    const int raw = change.after.raw.get(field);
    const int lowest = ToStored(info.scale, static_cast<int>(range.min));
    const int highest = ToStored(info.scale, static_cast<int>(range.max));
    if (raw < lowest || raw > highest) {
      return std::string(info.name) + " raw " + std::to_string(raw) + " is out of range: set stores " +
             std::to_string(lowest) + " to " + std::to_string(highest);
    }
  }
  return std::nullopt;
}

// Two craft of one mod found at one block would have one of them dropped or
// both mixed: refused.
[[nodiscard]] std::optional<std::string> SharedBlock(GameFolder& folder, std::span<const CraftChange> changes,
                                                     const CraftChange& change) {
  for (const CraftChange& earlier : changes) {
    if (earlier.before.offset != change.before.offset) continue;
    return CraftLabel(folder, earlier.before.position) + " and " + CraftLabel(folder, change.before.position) +
           " are both in the mod file and share the block at offset " + std::to_string(change.before.offset) +
           " (one key, found once); a mod file may change a block through one craft only (nothing written)";
  }
  return std::nullopt;
}

[[nodiscard]] std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// The mod file the other way round: each field's value before is applied,
// over its own value. A field that does not say what it replaced cannot go back.
[[nodiscard]] Result<ModFile> Reversed(ModFile mod, const std::string& modName) {
  for (ModCraft& craft : mod.craft) {
    for (ModField& field : craft.fields) {
      if (!field.before) {
        const std::string named = craft.name.empty() ? "" : " (" + craft.name + ")";
        return Error{ErrorKind::BadData, modName,
                     "craft " + std::to_string(craft.position) + named + " " + std::string(fieldInfo(field.field).name) +
                         " gives no value before, so the mod cannot be reversed (export --changed gives them; "
                         "nothing written)"};
      }
      std::swap(field.raw, *field.before);
    }
  }
  return mod;
}

// The craft of the mod file as changes to the game file, refused whole at the
// first craft that cannot be applied or when values before differ.
[[nodiscard]] Result<std::vector<CraftChange>> PlanApply(GameFolder& folder, const ModFile& mod,
                                                         const std::string& modName, const Invocation& invocation) {
  std::vector<CraftChange> changes;
  std::vector<std::string> differences;
  for (const ModCraft& craft : mod.craft) {
    const std::string label = CraftLabel(folder, craft.position);
    const std::string ourKey = AnsiToUtf8(folder.catalogue.key(craft.position));
    if (craft.key != ourKey) {
      return Error{ErrorKind::BadData, modName,
                   label + ": the mod file's key '" + craft.key + "' differs from the catalogue's '" + ourKey +
                       "' (nothing written)"};
    }
    Result<ShownCraft> now = ReadCraft(folder, craft.position);
    if (!now) return now.error();
    CraftAttributes target = now->held.raw;
    for (const ModField& field : craft.fields) {
      const int here = now->held.raw.get(field.field);
      // A value that already is the mod file's own is no conflict: applying twice changes nothing.
      if (field.before && *field.before != here && field.raw != here) {
        differences.push_back(label + " " + std::string(fieldInfo(field.field).name) + " is " +
                              std::to_string(here) + (invocation.reverse ? ", the mod file sets " : ", the mod file expects ") +
                              std::to_string(*field.before));
      }
      target.set(field.field, field.raw);
    }
    CraftChange change = ChangeTo(*now, target);
    if (std::optional<std::string> refused = OutOfRange(change)) {
      return Error{ErrorKind::BadData, modName, label + ": " + *refused + " (nothing written)"};
    }
    if (std::optional<std::string> shared = SharedBlock(folder, changes, change)) {
      return Error{ErrorKind::BadData, modName, *shared};
    }
    changes.push_back(std::move(change));
  }
  if (!differences.empty() && !invocation.force) {
    const std::string what = invocation.reverse ? " values differ from those the mod file sets (--force reverses"
                                                : " values differ from those the mod file was made against (--force applies";
    return Error{ErrorKind::ValuesDiffer, DisplayPath(folder.game.path()),
                 std::to_string(differences.size()) + what + " anyway; nothing written): " + Joined(differences)};
  }
  return changes;
}

[[nodiscard]] Result<std::vector<CraftChange>> PlanRevert(GameFolder& folder, const std::vector<int>& positions) {
  Result<std::unique_ptr<RandomAccessFile>> backup = OpenBackup(folder.game);
  if (!backup) return backup.error();
  if (Status matches = folder.game.checkBackupIsThisGame(**backup, folder.catalogue); !matches) return matches.error();
  std::vector<CraftChange> changes;
  for (const int position : positions) {
    Result<ShownCraft> now = ReadCraft(folder, position);
    if (!now) return now.error();
    Result<HeldCraft> original = ReadCraftAttributes(**backup, now->offset);
    if (!original) return original.error();
    changes.push_back(ChangeTo(*now, original->raw));
  }
  if (Status closed = (*backup)->close(); !closed) return closed.error();
  return changes;
}

// Checks and writes share one lock, so no other editor writes in between; a
// dry run writes nothing and needs none.
[[nodiscard]] Result<std::optional<GameFileLock>> LockUnlessDryRun(GameFolder& folder, bool dryRun) {
  if (dryRun) return std::optional<GameFileLock>();
  if (Status writable = CheckWritable(folder); !writable) return writable.error();
  Result<GameFileLock> lock = folder.game.lockForWriting();
  if (!lock) return lock.error();
  return std::optional<GameFileLock>(std::move(lock).value());
}

struct Wording {
  std::string_view format;     // of the JSON report
  std::string_view unchanged;  // after "craft N (Name): "
  std::string_view done;       // "Applied", "Reverted"
  const ModFile* mod;          // apply's, whose notes a dry run shows
};

void PrintOutcome(std::span<const CraftChange> changes, const Invocation& invocation, const Wording& wording,
                  std::ostream& out) {
  const std::span<const ModNote> about = wording.mod != nullptr ? std::span(wording.mod->about) : std::span<const ModNote>();
  // JSON keeps craft already as wanted, with no fields, so a script sees every craft it named.
  if (invocation.json) {
    return PrintOutcomeJson({wording.format, invocation.dryRun, wording.mod != nullptr, invocation.reverse, about, changes},
                            out);
  }
  if (invocation.dryRun) PrintNotes(about, out);
  const std::vector<CraftChange> changed = OnlyChanged(changes);
  if (!changed.empty()) PrintDiff(changed, false, out);
  for (const CraftChange& change : changes) {
    if (change.fields.empty()) {
      out << "craft " << change.before.position << " (" << EscapeControls(AnsiToUtf8(change.before.entry.name))
          << "): " << wording.unchanged << "; not written\n";
    }
  }
  if (invocation.dryRun) {
    out << "Dry run: " << changed.size() << " craft would change; nothing written.\n";
  } else {
    out << wording.done << ' ' << changed.size() << " craft.\n";
  }
}

// One write per block. Catalogue positions that share a key share its block
// (their values before are the same bytes): their changes are written
// together, and two different values for one field of it are refused.
[[nodiscard]] Result<std::vector<CraftWrite>> WritesOf(GameFolder& folder, std::span<const CraftChange> changes) {
  std::vector<CraftWrite> writes;
  for (const CraftChange& change : changes) {
    if (change.fields.empty()) continue;
    const std::string label = CraftLabel(folder, change.before.position);
    const auto same = std::find_if(writes.begin(), writes.end(),
                                   [&](const CraftWrite& write) { return write.offset == change.before.offset; });
    if (same == writes.end()) {
      writes.push_back({label, folder.catalogue.key(change.before.position), change.before.offset,
                        change.before.held.raw, change.after.raw});
      continue;
    }
    for (const Field field : change.fields) {
      const int wanted = change.after.raw.get(field);
      if (same->after.get(field) != same->before.get(field) && same->after.get(field) != wanted) {
        return Error{ErrorKind::BadData, DisplayPath(folder.game.path()),
                     same->label + " and " + label + " share the block at offset " +
                         std::to_string(change.before.offset) + " (one key), and their " +
                         std::string(fieldInfo(field).name) + " values differ (nothing written)"};
      }
      same->after.set(field, wanted);
    }
    same->label += " and " + label;
  }
  return writes;
}

// Every craft is checked before the first is written (and a dry run refuses
// what the write would refuse); each write checks again under its lock.
[[nodiscard]] Status CheckOtherCraftKept(GameFolder& folder, std::span<const CraftWrite> writes) {
  for (const CraftWrite& write : writes) {
    const std::vector<Field> fields = DifferingFields(write.before, write.after);
    if (Status apart = folder.game.checkTouchesNoOtherCraft(write.offset, write.key, fields); !apart) return apart;
  }
  return Success();
}

// Prints and, given the lock (none for a dry run), writes the changes: all of them or none.
[[nodiscard]] Result<Effect> Carry(GameFolder& folder, std::optional<GameFileLock> lock,
                           std::span<const CraftChange> changes, const Invocation& invocation, const Wording& wording,
                           std::ostream& out) {
  Result<std::vector<CraftWrite>> planned = WritesOf(folder, changes);
  if (!planned) return planned.error();
  const std::vector<CraftWrite>& writes = *planned;
  CraftWritesDone done;
  const bool writing = lock && !writes.empty();
  if (Status apart = CheckOtherCraftKept(folder, writes); !apart) return apart.error();
  if (writing) {
    Result<CraftWritesDone> written = WriteAllOrNothing(folder.game, *lock, writes);
    if (!written) return written.error();
    done = *written;
  }
  // The lock ends before the file closes; the report comes once both are done.
  lock.reset();
  if (Status closed = folder.game.close(); !closed) return closed.error();
  if (done.backupMade && !invocation.json)
    out << "Backed up the game file to " << PathText(*done.backupMade) << '\n';
  PrintOutcome(changes, invocation, wording, out);
  return writing ? Effect::Written : Effect::NothingWritten;
}

}  // namespace

Status Export(GameFolder& folder, const Invocation& invocation, std::ostream& out) {
  Result<std::vector<int>> positions = FoundPositions(folder, invocation.positions);
  if (!positions) return positions.error();
  Result<std::vector<CraftChange>> craft =
      invocation.changedOnly ? ChangedCraft(folder, *positions) : WholeCraft(folder, *positions);
  if (!craft) return craft.error();
  ModFile mod{std::string("vellmora-craft ") + std::string(kVersion), {}, {}};
  std::vector<RecordOffset> blocks;
  for (const CraftChange& change : *craft) {
    // Positions that share a block are one craft in this file: named once, the mod applies.
    if (std::find(blocks.begin(), blocks.end(), change.before.offset) != blocks.end()) continue;
    blocks.push_back(change.before.offset);
    mod.craft.push_back(ToModCraft(change, invocation.changedOnly));
  }
  if (Status closed = folder.game.close(); !closed) return closed;
  if (!invocation.file.empty() && !NamesStandardStream(invocation.file)) {
    if (Status allowed = CheckNotTheGameFilesName(folder.game.path(), invocation.file); !allowed) return allowed;
  }
  return WriteModText(folder, invocation, FormatModFile(mod), mod.craft.size(), out);
}

// Where a dry run found each craft of the mod file, and the offset the mod
// file records where that differs.
void PrintPlaces(std::span<const CraftChange> changes, const ModFile& mod, std::ostream& out) {
  for (const CraftChange& change : changes) {
    out << "craft " << change.before.position << " (" << EscapeControls(AnsiToUtf8(change.before.entry.name))
        << "): found at offset " << change.before.offset;
    const auto recorded = std::find_if(mod.craft.begin(), mod.craft.end(),
                                       [&](const ModCraft& craft) { return craft.position == change.before.position; });
    if (recorded != mod.craft.end() && recorded->offset && *recorded->offset != change.before.offset)
      out << "; the mod file records offset " << *recorded->offset;
    out << '\n';
  }
}

Result<Effect> Apply(GameFolder& folder, const Invocation& invocation, std::istream& in, std::ostream& out) {
  const std::string modName =
      NamesStandardStream(invocation.file) ? std::string(kStandardInput) : DisplayPath(invocation.file);
  Result<std::string> text = ReadModText(invocation.file, in);
  if (!text) return text.error();
  Result<ModFile> mod = ParseModFile(*text, modName);
  if (!mod) return mod.error();
  if (invocation.reverse) mod = Reversed(std::move(*mod), modName);
  if (!mod) return mod.error();
  Result<std::optional<GameFileLock>> lock = LockUnlessDryRun(folder, invocation.dryRun);
  if (!lock) return lock.error();
  Result<std::vector<CraftChange>> changes = PlanApply(folder, *mod, modName, invocation);
  if (!changes) return changes.error();
  const Wording wording =
      invocation.reverse
          ? Wording{"vellmora-craft-apply", "already holds its values from before the mod", "Reversed", &*mod}
          : Wording{"vellmora-craft-apply", "already holds the mod file's values", "Applied", &*mod};
  Result<Effect> carried = Carry(folder, std::move(*lock), *changes, invocation, wording, out);
  if (carried && invocation.dryRun && !invocation.json) PrintPlaces(*changes, *mod, out);
  return carried;
}

Result<Effect> Revert(GameFolder& folder, const Invocation& invocation, std::ostream& out) {
  Result<std::optional<GameFileLock>> lock = LockUnlessDryRun(folder, invocation.dryRun);
  if (!lock) return lock.error();
  Result<std::vector<CraftChange>> changes = PlanRevert(folder, invocation.positions);
  if (!changes) return changes.error();
  return Carry(folder, std::move(*lock), *changes, invocation,
               {"vellmora-craft-revert", "already as in the backup", "Reverted", nullptr}, out);
}

}  // namespace vellmora::cli
