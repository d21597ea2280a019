// The write path over an in-memory copy of a game file.
#include <algorithm>

#include "craft/GameFile.h"
#include "tests/fuzz/FuzzChecks.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/support/DirectWrite.h"
#include "tools/DemoGame.h"

namespace vellmora::fuzz {

namespace {

const std::filesystem::path kGamePath{kGameFileName};
// A file at the backup's name that is no copy of a game file of another size.
const Bytes kShortBackup = {1, 2, 3};

enum class OffsetMode {
  Located,       // where the key was found (or a window offset if it was not)
  LocatedMoved,  // that offset moved by a signed byte: the key check must refuse most
  NearWindow,    // any offset from 512 bytes before the window start on
  Any,           // any 32-bit offset, negative ones included
};

// Input layout: key choice, offset mode, flags, offset delta, offset value,
// a mask of the fields to change, a new display value per field, then the game
// (FuzzGame.h).
struct WriteRequest {
  std::uint8_t keyChoice = 0;
  OffsetMode mode = OffsetMode::Located;
  bool backupExists = false;
  bool backupTooShort = false;  // what stands at the backup's name holds three bytes
  bool direct = false;          // WriteCraftAttributes alone, without GameFile's checks
  bool staleRead = false;       // the held values as if read before another program changed them
  std::int8_t delta = 0;
  std::uint32_t value = 0;
  std::uint16_t changeMask = 0;
  std::array<std::uint16_t, kFields.size()> newValues{};
};

WriteRequest RequestFromInput(InputReader& input) {
  WriteRequest request;
  request.keyChoice = input.byte();
  request.mode = static_cast<OffsetMode>(input.byte() % 4);
  const std::uint8_t flags = input.byte();
  request.backupExists = (flags & 1) != 0;
  request.direct = (flags & 2) != 0;
  request.staleRead = (flags & 4) != 0;
  request.backupTooShort = (flags & 8) != 0;
  request.delta = static_cast<std::int8_t>(input.byte());
  request.value = input.u32();
  request.changeMask = input.u16();
  for (auto& v : request.newValues) v = input.u16();
  return request;
}

std::string ChooseKey(const WriteRequest& request, const FuzzGame& game) {
  const std::size_t choice = request.keyChoice >> 1;
  if ((request.keyChoice & 1) != 0 && !game.inputKeys.empty()) return game.inputKeys[choice % game.inputKeys.size()];
  const auto& crafts = BuildDemoGame().crafts;
  return BuildDemoGame().catalogue.key(crafts[choice % crafts.size()].position);
}

std::int64_t ChooseOffset(const WriteRequest& request, std::optional<RecordOffset> located) {
  const std::int64_t inWindow = SearchWindowStart + request.value % (SearchWindowEnd - SearchWindowStart);
  switch (request.mode) {
    case OffsetMode::Located: return located.value_or(inWindow);
    case OffsetMode::LocatedMoved: return located.value_or(inWindow) + request.delta;
    case OffsetMode::NearWindow: return SearchWindowStart - 512 + (request.value & 0xFFFF);
    case OffsetMode::Any: return static_cast<std::int32_t>(request.value);
  }
  return inWindow;
}

// The values as read where the block lies in the file (unless the read is to
// be stale), else from the input; then the chosen fields changed as the user
// would change them.
HeldCraft HeldFor(const WriteRequest& request, const test::FileContent& file, std::int64_t offset) {
  CraftAttributes raw;
  if (BlockFits(file, offset) && !request.staleRead)
    raw = FieldsAt(file, static_cast<std::uint64_t>(offset));
  else
    for (std::size_t i = 0; i < kFields.size(); ++i) raw.set(kFields[i].field, request.newValues[i]);
  HeldCraft held = HeldCraftFromRaw(raw);
  for (std::size_t i = 0; i < kFields.size(); ++i)
    if ((request.changeMask >> i & 1) != 0) held.display.set(kFields[i].field, request.newValues[i]);
  return held;
}

// The fields whose stored value the held craft changes.
std::vector<Field> ChangedFields(const HeldCraft& held) {
  std::vector<Field> changed;
  const CraftAttributes raw = ToRawUnits(held);
  for (const auto& info : kFields)
    if (raw.get(info.field) != held.raw.get(info.field)) changed.push_back(info.field);
  return changed;
}

// The file as it must be after writing `raw` at `offset`: the bytes of the
// fields (or only of those in `only`) replaced, little-endian, and
// nothing else.
test::FileContent Patched(const test::FileContent& before, std::int64_t offset, const CraftAttributes& raw,
                          const std::optional<std::vector<Field>>& only) {
  auto content = std::make_shared<test::FileContent>(before);
  test::MemoryFile file("expected", content);
  for (const auto& info : kFields) {
    if (only && std::find(only->begin(), only->end(), info.field) == only->end()) continue;
    const int value = raw.get(info.field);
    const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(value & 0xFF),
                                               static_cast<std::uint8_t>(value >> 8 & 0xFF)};
    (void)file.writeAt(static_cast<std::uint64_t>(offset + info.offset),
                       ByteView(bytes).first(static_cast<std::size_t>(info.width)));
  }
  return *content;
}

std::string OffsetText(std::int64_t offset) { return " at offset " + std::to_string(offset); }

Finding CheckUnchanged(const test::FileContent& before, const test::FileContent& after, const std::string& what) {
  if (after.size() != before.size()) return what + " changed the file's size";
  if (auto at = FirstDifference(before, after)) return what + " changed byte " + std::to_string(*at);
  return std::nullopt;
}

template <class Report>
Finding CheckOutcome(const Result<Report>& result, std::optional<ErrorKind> expectedError, const std::string& what) {
  if (!expectedError) {
    if (!result) return what + " failed: " + result.error().describe();
    return std::nullopt;
  }
  if (result) return what + " succeeded where it must fail";
  // A backup that is no copy is told as the game file's other bytes where the game file holds no craft.
  const bool overwritten = *expectedError == ErrorKind::BadBackup && result.error().kind == ErrorKind::GameOverwritten;
  if (result.error().kind != *expectedError && !overwritten)
    return what + " failed for the wrong reason: " + result.error().describe();
  return std::nullopt;
}

Finding CheckWritten(const test::FileContent& before, const test::FileContent& after, std::int64_t offset,
                     const HeldCraft& held, const CraftAttributes& rawWritten, bool onlyChanged,
                     const std::string& what) {
  if (rawWritten != ToRawUnits(held)) return what + " wrote other values than the held ones";
  if (after.size() != before.size()) return what + " changed the file's size";
  const auto only = onlyChanged ? std::optional(ChangedFields(held)) : std::nullopt;
  if (auto at = FirstDifference(Patched(before, offset, rawWritten, only), after))
    return what + " left byte " + std::to_string(*at) + " other than the fields require";
  return std::nullopt;
}

Finding CheckDirectWrite(const test::FileContent& before, std::int64_t offset, const HeldCraft& held) {
  const std::string what = "WriteCraftAttributes" + OffsetText(offset);
  auto content = std::make_shared<test::FileContent>(before);
  test::MemoryFile file(kGamePath.string(), content);
  const bool fits = BlockFits(before, offset);
  const auto written = test::WriteCraftAttributes(file, static_cast<RecordOffset>(offset), held);
  if (auto f = CheckOutcome(written, fits ? std::nullopt : std::optional(ErrorKind::BlockPastEnd), what)) return f;
  if (!written) return CheckUnchanged(before, *content, what);
  return CheckWritten(before, *content, offset, held, *written, false, what);
}

// What stands at the backup's name before the write: nothing, a copy of the
// game file with its first byte changed (as after an earlier write), or a
// three-byte file.
std::optional<test::FileContent> EarlierBackup(const WriteRequest& request, const test::FileContent& game) {
  if (!request.backupExists) return std::nullopt;
  if (request.backupTooShort) return test::FileContent{0, 0, kShortBackup};
  test::FileContent copy = game;
  if (copy.size() > 0) {
    copy.storeFrom(0);
    copy.stored.front() ^= 1;
  }
  return copy;
}

Finding CheckBackup(test::MemoryFileSystem& files, const test::FileContent& original,
                    const std::optional<test::FileContent>& earlier, const std::optional<std::filesystem::path>& made,
                    bool wrote) {
  const auto backup = files.find(BackupPath(kGamePath));
  auto names = files.list(kGamePath.parent_path());
  if (!names) return "listing the files failed";
  for (const auto& name : *names)
    if (IsBackupTemporary(kGamePath, name)) return "a temporary backup was left behind";
  if (earlier) {
    if (made) return "the existing backup was replaced";
    if (!backup || FirstDifference(*backup, *earlier)) return "the existing backup changed";
    return std::nullopt;
  }
  if (!wrote) return backup ? std::optional<std::string>("a refused write made a backup") : std::nullopt;
  if (made != BackupPath(kGamePath) || !backup) return "the first write made no backup";
  if (auto at = FirstDifference(original, *backup)) return "the backup differs at byte " + std::to_string(*at);
  return std::nullopt;
}

// Whether the catalogue can hold `key` as it stands: one cut at a NUL or at
// the field's width would be another craft's key, found elsewhere.
bool CatalogueHolds(std::string_view key) {
  return !key.empty() && key.size() <= kKeyWidth && key.find('\0') == std::string_view::npos;
}

// A second craft for the catalogue: the first key of the input it can hold
// that is not the written craft's, or none.
std::string OtherKey(const FuzzGame& game, std::string_view key) {
  for (const std::string& candidate : game.inputKeys)
    if (CatalogueHolds(candidate) && candidate != key) return candidate;
  return {};
}

// Whether writing `changed` into the block at `offset` touches the block of
// the craft `otherKey` finds at another offset.
bool TouchesOtherCraft(const test::FileContent& file, std::int64_t offset, const std::string& otherKey,
                       const std::vector<Field>& changed) {
  if (otherKey.empty()) return false;
  test::MemoryFile searched(kGamePath.string(), std::make_shared<test::FileContent>(file));
  const auto found = SearchCraftRecord(searched, otherKey);
  if (!found || !*found || **found == offset) return false;
  const auto block = static_cast<std::int64_t>(**found);
  return std::any_of(changed.begin(), changed.end(), [&](Field field) {
    const std::int64_t begin = offset + FieldInfoOf(field).offset;
    return begin < block + static_cast<std::int64_t>(kBlockSize) && block < begin + FieldInfoOf(field).width;
  });
}

Finding CheckGameFileWrite(const test::FileContent& before, std::int64_t offset, std::string_view key,
                           const std::string& otherKey, const HeldCraft& editing,
                           const std::optional<test::FileContent>& earlierBackup) {
  const std::string what = "GameFile::write" + OffsetText(offset);
  test::MemoryFileSystem files;
  const auto content = files.add(kGamePath, before);
  if (earlierBackup) files.add(BackupPath(kGamePath), *earlierBackup);
  auto game = GameFile::open(files, kGamePath);
  if (!game) return "GameFile::open failed: " + game.error().describe();
  // The craft written, where the catalogue can hold its key, and another.
  CraftCatalogue catalogue;
  if (CatalogueHolds(key)) catalogue.setEntry(1, {"craft", std::string(key)});
  if (!otherKey.empty()) catalogue.setEntry(2, {"other", otherKey});
  game->setCatalogue(catalogue);
  const bool fits = BlockFits(before, offset);
  auto held = game->read(static_cast<RecordOffset>(offset));
  if (held.ok() != fits) return "GameFile::read" + OffsetText(offset) + " disagrees with the file's size";
  if (held && held->raw != FieldsAt(before, static_cast<std::uint64_t>(offset)))
    return "GameFile::read" + OffsetText(offset) + " read other values";
  // A key no longer in place, a field to change that holds other bytes than
  // were read, or a field to change inside the other craft's block must stop
  // the write before its first byte; so must anything at the backup's name
  // that is no copy of the game file (the earlier backups made here are
  // another game's: one byte outside the craft differs).
  const auto changed = ChangedFields(editing);
  const bool fieldsAsRead = held && std::all_of(changed.begin(), changed.end(), [&](Field field) {
                              return held->raw.get(field) == editing.raw.get(field);
                            });
  std::optional<ErrorKind> expectedError;
  if (!fits)
    expectedError = ErrorKind::BlockPastEnd;
  else if (!KeyAt(before, offset, key))
    expectedError = ErrorKind::KeyMoved;
  else if (!fieldsAsRead)
    expectedError = ErrorKind::FieldChanged;
  else if (TouchesOtherCraft(before, offset, otherKey, changed))
    expectedError = ErrorKind::CraftsOverlap;
  else if (earlierBackup && (earlierBackup->size() != before.size() || test::FirstDifference(*earlierBackup, before)))
    expectedError = ErrorKind::BadBackup;
  auto report = game->write(static_cast<RecordOffset>(offset), key, editing);
  if (auto f = CheckOutcome(report, expectedError, what)) return f;
  if (auto f = report ? CheckWritten(before, *content, offset, editing, report->rawWritten, true, what)
                      : CheckUnchanged(before, *content, what))
    return f;
  return CheckBackup(files, before, earlierBackup, report ? report->backupMade : std::nullopt, report.ok());
}

}  // namespace

Finding CheckWriteOverCopy(ByteView input) {
  InputReader reader(input);
  const WriteRequest request = RequestFromInput(reader);
  FuzzGame game = GameFromInput(reader);
  const std::string key = ChooseKey(request, game);
  test::MemoryFile searched(kGamePath.string(), std::make_shared<test::FileContent>(game.file));
  auto located = SearchCraftRecord(searched, key);
  if (!located) return "search failed: " + located.error().describe();
  const std::int64_t offset = ChooseOffset(request, *located);
  const HeldCraft held = HeldFor(request, game.file, offset);
  if (request.direct) return CheckDirectWrite(game.file, offset, held);
  return CheckGameFileWrite(game.file, offset, key, OtherKey(game, key), held, EarlierBackup(request, game.file));
}

}  // namespace vellmora::fuzz
