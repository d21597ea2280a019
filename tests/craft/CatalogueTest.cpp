/*
 * Checks the craft catalogue, a table of fixed 64-byte records held in a data file. Small builders
 * lay out records and whole files as bytes, which are then parsed from memory or loaded from a
 * temporary folder. The loading tests separate two outcomes: a file that cannot be opened is an
 * error, while a read that fails partway still succeeds, with the entries read so far and the read
 * error beside them.
 */
#include "craft/Catalogue.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

// One 64-byte record: 4 ignored bytes, the 50-byte name field, the 10-byte key field.
Bytes Record(std::string_view nameField, std::string_view keyField) {
  // The filler makes the ignored bytes non-zero, so a parser that read them would show it. Both
  // fields are then zeroed, so that a short name or key ends in NUL. The copies do not check
  // length: a name must fit in 50 bytes and a key in 10.
  Bytes record(kCatalogueRecordSize, 0xEE);
  std::fill_n(record.begin() + kNameOffset, kNameWidth, 0);
  std::fill_n(record.begin() + kKeyOffset, kKeyWidth, 0);
  std::copy(nameField.begin(), nameField.end(), record.begin() + kNameOffset);
  std::copy(keyField.begin(), keyField.end(), record.begin() + kKeyOffset);
  return record;
}

Bytes FileWithRecord(int position, const Bytes& record, std::size_t fileSize = kCatalogueFileSize) {
  // Every other record is zero and so reads as empty. Position 5 starts at byte 320; fileSize must
  // leave room for the whole record.
  Bytes file(fileSize, 0);
  std::copy(record.begin(), record.end(), file.begin() + position * static_cast<int>(kCatalogueRecordSize));
  return file;
}

struct FieldCase {
  const char* what;
  std::string nameField;
  std::string keyField;
  std::string name;
  std::string key;
};

class CatalogueFields : public ::testing::TestWithParam<FieldCase> {};

