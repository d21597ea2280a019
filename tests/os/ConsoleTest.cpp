/*
 * Checks a decoder that turns UTF-8 arriving in pieces into UTF-16. Bytes go in through take(),
 * which holds back a sequence that is not yet complete, and finish() comes last to give U+FFFD for
 * one that never was completed. Because of that held state, every run gets a fresh decoder.
 */
#include "os/Console.h"

#include <gtest/gtest.h>

namespace vellmora {
namespace {

// A catalogue name, a folder name of no single ANSI code page, and a
// character outside the basic plane.
constexpr std::string_view kText =
    "Sp\xC3\xA4rrowhawk \xD0\xA4\xD0\xBB\xD0\xBE\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x80";
const std::u16string kWide = u"Sp\u00E4rrowhawk \u0424\u043B\u043E\u0442 \u65E5\u672C \U0001F680";

TEST(Utf8ToUtf16, GivesTheSameTextWhereverTheOutputIsCut) {
  for (std::size_t cut = 0; cut <= kText.size(); ++cut) {
    Utf8ToUtf16 decoder;
    std::u16string wide = decoder.take(kText.substr(0, cut));
    wide += decoder.take(kText.substr(cut));
    wide += decoder.finish();
    EXPECT_EQ(wide, kWide) << "cut at byte " << cut;
  }
}

TEST(Utf8ToUtf16, ReplacesWhatIsNoValidUtf8) {
  struct Case {
    const char* what;
    std::string_view bytes;
    std::u16string wide;
  };
  // One U+FFFD stands for E6 97, a valid beginning cut short, but three for ED A0 80, since A0
  // cannot follow ED and each byte then fails alone.
  const Case cases[] = {
      {"a Windows-1252 byte", "Sp\xE4rrow", u"Sp\uFFFDrrow"},
      {"an overlong slash",
       "a\xC0\xAF"
       "b",
       u"a\uFFFD\uFFFDb"},
      {"a surrogate", "\xED\xA0\x80x", u"\uFFFD\uFFFD\uFFFDx"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a lead byte without its continuation", "\xE6\x97z", u"\uFFFDz"},
  };
  for (const Case& c : cases) {
    Utf8ToUtf16 decoder;
    std::u16string wide = decoder.take(c.bytes);
    wide += decoder.finish();
    EXPECT_EQ(wide, c.wide) << c.what;
  }
  Utf8ToUtf16 cut;
  EXPECT_EQ(cut.take("ok\xE6\x97"), u"ok");
  EXPECT_EQ(cut.finish(), u"\uFFFD") << "a sequence the output ended inside";
}

}  // namespace
}  // namespace vellmora
