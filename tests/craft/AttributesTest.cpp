/*
 * Checks how a craft's block of bytes becomes field values and goes back. Decoding gives raw
 * stored units; a held craft pairs these with display values, and on the way back a scaled field
 * is converted only if its display value was edited, so truncation does not alter the rest. The
 * tests run from the byte layout and the checks on the field table, through the conversions, to
 * reads and writes in a real file.
 */
#include "craft/Attributes.h"

#include <gtest/gtest.h>

#include "tests/support/DirectWrite.h"
#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

TEST(AttributeLayout, DecodesLittleEndianSignedAndUnsignedFields) {
  Bytes block(kBlockSize, 0);
  // Low byte first: 0x1234 at 23 puts 0x34 in byte 23 and 0x12 in byte 24.
  const auto put16 = [&](int at, std::uint16_t v) {
    block[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v & 0xFF);
    block[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  block[17] = 1;
  block[18] = 2;
  // As 16 bits, -51 is 0xFFCD; a decoder that forgot the sign would return 65485.
  put16(19, static_cast<std::uint16_t>(-51));
  put16(23, 0x1234);
  put16(26, 0x8000);
  put16(29, 100);
  put16(31, 0xFFFF);
  block[40] = 200;
  block[42] = 0xFF;
  block[56] = 3;
  block[57] = 4;
  block[72] = 10;
  block[74] = 4;
  block[204] = 250;
  const CraftAttributes raw = DecodeBlock(block);
  EXPECT_EQ(raw.get(Field::Hyperdrive), 1);
  EXPECT_EQ(raw.get(Field::ShieldEquipped), 2);
  EXPECT_EQ(raw.get(Field::ShieldRating), -51);
  EXPECT_EQ(raw.get(Field::HullRating), 0x1234);
  EXPECT_EQ(raw.get(Field::Power), -32768);
  EXPECT_EQ(raw.get(Field::SpeedRating), 100);
  EXPECT_EQ(raw.get(Field::Acceleration), -1);
  EXPECT_EQ(raw.get(Field::Pitch), 200);
  EXPECT_EQ(raw.get(Field::Roll), 255);
  EXPECT_EQ(raw.get(Field::Laser1), 3);
  EXPECT_EQ(raw.get(Field::Laser2), 4);
  EXPECT_EQ(raw.get(Field::MissileCapacity), 10);
  EXPECT_EQ(raw.get(Field::MissileMultiplier), 4);
  EXPECT_EQ(raw.get(Field::Countermeasure), 250);
  EXPECT_EQ(raw.totalMissiles(), 40);

  // Encoding starts from zeros, so the blocks match only if each byte set above is written back at
  // its own offset.
  Bytes encoded(kBlockSize, 0);
  EncodeFields(raw, encoded);
  EXPECT_EQ(encoded, block);
}

TEST(AttributeLayout, EncodingTouchesOnlyTheFieldsBytes) {
  // The filler shows stray writes: default attributes encode as 0, so a field's bytes turn 0 and
  // the bytes between fields must still be 0xAB.
  Bytes block(kBlockSize, 0xAB);
  EncodeFields(CraftAttributes{}, block);
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    const bool inField = std::any_of(kFields.begin(), kFields.end(), [&](const FieldInfo& f) {
      return i >= static_cast<std::size_t>(f.offset) && i < static_cast<std::size_t>(f.offset + f.width);
    });
    EXPECT_EQ(block[i], inField ? 0 : 0xAB) << i;
  }
}

// The checks the table must pass to build, each shown refusing a made-up
// table: a newcomer's row that breaks one fails to build with its message.
struct TableCase {
  const char* what;
  std::vector<FieldInfo> fields;
  // The four flags are the results expected of the four checks, in the order the test calls them.
  bool inOrder;
  bool valuesFit;
  bool tagsCount;
  bool namesFit;
};

// Two rows that pass all four checks and that the cases below alter: kSpin1 covers byte 0, kSpin2
// bytes 1 and 2, with tags 1 and 2.
constexpr FieldInfo kSpin1{Field::Hyperdrive, "First", 0, 1, false, Scale::None, {0, 255}, EditedWith::SpinControl, 1};
constexpr FieldInfo kSpin2{Field::ShieldEquipped,   "Second", 1, 2, true, Scale::None, {0, 255},
                           EditedWith::SpinControl, 2};
// Covers the same bytes as kSpin2 but has no control, so its tag must be 0 and it takes no part in
// the count.
constexpr FieldInfo kHidden{Field::ShieldEquipped, "Hidden", 1, 2, true, Scale::None, {0, 255},
                            EditedWith::NotShown,  0};

// Takes the row by value, so the shared constants stay as they are and each case alters its own
// copy.
FieldInfo With(FieldInfo info, auto change) {
  change(info);
  return info;
}

// Most broken cases change one thing and expect one flag to fall. Tags may stand in any order, so
// swapping the rows breaks only inOrder, which also covers overlaps and widths. A maximum of 40000
// fails because two signed bytes end at 32767. The check box case drops two flags: its range goes
// past 1, and kSpin2 keeps tag 2 with no spin control left at tag 1. The long name has 20
// characters, already one too many.
std::vector<TableCase> TableCases() {
  return {
      {"TheRealTable", {kFields.begin(), kFields.end()}, true, true, true, true},
      {"TwoSpinControls", {kSpin1, kSpin2}, true, true, true, true},
      {"ANotShownFieldTakesNoTag", {kSpin1, kHidden}, true, true, true, true},
      {"ANotShownFieldWithATag", {kSpin1, With(kHidden, [](FieldInfo& f) { f.tag = 2; })}, true, true, false, true},
      {"ASpinControlWithoutATag", {kSpin1, With(kSpin2, [](FieldInfo& f) { f.tag = 0; })}, true, true, false, true},
      {"ATagTwice", {kSpin1, With(kSpin2, [](FieldInfo& f) { f.tag = 1; })}, true, true, false, true},
      {"ATagPastTheCount", {kSpin1, With(kSpin2, [](FieldInfo& f) { f.tag = 3; })}, true, true, false, true},
      {"RowsOutOfEnumOrder", {kSpin2, kSpin1}, false, true, true, true},
      {"OverlappingRows", {kSpin1, With(kSpin2, [](FieldInfo& f) { f.offset = 0; })}, false, true, true, true},
      {"ThreeBytesWide", {kSpin1, With(kSpin2, [](FieldInfo& f) { f.width = 3; })}, false, true, true, true},
      {"ARangeItsBytesCannotHold",
       {kSpin1, With(kSpin2, [](FieldInfo& f) { f.editable.max = 40000; })},
       true,
       false,
       true,
       true},
      {"ACheckBoxBeyondOne",
       {With(kSpin1, [](FieldInfo& f) { f.editedWith = EditedWith::CheckBox; }), kSpin2},
       true,
       false,
       false,
       true},
      {"ANameAsWideAsTheColumn",
       {kSpin1, With(kSpin2, [](FieldInfo& f) { f.name = "TwentyCharacterName!"; })},
       true,
       true,
       true,
       false},
  };
}

class FieldTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(FieldTable, ChecksRefuseWhatTheRowsBreak) {
  // All four checks run on each table, so a case also proves that the checks it should pass do not
  // object.
  const TableCase& c = GetParam();
  EXPECT_EQ(detail::FieldsInOrder(c.fields), c.inOrder);
  EXPECT_EQ(detail::EditableValuesFit(c.fields), c.valuesFit);
  EXPECT_EQ(detail::TagsCountFromOne(c.fields), c.tagsCount);
  EXPECT_EQ(detail::NamesFitTheColumn(c.fields), c.namesFit);
}

INSTANTIATE_TEST_SUITE_P(Tables, FieldTable, ::testing::ValuesIn(TableCases()), test::CaseName{});

// The key's bytes at RecordOffset belong to no field.
TEST(FieldTable, FieldsLiePastTheKey) {
  // An offset equal to the key's width is the first one allowed. The last table puts a good row
  // before a bad one, so looking at the first row alone would not be enough.
  const auto at = [](int offset) { return With(kSpin1, [offset](FieldInfo& f) { f.offset = offset; }); };
  EXPECT_TRUE(detail::FieldsLiePastTheKey(kFields));
  EXPECT_TRUE(detail::FieldsLiePastTheKey(std::vector{at(static_cast<int>(kKeyWidth))}));
  EXPECT_FALSE(detail::FieldsLiePastTheKey(std::vector{at(4)}));
  EXPECT_FALSE(detail::FieldsLiePastTheKey(std::vector{at(static_cast<int>(kKeyWidth)), at(0)}));
}

TEST(AttributeLayout, SetKeepsTheFieldsWidth) {
  // Bits beyond the field's width are dropped: 0x1FF leaves 0xFF in one byte, and 0x18000 leaves
  // 0x8000 in two, which reads as -32768.
  CraftAttributes a;
  a.set(Field::Pitch, 0x1FF);
  a.set(Field::Power, 0x18000);
  EXPECT_EQ(a.get(Field::Pitch), 0xFF);
  EXPECT_EQ(a.get(Field::Power), -32768);
  EXPECT_EQ(FieldByName("Power"), Field::Power);
  EXPECT_EQ(FieldByName("power"), std::nullopt);
}

struct ConversionCase {
  Scale scale;
  int stored;
  int display;
};

class ReadingConversion : public ::testing::TestWithParam<ConversionCase> {};
// Speed 6 tells truncation from rounding: the speed cases agree with a factor of 4/9, which gives
// 2.67 and must read 2. Shield -49 tells it from rounding down, which would give -1 and not 0.
TEST_P(ReadingConversion, TruncatesTowardZero) {
  EXPECT_EQ(ToDisplay(GetParam().scale, GetParam().stored), GetParam().display);
}
INSTANTIATE_TEST_SUITE_P(Cases, ReadingConversion,
                         ::testing::Values(ConversionCase{Scale::Speed, 100, 44}, ConversionCase{Scale::Speed, 6, 2},
                                           ConversionCase{Scale::Speed, -100, -44}, ConversionCase{Scale::Hull, 104, 0},
                                           ConversionCase{Scale::Hull, 105, 1}, ConversionCase{Scale::Shield, -49, 0},
                                           ConversionCase{Scale::Shield, -51, -1}, ConversionCase{Scale::None, -7, -7},
                                           ConversionCase{Scale::Speed, -32768, -14563}));

class StoringConversion : public ::testing::TestWithParam<ConversionCase> {};
// Several stored values can read as the same display value, so the one nearest zero is chosen. For
// speed 3 that is 7, since 6 still reads 2. The cases keep the order stored, then display, though
// the conversion here runs from the second to the first.
TEST_P(StoringConversion, StoresTheValueNearestZeroThatReadsBack) {
  EXPECT_EQ(ToStored(GetParam().scale, GetParam().display), GetParam().stored);
}
INSTANTIATE_TEST_SUITE_P(Cases, StoringConversion,
                         ::testing::Values(ConversionCase{Scale::Speed, 7, 3}, ConversionCase{Scale::Speed, 9, 4},
                                           ConversionCase{Scale::Speed, -7, -3}, ConversionCase{Scale::Hull, 210, 2},
                                           ConversionCase{Scale::Shield, 150, 3}, ConversionCase{Scale::Speed, 0, 0}));

TEST(Conversion, EveryDisplayValueOfEveryScaledFieldRoundTrips) {
  for (const auto& info : kFields) {
    if (info.scale == Scale::None) continue;
    for (int display = 0; display <= 255; ++display) {
      const int stored = ToStored(info.scale, display);
      EXPECT_EQ(ToDisplay(info.scale, stored), display) << info.name << " " << display;
      // The result must fit a signed 16-bit field; the hull cases, at 105 stored units to one
      // displayed, reach 26775 for 255.
      EXPECT_TRUE(stored >= 0 && stored <= 32767) << info.name << " " << display;
      // Zero is left out because its neighbour -1 also truncates to 0.
      if (display > 0) {
        EXPECT_NE(ToDisplay(info.scale, stored - 1), display) << "not the nearest to zero";
      }
    }
  }
}

// Converting back from the display would lose data: speed 100 shows as 44, and the stored value
// nearest zero for 44 is 99. Hull 104 shows as 0 and would be wiped out. An unedited field must
// therefore return its raw value.
TEST(HeldValues, UneditedScaledFieldsKeepTheirRawBytes) {
  CraftAttributes raw;
  raw.set(Field::SpeedRating, 100);
  raw.set(Field::Acceleration, 101);
  raw.set(Field::HullRating, 104);
  raw.set(Field::ShieldRating, -49);
  raw.set(Field::Hyperdrive, 2);
  const HeldCraft held = HeldCraftFromRaw(raw);
  EXPECT_EQ(held.display.get(Field::SpeedRating), 44);
  EXPECT_EQ(held.display.get(Field::HullRating), 0);
  EXPECT_EQ(ToRawUnits(held), raw);
}

// Speed 3 is an edit and becomes 7. Hull 230 shows as 2, which would convert to 210, but it was
// not edited and stays 230. Pitch has no scale and is stored as typed.
TEST(HeldValues, EditedScaledFieldsAreConvertedOthersKept) {
  CraftAttributes raw;
  raw.set(Field::SpeedRating, 100);
  raw.set(Field::HullRating, 230);
  HeldCraft held = HeldCraftFromRaw(raw);
  held.display.set(Field::SpeedRating, 3);
  held.display.set(Field::Pitch, 9);
  const CraftAttributes stored = ToRawUnits(held);
  EXPECT_EQ(stored.get(Field::SpeedRating), 7);
  EXPECT_EQ(stored.get(Field::HullRating), 230);
  EXPECT_EQ(stored.get(Field::Pitch), 9);
}

// Puts a block at offset 1000 with filler before it and 50 bytes after it, so a write outside the
// block shows up when the whole file is compared.
class BlockInFile : public ::testing::Test {
 protected:
  static constexpr RecordOffset kOffset = 1000;
  void SetUp() override {
    original_ = Bytes(kOffset + kBlockSize + 50, 0x5A);
    test::WriteFileBytes(dir_ / "game.exe", original_);
    auto opened = OsFileSystem().open(dir_ / "game.exe", OpenMode::Update);
    ASSERT_TRUE(opened.ok());
    file_ = std::move(opened).value();
  }
  // Closes the file before reading it from disk, so call this last: file_ cannot be used
  // afterwards.
  Bytes reopenBytes() {
    EXPECT_TRUE(file_->close().ok());
    return test::ReadFileBytes(dir_ / "game.exe");
  }
  test::TempDir dir_;
  Bytes original_;
  std::unique_ptr<RandomAccessFile> file_;
};

TEST_F(BlockInFile, WriteChangesOnlyFieldBytesAndReadsBack) {
  auto held = ReadCraftAttributes(*file_, kOffset);
  ASSERT_TRUE(held.ok());
  held->display.set(Field::Laser1, 7);
  held->display.set(Field::HullRating, 3);
  auto written = test::WriteCraftAttributes(*file_, kOffset, *held);
  ASSERT_TRUE(written.ok());
  // Three displayed hull units are stored as 3 times 105.
  EXPECT_EQ(written->get(Field::HullRating), 315);
  auto again = ReadCraftAttributes(*file_, kOffset);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->display, held->display);

  const Bytes after = reopenBytes();
  ASSERT_EQ(after.size(), original_.size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != original_[i]) changed.push_back(i - kOffset);
  // 315 is 0x013B, so both hull bytes differ from the 0x5A filler; byte 56 is Laser1. A scaled
  // field changed without an edit would add its offsets here.
  EXPECT_EQ(changed, (std::vector<std::size_t>{23, 24, 56}));
}

TEST_F(BlockInFile, BlockPastTheEndIsAnErrorAndNothingIsWritten) {
  // The block would end exactly one byte past the end of the file, the smallest overrun there is.
  const RecordOffset tooLate = static_cast<RecordOffset>(original_.size() - kBlockSize + 1);
  auto held = ReadCraftAttributes(*file_, tooLate);
  ASSERT_FALSE(held.ok());
  EXPECT_EQ(held.error().kind, ErrorKind::BlockPastEnd);
  auto written = test::WriteCraftAttributes(*file_, tooLate, HeldCraft{});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind, ErrorKind::BlockPastEnd);
  EXPECT_EQ(reopenBytes(), original_);
}

}  // namespace
}  // namespace vellmora
