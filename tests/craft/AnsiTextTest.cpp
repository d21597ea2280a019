#include "craft/AnsiText.h"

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
      {"\x80", "\xE2\x82\xAC"},              // euro sign
      {"\x9F", "\xC5\xB8"},                  // Y with diaeresis
      {"\x81", "\xC2\x81"},                  // undefined byte stays its C1 control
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
      {"escape sequence", "\x1b]0;owned\x07" "Dart", "\\x1b]0;owned\\x07Dart"},
      {"colour", "\x1b[31mRed", "\\x1b[31mRed"},
      {"newline and return in a path", "C:\\Games\nX\r", "C:\\Games\\x0aX\\x0d"},
      {"tab", "a\tb", "a\\x09b"},
      {"NUL", "a\0b"s, "a\\x00b"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 CSI in UTF-8", "\xC2\x9B" "31m", "\\u009b31m"},
      {"C1 from an undefined Windows-1252 byte", Windows1252ToUtf8("\x81"), "\\u0081"},
      {"accents and symbols stay", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80"},
      {"lone byte that is not UTF-8", "Caf\xE9", "Caf\\xe9"},
      {"sequence cut short", "\xE2\x82", "\\xe2\\x82"},
      {"overlong form of ESC", "\xC0\x9B", "\\xc0\\x9b"},
      {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.what;
}

}  // namespace
}  // namespace vellmora
