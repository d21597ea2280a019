#pragma once
// The craft catalogue: 71 fixed 64-byte records of ".\data\Ship.dat", each a
// craft name for the selector and the search key that finds the craft's block
// in the game executable. Loaded once, never written by the editor.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "os/FileSystem.h"

namespace vellmora {

inline constexpr int kCatalogueEntries = 71;
inline constexpr std::size_t kCatalogueRecordSize = 64;
inline constexpr std::size_t kCatalogueFileSize = kCatalogueEntries * kCatalogueRecordSize;  // 4544
inline constexpr std::size_t kNameOffset = 4;
inline constexpr std::size_t kNameWidth = 50;
inline constexpr std::size_t kKeyOffset = 54;
inline constexpr std::size_t kKeyWidth = 10;

// Catalogue positions that head a section of the list and are never searched.
inline constexpr std::array<int, 8> NonCraftPositions = {0, 10, 11, 31, 36, 39, 54, 70};

[[nodiscard]] bool isNonCraft(int position);

// Names and keys are the raw 8-bit bytes of the file (ANSI text).
struct CatalogueEntry {
  std::string name;
  std::string key;
};

class CraftCatalogue {
 public:
  CraftCatalogue() = default;
  // Parses the records from the file's bytes: a short file leaves the missing
  // records empty, bytes past 4544 are ignored.
  [[nodiscard]] static CraftCatalogue parse(ByteView fileBytes);
  // The inverse, for making catalogue files: 4544 bytes, unused bytes zero.
  [[nodiscard]] Bytes serialize() const;

  [[nodiscard]] const std::string& name(int position) const;
  [[nodiscard]] const std::string& key(int position) const;
  [[nodiscard]] bool isNonCraft(int position) const { return vellmora::isNonCraft(position); }
  [[nodiscard]] const CatalogueEntry& entry(int position) const;
  // Names longer than 50 bytes or keys longer than 10 are cut to fit.
  void setEntry(int position, CatalogueEntry entry);

 private:
  std::array<CatalogueEntry, kCatalogueEntries> entries_{};
};

// The catalogue's place relative to the game folder: data/Ship.dat.
[[nodiscard]] std::filesystem::path CataloguePath(const std::filesystem::path& gameFolder);

// The catalogue as read from its file. A read error after the file opened
// ends the reading: the records read before it are kept, the rest stay empty.
struct LoadedCatalogue {
  CraftCatalogue catalogue;
  int entriesRead = 0;             // whole records read
  std::optional<Error> readError;  // names the file and the reason
};

// Reads the catalogue file in one read. Only a file that cannot be
// opened at all is an error (naming the file and the reason).
[[nodiscard]] Result<LoadedCatalogue> LoadCatalogue(FileSystem& fs, const std::filesystem::path& path);

}  // namespace vellmora
