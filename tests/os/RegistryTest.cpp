/*
 * Checks reading registry strings from a Wine hive file, from values set by hand and from the live
 * Windows registry. ReadWineRegistry puts a root such as HKLM in front of the file's keys, keeps
 * those below the wanted ones and fills a RegistryText, which then answers text() and subkeys().
 * Lookups ignore the case of key and value names, and a value that is absent or not a string gives
 * an empty optional. Damaged input costs the damaged values and is not an error.
 */
#include "os/Registry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmora {
namespace {

// A hive as Wine writes it, with keys the search wants and keys it does not.
constexpr std::string_view kSystemReg = R"(WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Classes\\.txt] 1600000000
#time=1d6a
@="txtfile"

[Software\\Wow6432Node\\GOG.com\\Games\\1207658930] 1600000001
#time=1d6b
"exe"="C:\\GOG Games\\Vellmora\\z_vlm__.exe"
"gameName"="Vellmora"
"path"="C:\\GOG Games\\Vellmora"
"size"=dword:00000010

[Software\\Wow6432Node\\GOG.com\\Games\\1207658931] 1600000002
"PATH"="D:\\Spiele\\Vellm\xf6ra \"Gold\""
"broken"="no closing quote

[Software\\Wow6432Node\\GOG.com\\GamesElsewhere\\1] 1600000003
"path"="C:\\not\\below"
)";

TEST(WineRegistry, ReadsTheStringsOfTheWantedKeysOnly) {
  RegistryText registry;
  const std::size_t read =
      ReadWineRegistry(kSystemReg, "HKLM", {"HKLM\\Software\\Wow6432Node\\GOG.com\\Games"}, registry);
  // Three strings from the first game (exe, gameName, path) and PATH from the second. The dword,
  // the unclosed string and the strings of unwanted keys do not count.
  EXPECT_EQ(read, 4U);
  EXPECT_EQ(registry.subkeys("HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games"),
            (std::vector<std::string>{"1207658930", "1207658931"}));
  EXPECT_EQ(registry.text("hklm\\software\\wow6432node\\gog.com\\games\\1207658930", "Path"),
            "C:\\GOG Games\\Vellmora");
  // \x gives a UTF-16 code unit; \" a quote.
  EXPECT_EQ(registry.text("HKLM\\Software\\Wow6432Node\\GOG.com\\Games\\1207658931", "path"),
            "D:\\Spiele\\Vellm\xc3\xb6ra \"Gold\"");
  // A line without its closing quote loses that value alone; PATH, in the same key, was still read
  // above.
  EXPECT_FALSE(registry.text("HKLM\\Software\\Wow6432Node\\GOG.com\\Games\\1207658931", "broken"));
  EXPECT_FALSE(registry.text("HKLM\\Software\\Wow6432Node\\GOG.com\\Games\\1207658930", "size"));
  // The hive does give this key a string, its default value written as @, but the key lies outside
  // the wanted one.
  EXPECT_FALSE(registry.text("HKLM\\Software\\Classes\\.txt", ""));
  // GamesElsewhere begins with the same letters as the wanted Games, so a match has to end at a
  // backslash and not merely share a prefix.
  EXPECT_TRUE(registry.subkeys("HKLM\\Software\\Wow6432Node\\GOG.com\\GamesElsewhere").empty());
}

TEST(WineRegistry, DamagedTextReadsWhatItCan) {
  // In turn: nothing at all, a bare bracket, a key header cut before its end, a value with no key
  // above it, a value cut after the equals sign, and a string cut inside an escape.
  const std::string damaged[] = {"",
                                 "[",
                                 "[Software\\\\GOG.com\\\\Games\\\\1",
                                 "\"path\"=\"C:\\\\x\"",
                                 "[Software\\\\GOG.com\\\\Games\\\\1]\n\"path\"=",
                                 "[Software\\\\GOG.com\\\\Games\\\\1]\n\"path\"=\"\\x"};
  for (const std::string& text : damaged) {
    // A fresh registry each time, so nothing read from one text can show up in the check of the
    // next.
    RegistryText registry;
    (void)ReadWineRegistry(text, "HKLM", {"HKLM\\Software\\GOG.com\\Games"}, registry);
    EXPECT_FALSE(registry.text("HKLM\\Software\\GOG.com\\Games\\1", "path").has_value()) << text;
  }
}

TEST(RegistryText, ListsEachSubkeyOnceWhateverItsCase) {
  RegistryText registry;
  registry.set("HKLM\\A\\One", "v", "1");
  registry.set("HKLM\\A\\one\\Deeper", "v", "2");
  // Sorts between "One" and "One\Deeper", because '!' comes before the backslash. The two mentions
  // of One are then not neighbours, and a listing that compared each name just with the one before
  // it would give One twice.
  registry.set("HKLM\\A\\One!", "v", "3");
  // AB starts like A but is its sibling, so Two must not be listed.
  registry.set("HKLM\\AB\\Two", "v", "4");
  EXPECT_EQ(registry.subkeys("hklm\\a"), (std::vector<std::string>{"One", "One!"}));
  EXPECT_EQ(registry.text("HKLM\\A\\ONE", "V"), "1");
}

#ifdef _WIN32
// The OS's registry, through a key of the test's own below HKCU, removed after.
TEST(OsRegistry, ReadsStringsExpandedOrNotAndListsSubkeys) {
  const wchar_t* key = L"Software\\VellmoraEditorTest\\Games\\1207658930";
  HKEY made = nullptr;
  // Creates the parent keys on the way, and opens the key if it already exists.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr), ERROR_SUCCESS);
  const std::wstring plain = L"C:\\GOG Games\\Vellm\u00f6ra";
  const std::wstring expanding = L"%SystemRoot%\\Games";
  // The size is in bytes and includes the terminating null, hence the + 1 and the factor of
  // sizeof(wchar_t).
  RegSetValueExW(made, L"path", 0, REG_SZ, reinterpret_cast<const BYTE*>(plain.c_str()),
                 static_cast<DWORD>((plain.size() + 1) * sizeof(wchar_t)));
  RegSetValueExW(made, L"expanding", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expanding.c_str()),
                 static_cast<DWORD>((expanding.size() + 1) * sizeof(wchar_t)));
  const DWORD number = 5;
  RegSetValueExW(made, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(made);

  Registry& registry = OsRegistry();
  EXPECT_EQ(registry.subkeys("HKCU\\Software\\VellmoraEditorTest\\Games"), std::vector<std::string>{"1207658930"});
  EXPECT_EQ(registry.text("hkcu\\software\\vellmoraeditortest\\games\\1207658930", "PATH"),
            "C:\\GOG Games\\Vellm\xc3\xb6ra");
  const std::optional<std::string> expanded =
      registry.text("HKCU\\Software\\VellmoraEditorTest\\Games\\1207658930", "expanding");
  ASSERT_TRUE(expanded);
  // The expanded folder differs between machines, so the test asks only that no percent sign is
  // left.
  EXPECT_EQ(expanded->find('%'), std::string::npos) << *expanded;
  EXPECT_FALSE(registry.text("HKCU\\Software\\VellmoraEditorTest\\Games\\1207658930", "number"));
  EXPECT_FALSE(registry.text("HKCU\\Software\\VellmoraEditorTest\\Gone", "path"));
  // An unknown root gives an empty list, not a failure.
  EXPECT_TRUE(registry.subkeys("HKXX\\Software").empty());
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VellmoraEditorTest");
}
#endif

}  // namespace
}  // namespace vellmora