// A field ends at its first NUL or at its full width, whichever comes first. A name of 50 letters
// has no NUL, and reading on would add the key that follows it. Strings with a NUL inside are
// built with an explicit length, as a plain literal would stop there.
TEST_P(CatalogueFields, ReadsUpToFirstNulWithinField) {
  const auto& c = GetParam();
  const auto catalogue = CraftCatalogue::parse(FileWithRecord(5, Record(c.nameField, c.keyField)));
  EXPECT_EQ(catalogue.name(5), c.name);
  EXPECT_EQ(catalogue.key(5), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Records, CatalogueFields,
    ::testing::Values(FieldCase{"NameStopsAtNul", std::string("ABC\0xyz", 7), "K1", "ABC", "K1"},
                      FieldCase{"FullNameField", std::string(50, 'N'), "K", std::string(50, 'N'), "K"},
                      FieldCase{"TenByteKeyHasNoTerminator", "Ten", "0123456789", "Ten", "0123456789"},
                      FieldCase{"KeyStartingWithNulIsEmpty", "Empty", std::string("\0AB", 3), "Empty", ""},
                      FieldCase{"EightBitBytesKept", "Caf\xE9", "\x80\xFF", "Caf\xE9", "\x80\xFF"}),
    test::CaseName{});

TEST(Catalogue, ShortFileLeavesRemainingEntriesEmpty) {
  Bytes file = FileWithRecord(2, Record("Third", "K3"));
  file.resize(3 * kCatalogueRecordSize + 20);  // record 3 cut inside its name field
  const auto catalogue = CraftCatalogue::parse(file);
  EXPECT_EQ(catalogue.name(2), "Third");
  for (int i = 3; i < kCatalogueEntries; ++i) {
    EXPECT_EQ(catalogue.name(i), "") << i;
    EXPECT_EQ(catalogue.key(i), "") << i;
  }
}

TEST(Catalogue, BytesBeyondTheTableAreIgnored) {
  Bytes file = FileWithRecord(70, Record("Last", "KL"), kCatalogueFileSize + 64);
  // The temporary record lives until the end of this statement, so its iterator is valid for the
  // whole copy.
  std::copy_n(Record("Extra", "KX").begin(), 64, file.begin() + kCatalogueFileSize);
  const auto catalogue = CraftCatalogue::parse(file);
  EXPECT_EQ(catalogue.name(70), "Last");
}

TEST(Catalogue, SerializeRoundTripsAndCutsToFieldWidths) {
  CraftCatalogue catalogue;
  catalogue.setEntry(0, {"Heading", ""});
  // Both values are too long on purpose: 60 letters are cut to 50, and the twelve-letter key loses
  // K and L.
  catalogue.setEntry(33, {std::string(60, 'x'), "ABCDEFGHIJKL"});
  const Bytes bytes = catalogue.serialize();
  ASSERT_EQ(bytes.size(), kCatalogueFileSize);
  const auto back = CraftCatalogue::parse(bytes);
  EXPECT_EQ(back.name(0), "Heading");
  EXPECT_EQ(back.name(33), std::string(50, 'x'));
  EXPECT_EQ(back.key(33), "ABCDEFGHIJ");
}

TEST(Catalogue, NonCraftPositions) {
  for (int i = 0; i < kCatalogueEntries; ++i) {
    // Compared at every position, so a craft wrongly excluded fails as surely as a heading wrongly
    // let in.
    const bool expected = i == 0 || i == 10 || i == 11 || i == 31 || i == 36 || i == 39 || i == 54 || i == 70;
    EXPECT_EQ(isNonCraft(i), expected) << i;
  }
}

TEST(Catalogue, LoadsFromTheDataFolder) {
  test::TempDir dir;
  test::WriteFileBytes(CataloguePath(dir.path()), FileWithRecord(5, Record("ABC", "KEY")));
  auto loaded = LoadCatalogue(OsFileSystem(), CataloguePath(dir.path()));
  ASSERT_TRUE(loaded.ok()) << loaded.error().describe();
  EXPECT_EQ(loaded->catalogue.name(5), "ABC");
  EXPECT_EQ(loaded->catalogue.key(5), "KEY");
  EXPECT_EQ(loaded->entriesRead, kCatalogueEntries);
  EXPECT_FALSE(loaded->readError);
}

TEST(Catalogue, IsReadInOneRead) {
  test::TempDir dir;
  test::WriteFileBytes(CataloguePath(dir.path()), FileWithRecord(70, Record("LAST", "KEY")));
  test::FaultyFileSystem fs;
  int reads = 0;
  // The hook makes no read fail; it only counts them. Loading one record at a time would give the
  // right names but fail the count.
  fs.faults.failRead = [&](const std::filesystem::path&, std::uint64_t, std::size_t) {
    ++reads;
    return false;
  };
  auto loaded = LoadCatalogue(fs, CataloguePath(dir.path()));
  ASSERT_TRUE(loaded.ok()) << loaded.error().describe();
  EXPECT_EQ(loaded->catalogue.name(70), "LAST");
  EXPECT_EQ(reads, 1);
}

struct ReadErrorCase {
  const char* what;
  std::uint64_t failFrom;  // reads of any byte from this offset on fail
  int entriesKept;
};

class CatalogueReadError : public ::testing::TestWithParam<ReadErrorCase> {};

// Every record carries a name, so a kept entry and a lost one differ.
TEST_P(CatalogueReadError, KeepsTheEntriesReadBeforeTheError) {
  const auto& c = GetParam();
  test::TempDir dir;
  const auto path = CataloguePath(dir.path());
  Bytes file;
  for (int i = 0; i < kCatalogueEntries; ++i) {
    const Bytes record = Record("N" + std::to_string(i), "K");
    file.insert(file.end(), record.begin(), record.end());
  }
  test::WriteFileBytes(path, file);
  test::FaultyFileSystem fs;
  // Fails any read that touches a byte at or past failFrom. With failFrom at 1280, record 19 ends
  // exactly there and can be read, while record 20 cannot. A read of the whole table fails too,
  // yet the 20 records before the error must be kept.
  fs.faults.failRead = [&](const std::filesystem::path&, std::uint64_t offset, std::size_t size) {
    return offset + size > c.failFrom;
  };

  auto loaded = LoadCatalogue(fs, path);
  // A partial load still counts as ok, so callers must look at readError to learn that entries are
  // missing.
  ASSERT_TRUE(loaded.ok()) << loaded.error().describe();
  ASSERT_TRUE(loaded->readError);
  EXPECT_EQ(loaded->readError->kind, ErrorKind::ReadFailed);
  EXPECT_EQ(loaded->readError->file, DisplayPath(path));
  EXPECT_EQ(loaded->readError->reason, "Input/output error");
  EXPECT_EQ(loaded->entriesRead, c.entriesKept);
  for (int i = 0; i < kCatalogueEntries; ++i)
    EXPECT_EQ(loaded->catalogue.name(i), i < c.entriesKept ? "N" + std::to_string(i) : "") << i;
}

INSTANTIATE_TEST_SUITE_P(Reads, CatalogueReadError,
                         ::testing::Values(ReadErrorCase{"AtTheStart", 0, 0},
                                           ReadErrorCase{"AtRecord20", 20 * kCatalogueRecordSize, 20},
                                           ReadErrorCase{"AtTheLastRecord", 70 * kCatalogueRecordSize, 70}),
                         test::CaseName{});

TEST(Catalogue, UnopenableFileIsAnErrorNamingTheFileAndReason) {
  test::TempDir dir;
  const auto missing = CataloguePath(dir.path());
  // A folder standing where the data file should be gives the second case. POSIX can open a folder
  // for reading, so the loader must still report this as OpenFailed, just as for the missing file.
  std::filesystem::create_directories(dir / "folder" / "data" / "Ship.dat");
  for (const auto& path : {missing, CataloguePath(dir / "folder")}) {
    auto loaded = LoadCatalogue(OsFileSystem(), path);
    ASSERT_FALSE(loaded.ok()) << path;
    EXPECT_EQ(loaded.error().kind, ErrorKind::OpenFailed);
    EXPECT_EQ(loaded.error().file, DisplayPath(path));
    EXPECT_FALSE(loaded.error().reason.empty());
  }
}

}  // namespace
}  // namespace vellmora
