/*
 * Finds out whether output would land on one of the game folder's own files. OwnFilesOf gathers
 * those files, and the other functions compare against its list: JudgeTarget takes a path about to
 * be written and tests its name, then its identity, while FindStreamsAtOwnFiles tests standard
 * output and error by identity alone. Its result is either worded for the user by
 * DescribeStreamsAtOwnFiles or acted on by DivertStreamsFromOwnFiles. Nothing is kept between
 * calls, so each answer reflects the folder as it stands at that moment.
 */
#include "craft/OwnFiles.h"

#include <algorithm>
#include <system_error>

#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "os/CharacterCodes.h"
#include "os/OsErrors.h"

namespace vellmora {

namespace fs = std::filesystem;

namespace {

[[nodiscard]] std::string Utf8Name(const fs::path& path) {
  const std::u8string text = path.filename().u8string();
  return {text.begin(), text.end()};
}

[[nodiscard]] fs::path FolderOf(const fs::path& path) {
  const fs::path folder = path.parent_path();
  // A bare file name has an empty parent path; "." names the same folder in a form that can be
  // asked for its identity.
  return folder.empty() ? fs::path(".") : folder;
}

// Whether two folders are one: by identity, or where either cannot be asked,
// by their paths.
[[nodiscard]] bool SameFolder(FileSystem& fs, const fs::path& a, const fs::path& b) {
  const Result<FileIdentity> first = fs.identityAt(a);
  const Result<FileIdentity> second = fs.identityAt(b);
  if (first && second) return *first == *second;
  std::error_code ec;
  return fs::weakly_canonical(fs::absolute(a, ec), ec) == fs::weakly_canonical(fs::absolute(b, ec), ec);
}

[[nodiscard]] std::optional<OwnFile> OwnFileWithIdentity(FileSystem& fs, const fs::path& gameFolder,
                                                         FileIdentity identity) {
  for (OwnFile& own : OwnFilesOf(fs, gameFolder)) {
    // A listed path that yields no identity, such as a backup not made yet, is passed over. Where
    // two own names are links to one file, the earlier in the list is reported, so the game file
    // comes before all others.
    const Result<FileIdentity> at = fs.identityAt(own.path);
    if (at && *at == identity) return std::move(own);
  }
  return std::nullopt;
}

// A file that cannot be opened or measured counts as not empty, so a file is called emptied only
// once a size of 0 was read.
[[nodiscard]] bool IsEmpty(FileSystem& fs, const fs::path& path) {
  Result<std::unique_ptr<RandomAccessFile>> file = fs.open(path, OpenMode::Read);
  if (!file) return false;
  const Result<std::uint64_t> size = (*file)->size();
  (void)(*file)->close();
  return size && *size == 0;
}

[[nodiscard]] std::string_view StackRole(StackName name) {
  switch (name) {
    case StackName::Record: return "the mod stack record";
    case StackName::RecordTemporary: return "the mod stack record's temporary";
    case StackName::DatedBackup: return "an older version's original (a dated backup)";
    case StackName::ReplacedGame: return "the game file a forced restore kept";
    case StackName::None: break;
  }
  return {};
}

[[nodiscard]] std::string StreamName(int descriptor) {
  return descriptor == kStandardOutput ? "standard output" : "standard error";
}

}  // namespace

std::vector<OwnFile> OwnFilesOf(FileSystem& fs, const fs::path& gameFolder) {
  const fs::path game = GameFilePath(gameFolder);
  // These three are listed whether or not a file stands there; the names below come from the
  // folder listing, and a folder that cannot be listed adds none.
  std::vector<OwnFile> own{{game, "the game file", true},
                           {BackupPath(game), "the game file's backup", false},
                           {CataloguePath(gameFolder), "the catalogue", false}};
  if (Result<std::vector<fs::path>> names = fs.list(gameFolder)) {
    for (const fs::path& name : *names) {
      if (IsBackupTemporary(game, name)) own.push_back({name, "a temporary copy of the game file", false});
      if (const std::string_view role = StackRole(StackNameOf(game, name)); !role.empty())
        own.push_back({name, role, false});
    }
  }
  return own;
}

std::string FoldedName(const fs::path& name) {
  std::string text = Utf8Name(name);
#ifdef _WIN32
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
#endif
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The sign takes three bytes in UTF-8: the step of 2 here and the loop's own ++i pass over all
    // of them, so the sign followed by "B" gives "kb". Near the end of the text compare sees fewer
    // than three bytes and finds them unequal.
    if (text.compare(i, 3, "\xE2\x84\xAA") == 0) {  // KELVIN SIGN
      folded += 'k';
      i += 2;
      continue;
    }
    folded += AsciiLower(text[i]);
  }
  return folded;
}

