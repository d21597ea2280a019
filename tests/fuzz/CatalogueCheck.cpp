// The catalogue reader over arbitrary bytes.
#include <algorithm>

#include "craft/Catalogue.h"
#include "tests/fuzz/FuzzChecks.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/support/MemoryFile.h"

namespace vellmora::fuzz {

namespace {

std::string At(int position) { return "entry " + std::to_string(position) + ": "; }

// The field's bytes up to its first NUL, with the file zero past its end.
std::string RawField(ByteView file, std::size_t from, std::size_t width) {
  // An entry's expected text ends at the field's width, the end of the file or the first NUL,
  // whichever comes first. A record cut off mid-field gives the bytes that are there, and one
  // wholly past the end gives an empty string.
  std::string text;
  for (std::size_t at = from; at < from + width && at < file.size() && file[at] != 0; ++at)
    text.push_back(static_cast<char>(file[at]));
  return text;
}

// The width and NUL tests come before the comparison so that a finding names the broken rule.
// Tested last, they would be hidden behind the vaguer message about differing bytes.
Finding CheckText(const std::string& text, std::size_t width, const std::string& expected, const std::string& what) {
  if (text.size() > width) return what + " longer than " + std::to_string(width) + " bytes";
  if (text.find('\0') != std::string::npos) return what + " holds a NUL";
  if (text != expected) return what + " differs from the record's bytes";
  return std::nullopt;
}

// The loop runs over the fixed number of entries, however short the file is, so a reader that
// invents text for records the file lacks is caught: RawField expects those to be empty.
Finding CheckEntriesMatchFile(const CraftCatalogue& catalogue, ByteView file) {
  for (int i = 0; i < kCatalogueEntries; ++i) {
    const std::size_t record = static_cast<std::size_t>(i) * kCatalogueRecordSize;
    if (auto f =
            CheckText(catalogue.name(i), kNameWidth, RawField(file, record + kNameOffset, kNameWidth), At(i) + "name"))
      return f;
    if (auto f = CheckText(catalogue.key(i), kKeyWidth, RawField(file, record + kKeyOffset, kKeyWidth), At(i) + "key"))
      return f;
  }
  return std::nullopt;
}

Finding CheckSame(const CraftCatalogue& a, const CraftCatalogue& b, const std::string& what) {
  for (int i = 0; i < kCatalogueEntries; ++i)
    if (a.name(i) != b.name(i) || a.key(i) != b.key(i)) return what + ": " + At(i) + "changed";
  return std::nullopt;
}

// Serializing gives a full-size file holding only the names and keys, and
// parsing that file gives the same catalogue.
Finding CheckRoundTrip(const CraftCatalogue& catalogue) {
  const Bytes file = catalogue.serialize();
  // The size has to be settled before the entries are compared. RawField reads missing bytes as
  // zero, so a file that lost its empty trailing records would still match entry by entry.
  if (file.size() != kCatalogueFileSize) return "serialize() gave " + std::to_string(file.size()) + " bytes";
  if (auto f = CheckEntriesMatchFile(catalogue, file)) return "serialized " + *f;
  for (std::size_t at = 0; at < file.size(); ++at) {
    // Records lie back to back from offset 0, so the remainder is the byte's place within its own
    // record, and one pair of range tests serves the whole file.
    const std::size_t inRecord = at % kCatalogueRecordSize;
    const bool inName = inRecord >= kNameOffset && inRecord < kNameOffset + kNameWidth;
    const bool inKey = inRecord >= kKeyOffset && inRecord < kKeyOffset + kKeyWidth;
    if (!inName && !inKey && file[at] != 0) return "serialize() set byte " + std::to_string(at) + " outside the fields";
  }
  return CheckSame(catalogue, CraftCatalogue::parse(file), "serialize/parse round trip");
}

Finding CheckLoadedFromFile(const CraftCatalogue& parsed, ByteView input) {
  test::MemoryFileSystem files;
  // The file in memory holds exactly the input's bytes, so a truncated or empty input must load as
  // well and give what parse() gave.
  files.add("Ship.dat", test::FileContent{0, 0, Bytes(input.begin(), input.end())});
  auto loaded = LoadCatalogue(files, "Ship.dat");
  if (!loaded) return "LoadCatalogue failed: " + loaded.error().describe();
  // A load can succeed and still carry a read error beside the catalogue, so both places are
  // looked at before the entries are compared.
  if (loaded->readError) return "LoadCatalogue read error: " + loaded->readError->describe();
  return CheckSame(parsed, loaded->catalogue, "LoadCatalogue against parse");
}

// setEntry with text from the input: it is cut to the field and at any NUL,
// and the catalogue still survives the round trip.
Finding CheckSetEntry(CraftCatalogue catalogue, ByteView input) {
  InputReader reader(input);
  // The bytes that were parsed as a catalogue are read again here as a recipe: position, name
  // length, name, key length, key. The remainder keeps the position a valid index, and an input
  // that runs out gives zeros and shorter texts.
  const int position = reader.byte() % kCatalogueEntries;
  const ByteView name = reader.take(reader.byte() % 64);
  // Up to 15 bytes, which is more than the key field holds, so that cutting to the width is
  // exercised too.
  const ByteView key = reader.take(reader.byte() % 16);
  const std::string nameText(name.begin(), name.end());
  const std::string keyText(key.begin(), key.end());
  // The catalogue was passed by value, so the entry changes in this function's own copy.
  catalogue.setEntry(position, {nameText, keyText});
  const auto cut = [](const std::string& text, std::size_t width) {
    // Without a NUL, find() gives npos, the largest size, and min() falls back to the width. With
    // a width of 10, "AB", a NUL and "C" are cut at 2, leaving "AB".
    return text.substr(0, std::min(text.find('\0'), width));
  };
  if (catalogue.name(position) != cut(nameText, kNameWidth)) return At(position) + "setEntry kept the wrong name";
  if (catalogue.key(position) != cut(keyText, kKeyWidth)) return At(position) + "setEntry kept the wrong key";
  return CheckRoundTrip(catalogue);
}

}  // namespace

// Agreement with the raw bytes is checked first because the later steps take this parsed catalogue
// as their reference. The first finding ends the run.
Finding CheckCatalogueBytes(ByteView input) {
  const CraftCatalogue catalogue = CraftCatalogue::parse(input);
  if (auto f = CheckEntriesMatchFile(catalogue, input)) return f;
  if (auto f = CheckRoundTrip(catalogue)) return f;
  if (auto f = CheckLoadedFromFile(catalogue, input)) return f;
  return CheckSetEntry(catalogue, input);
}

}  // namespace vellmora::fuzz
