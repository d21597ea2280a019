// The one home of the small character rules: ASCII case only (never a
// locale's), hex digits either way, UTF-8 of every length; random names.

#include "os/CharacterCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "os/RandomNames.h"

namespace vellmora {
namespace {

TEST(CharacterCodes, CaseIsFoldedForAsciiLettersOnly) {
  EXPECT_EQ(AsciiLowerCase("SteamApps\\COMMON"), "steamapps\\common");
  EXPECT_EQ(AsciiLowerCase("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // É stays: no locale folds it
  EXPECT_TRUE(SameIgnoringAsciiCase("LibraryFolders", "libraryfolders"));
  EXPECT_FALSE(SameIgnoringAsciiCase("Path", "Paths"));
  EXPECT_FALSE(SameIgnoringAsciiCase("\xC3\x89", "\xC3\xA9"));
  // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, so a range one too wide would turn
  // them into '`' and '{'.
  EXPECT_EQ(AsciiLower('@'), '@');
  EXPECT_EQ(AsciiLower('['), '[');
}

TEST(CharacterCodes, HexDigitsReadInEitherCase) {
  // Refused characters stand right beside the valid ranges: '/' before '0', ':' after '9', 'G'
  // after 'F' and 'g' after 'f'.
  const struct {
    char digit;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {' ', -1}};
  for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.digit), c.value) << c.digit;
  for (int value = 0; value < 16; ++value) {
    EXPECT_EQ(HexDigitValue(kLowerHexDigits[static_cast<std::size_t>(value)]), value);
    EXPECT_EQ(HexDigitValue(kUpperHexDigits[static_cast<std::size_t>(value)]), value);
  }
}

TEST(CharacterCodes, Utf8OfEachLength) {
  // The limits of the lengths are tried: 0x7F is the last code of one byte, 0x7FF the last of two,
  // 0x10FFFF the last of four. 0xE9 splits into 00011 and 101001, which gives C3 A9.
  const struct {
    char32_t code;
    std::string bytes;
  } cases[] = {{U'A', "A"},
               {0x7F, "\x7F"},
               {0xE9, "\xC3\xA9"},
               {0x7FF, "\xDF\xBF"},
               {0x20AC, "\xE2\x82\xAC"},
               {0xFFFD, "\xEF\xBF\xBD"},
               {0x1D11E, "\xF0\x9D\x84\x9E"},
               {0x10FFFF, "\xF4\x8F\xBF\xBF"},
               // What UTF-8 cannot carry: a surrogate, a number past U+10FFFF.
               {0xD800, "\xEF\xBF\xBD"},
               {0xDFFF, "\xEF\xBF\xBD"},
               {0x110000, "\xEF\xBF\xBD"}};
  for (const auto& c : cases) {
    // The "<" shows that the bytes are appended and the text before them is kept.
    std::string out = "<";
    AppendUtf8(out, c.code);
    // C++20 deletes stream output of char32_t to a char stream, hence the cast.
    EXPECT_EQ(out, "<" + c.bytes) << static_cast<unsigned>(c.code);
  }
}

TEST(RandomNames, SixteenLowerCaseHexDigitsThatDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string tag = RandomHexTag();
    ASSERT_EQ(tag.size(), kRandomHexTagLength);
    for (const char c : tag) EXPECT_NE(kLowerHexDigits.find(c), std::string_view::npos) << tag;
    seen.insert(tag);
  }
  // A set drops repeats, so 64 entries after 64 draws mean no tag came twice.
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace vellmora