TargetKind JudgeTarget(FileSystem& fs, const fs::path& gameFolder, const fs::path& target) {
#ifdef _WIN32
  // "NAME:stream" is a part of the file NAME; "z_vlm__.exe::$DATA" is the game file itself.
  if (target.filename().native().find(L':') != std::wstring::npos) return TargetKind::Stream;
#endif
  const fs::path folder = FolderOf(target);
  const std::string name = FoldedName(target);
  const fs::path game = GameFilePath(gameFolder);
  // The name is tested first because a file not made yet has no identity to compare. Both sides
  // are folded, so "Z_VLM__.EXE" and "z_vlm__.exe" count as one name even where the file system
  // tells them apart.
  if (SameFolder(fs, folder, gameFolder) && IsGameFileOwnName(PathFromUtf8(FoldedName(game)), PathFromUtf8(name)))
    return TargetKind::OwnName;
  // The catalogue and the files at these names exist, so their identity finds them.
  const Result<FileIdentity> existing = fs.identityAt(target);
  // A target whose identity cannot be had, for instance because it does not exist yet, comes out
  // as Free.
  return existing && OwnFileWithIdentity(fs, gameFolder, *existing) ? TargetKind::OwnFile : TargetKind::Free;
}

StreamsAtOwnFiles FindStreamsAtOwnFiles(FileSystem& fs, const fs::path& gameFolder) {
  StreamsAtOwnFiles found;
  for (const int descriptor : {kStandardOutput, kStandardError}) {
    const std::optional<FileIdentity> identity = fs.standardStreamIdentity(descriptor);
    if (!identity) continue;
    (descriptor == kStandardOutput ? found.output : found.error) = OwnFileWithIdentity(fs, gameFolder, *identity);
  }
  const fs::path game = GameFilePath(gameFolder);
  const auto at = [&](const fs::path& path) {
    // Comparing the paths as they are is enough, since OwnFilesOf built them from the same folder
    // with the same functions.
    return (found.output && found.output->path == path) || (found.error && found.error->path == path);
  };
  // Emptiness is looked at only where a stream leads to the file; one that is empty for another
  // reason is not blamed on the shell.
  found.gameFileEmptied = at(game) && IsEmpty(fs, game);
  found.backupNameEmpty = at(BackupPath(game)) && IsEmpty(fs, BackupPath(game));
  return found;
}

// Expects at least one stream in `found`, since the fixed text that follows is joined on with ";
// ".
std::string DescribeStreamsAtOwnFiles(const StreamsAtOwnFiles& found, const fs::path& gameFolder, FileSystem& fs,
                                      std::string_view restoreCommand) {
  std::string text;
  for (const int descriptor : {kStandardOutput, kStandardError}) {
    const std::optional<OwnFile>& own = descriptor == kStandardOutput ? found.output : found.error;
    if (!own) continue;
    text += (text.empty() ? "" : "; ") + StreamName(descriptor) + " leads to " + std::string(own->role) + " " +
            DisplayPath(own->path);
  }
  text += "; nothing was done: send the output to another file";
  const fs::path backup = BackupPath(GameFilePath(gameFolder));
  if (found.backupNameEmpty) {
    text += ". " + DisplayPath(backup) +
            " is empty now (the shell made or emptied it for the output): an empty file is no backup and every "
            "write refuses it; remove it, and the next write makes a true backup";
  }
  if (!found.gameFileEmptied) return text;
  text += ". The shell emptied the game file when it opened it for the output";
  // An empty backup holds nothing to restore, so it gets the same message as a missing one.
  if (fs.exists(backup) && !IsEmpty(fs, backup))
    return text + "; " + std::string(restoreCommand) + " puts the original back from " + DisplayPath(backup);
  return text + ", and there is no backup " + DisplayPath(backup) + " to put it back from";
}

bool DivertStreamsFromOwnFiles(FileSystem& fs, std::span<const fs::path> folders) {
  bool diverted = false;
  for (const fs::path& folder : folders) {
    const StreamsAtOwnFiles found = FindStreamsAtOwnFiles(fs, folder);
    if (found.output) SendToNullDevice(kStandardOutput);
    if (found.error) SendToNullDevice(kStandardError);
    // Gathered over all folders, so a later folder without a match cannot clear an earlier one's
    // answer.
    diverted = diverted || found.any();
  }
  return diverted;
}

}  // namespace vellmora
