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

}  // namespace
}  // namespace vellmora
