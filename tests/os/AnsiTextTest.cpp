#include "os/AnsiText.h"

#include <gtest/gtest.h>

namespace vellmora {
namespace {

struct AnsiCase {
  std::string ansi;
  std::string utf8;
};

TEST(AnsiText, DecodesWindows1252) {
  const AnsiCase cases[] = {
      {"Sparrow Mk II", "Sparrow Mk II"},
      {"Caf\xE9", "Caf\xC3\xA9"},
      {"\x80", "\xE2\x82\xAC"},  // euro sign
      {"\x9F", "\xC5\xB8"},      // Y with diaeresis
      {"\x81", "\xC2\x81"},      // undefined byte stays its C1 control
      {"\xFF", "\xC3\xBF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Windows1252ToUtf8(c.ansi), c.utf8) << c.ansi;
}

struct EscapeCase {
  const char* what;
  std::string text;
  std::string shown;
};

TEST(AnsiText, EscapesWhatATerminalWouldObey) {
  using namespace std::string_literals;
  const EscapeCase cases[] = {
      {"plain text", "Sparrow Mk II", "Sparrow Mk II"},
      {"escape sequence",
       "\x1b]0;owned\x07"
       "Dart",
       "\\x1b]0;owned\\x07Dart"},
      {"colour", "\x1b[31mRed", "\\x1b[31mRed"},
      {"newline and return in a path", "C:\\Games\nX\r", "C:\\Games\\x0aX\\x0d"},
      {"tab", "a\tb", "a\\x09b"},
      {"NUL", "a\0b"s, "a\\x00b"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 CSI in UTF-8",
       "\xC2\x9B"
       "31m",
       "\\u009b31m"},
      {"C1 from an undefined Windows-1252 byte", Windows1252ToUtf8("\x81"), "\\u0081"},
      {"accents and symbols stay", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80",
       "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80"},
      {"lone byte that is not UTF-8", "Caf\xE9", "Caf\\xe9"},
      {"sequence cut short", "\xE2\x82", "\\xe2\\x82"},
      {"overlong form of ESC", "\xC0\x9B", "\\xc0\\x9b"},
      {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"right-to-left override",
       "Evil\xE2\x80\xAE"
       "exe.txt",
       "Evil\\u202eexe.txt"},
      {"isolates and marks",
       "\xE2\x81\xA6"
       "a\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C",
       "\\u2066a\\u2069\\u200f\\u061c"},
      {"zero-width space, joiner, word joiner, byte order mark", "a\xE2\x80\x8B\xE2\x80\x8D\xE2\x81\xA0\xEF\xBB\xBF",
       "a\\u200b\\u200d\\u2060\\ufeff"},
      {"line separator",
       "a\xE2\x80\xA8"
       "b",
       "a\\u2028b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControls(c.text), c.shown) << c.what;
    // Text of another's making: the same where it holds no backslash of its own.
    if (c.text.find('\\') == std::string::npos) {
      EXPECT_EQ(EscapeForeignText(c.text), c.shown) << c.what;
    }
  }
}

// A backslash in foreign text cannot pass for an escape the tool wrote.
TEST(AnsiText, ForeignTextDoublesItsBackslashes) {
  EXPECT_EQ(EscapeForeignText("\\x1b[2J \\ \x1b"), "\\\\x1b[2J \\\\ \\x1b");
  EXPECT_EQ(EscapeControls("C:\\Games"), "C:\\Games");
}

// JSON output: DEL, C1 controls and the invisible characters as \u escapes,
// the serializer's own escapes and line breaks as they were.
TEST(AnsiText, JsonKeepsItsStringsAndShowsNothingHidden) {
  const std::string json = "{\n  \"a\": \"x\\u001b\x7f\xC2\x9B\xE2\x80\xAE\xE2\x80\x8B\xC3\xA9\\\\\"\n}";
  EXPECT_EQ(EscapeInvisibleInJson(json), "{\n  \"a\": \"x\\u001b\\u007f\\u009b\\u202e\\u200b\xC3\xA9\\\\\"\n}");
}

// Labels of the window mark such characters in ASCII and keep line breaks.
TEST(AnsiText, MarksInvisibleCharactersForALabel) {
  EXPECT_EQ(MarkInvisible("Evil\xE2\x80\xAEtxt.exe\nline two\x1b[2J\xE2\x80\x8B\x7f\xC2\x9B\xC3\xA9\tX"),
            "Evil<U+202E>txt.exe\nline two<U+001B>[2J<U+200B><U+007F><U+009B>\xC3\xA9\tX");
}

}  // namespace
}  // namespace vellmora
