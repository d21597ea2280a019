#include "craft/Catalogue.h"

#include <algorithm>
#include <cassert>

namespace vellmora {

bool isNonCraft(int position) {
  return std::find(NonCraftPositions.begin(), NonCraftPositions.end(), position) != NonCraftPositions.end();
}

namespace {

// The field's bytes up to its first NUL, or all of them.
std::string TextField(ByteView record, std::size_t offset, std::size_t width) {
  const auto field = record.subspan(offset, width);
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

void PutTextField(std::span<std::uint8_t> record, std::size_t offset, std::size_t width, const std::string& text) {
  std::copy_n(text.begin(), std::min(width, text.size()), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

CraftCatalogue CraftCatalogue::parse(ByteView fileBytes) {
  // Zero-filled like a short read into a cleared table.
  Bytes table(kCatalogueFileSize, 0);
  std::copy_n(fileBytes.begin(), std::min(fileBytes.size(), table.size()), table.begin());
  CraftCatalogue catalogue;
  for (int i = 0; i < kCatalogueEntries; ++i) {
    const auto record =
        ByteView(table).subspan(static_cast<std::size_t>(i) * kCatalogueRecordSize, kCatalogueRecordSize);
    catalogue.entries_[static_cast<std::size_t>(i)] = {TextField(record, kNameOffset, kNameWidth),
                                                       TextField(record, kKeyOffset, kKeyWidth)};
  }
  return catalogue;
}

Bytes CraftCatalogue::serialize() const {
  Bytes table(kCatalogueFileSize, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto record = std::span(table).subspan(i * kCatalogueRecordSize, kCatalogueRecordSize);
    PutTextField(record, kNameOffset, kNameWidth, entries_[i].name);
    PutTextField(record, kKeyOffset, kKeyWidth, entries_[i].key);
  }
  return table;
}

const CatalogueEntry& CraftCatalogue::entry(int position) const {
  assert(position >= 0 && position < kCatalogueEntries);
  return entries_[static_cast<std::size_t>(position)];
}

const std::string& CraftCatalogue::name(int position) const { return entry(position).name; }
const std::string& CraftCatalogue::key(int position) const { return entry(position).key; }

void CraftCatalogue::setEntry(int position, CatalogueEntry newEntry) {
  assert(position >= 0 && position < kCatalogueEntries);
  // Cut at the field width and at any NUL, so the entry reads back as set.
  const auto fit = [](std::string text, std::size_t width) {
    text = text.substr(0, std::min(text.find('\0'), width));
    return text;
  };
  entries_[static_cast<std::size_t>(position)] = {fit(std::move(newEntry.name), kNameWidth),
                                                  fit(std::move(newEntry.key), kKeyWidth)};
}

std::filesystem::path CataloguePath(const std::filesystem::path& gameFolder) {
  return gameFolder / "data" / "Ship.dat";
}

namespace {

// Record by record from the start, so that a read error keeps the records
// before it.
Bytes ReadRecords(RandomAccessFile& file, std::optional<Error>& readError) {
  Bytes table;
  std::array<std::uint8_t, kCatalogueRecordSize> record{};
  while (table.size() < kCatalogueFileSize) {
    auto got = file.readAt(table.size(), record);
    if (!got) {
      readError = got.error();
      break;
    }
    table.insert(table.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(*got));
    if (*got < record.size()) break;
  }
  return table;
}

}  // namespace

Result<LoadedCatalogue> LoadCatalogue(FileSystem& fs, const std::filesystem::path& path) {
  auto file = fs.open(path, OpenMode::Read);
  if (!file) return file.error();
  // The whole table in one read; only when that fails is it read again
  // record by record, to find the records before the bad one.
  Bytes table(kCatalogueFileSize, 0);
  std::optional<Error> readError;
  if (auto got = (*file)->readAt(0, table))
    table.resize(*got);
  else
    table = ReadRecords(**file, readError);
  // Reading only; a failed close loses nothing.
  (void)(*file)->close();
  return LoadedCatalogue{CraftCatalogue::parse(table), static_cast<int>(table.size() / kCatalogueRecordSize),
                         std::move(readError)};
}

}  // namespace vellmora
