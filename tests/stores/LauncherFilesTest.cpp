/*
 * Feeds launcher files held as strings to ReadHeroicInstalled and ReadLutrisGame and compares what
 * they return, without touching a disk. Rows of two tables become parameterised tests, so one
 * damaged text fails by itself. Heroic rows check the folders read and the note on what stopped
 * the reading, since a broken list may still yield its first games. Lutris rows check a prefix and
 * the game's folders. One more test builds a Heroic list just past the reader's bound.
 */
#include "stores/LauncherFiles.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

using test::PrintTo;

// `folders` must match in full and in the order of the text. A row can expect both folders and a
// problem, as cut_short does: /a is kept although the next path breaks off.
struct HeroicCase {
  std::string what;
  std::string json;
  std::vector<std::string> folders;
  std::string problem;  // a part of the note, empty for none
};

const HeroicCase kHeroicCases[] = {
    {"as_heroic_writes_it",
     R"({
  "installed": [
    {
      "platform": "windows",
      "executable": "",
      "install_path": "/home/deck/Games/Heroic/Vellmora",
      "install_size": "412.5 MiB",
      "is_dlc": false,
      "version": "1.2",
      "appName": "1207658930",
      "installedWithDLCs": false,
      "language": "en-US",
      "versionEtag": "\"abc\"",
      "buildId": "5"
    },
    {"platform": "linux", "install_path": "/run/media/deck/SD/Other Game", "appName": "2"}
  ]
})",
     {"/home/deck/Games/Heroic/Vellmora", "/run/media/deck/SD/Other Game"},
     ""},
    {"escapes",
     R"({"installed":[{"install_path":"\/home\/a\/Sp\u00e4t \"1\"\\x \ud83d\ude80"}]})",
     {"/home/a/Sp\xc3\xa4t \"1\"\\x \xf0\x9f\x9a\x80"},
     ""},
    {"older_top_array", R"([{"install_path": "/a"}, {"install_path": "/b"}])", {"/a", "/b"}, ""},
    {"nested_or_other_keys_are_not_games",
     R"({"installed":[{"dlcs":[{"install_path":"/dlc"}],"extra":{"install_path":"/x"},"install_path":"/game"}],
         "install_path":"/top","other":[{"install_path":"/other"}]})",
     {"/game"},
     ""},
    {"a_key_named_like_the_value", R"({"installed":[{"appName":"install_path","x":"/not"}]})", {}, ""},
    {"nul_and_empty_paths_left_out",
     "{\"installed\":[{\"install_path\":\"\"},{\"install_path\":\"/a\\u0000b\"}]}",
     {},
     ""},
    {"cut_short",
     R"({"installed":[{"install_path":"/a"},{"install_path":"/b)",
     {"/a"},
     "a quoted text never ends; the games before it are searched"},
    {"unclosed", R"({"installed":[{"install_path":"/a"})", {"/a"}, "it ends before its lists close"},
    {"stray_close", R"(]{"installed":[]})", {}, "a ] closes nothing; no game read"},
    {"bad_escape", R"({"installed":[{"install_path":"/a\u12"}]})", {}, "a \\u escape without four hex digits"},
    {"too_deep", std::string(100, '['), {}, "lists nested too deep"},
    {"not_json", "\xff\xfe garbage", {}, ""},
    {"empty", "", {}, ""},
};

class HeroicCases : public ::testing::TestWithParam<HeroicCase> {};

TEST_P(HeroicCases, KeepWhatCouldBeRead) {
  const HeroicCase& row = GetParam();
  const LauncherList list = ReadHeroicInstalled(row.json);
  EXPECT_EQ(list.folders, row.folders);
  // An empty `problem` demands that no note exists at all. The message may dereference it because
  // gtest evaluates the streamed text only on failure, when a note is there.
  if (row.problem.empty()) {
    EXPECT_FALSE(list.problem) << *list.problem;
  } else {
    ASSERT_TRUE(list.problem);
    EXPECT_NE(list.problem->find(row.problem), std::string::npos) << *list.problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, HeroicCases, ::testing::ValuesIn(kHeroicCases), test::CaseName{});

TEST(HeroicInstalled, ListsPastTheBoundAreCutWithANote) {
  std::string json = R"({"installed":[)";
  // The loop runs to i == kMaxLauncherEntries inclusive, which writes one entry more than the
  // bound. The empty object added after it takes up the last comma and names no folder.
  for (std::size_t i = 0; i <= kMaxLauncherEntries; ++i) json += R"({"install_path":"/g)" + std::to_string(i) + "\"},";
  json += "{}]}";
  const LauncherList list = ReadHeroicInstalled(json);
  EXPECT_EQ(list.folders.size(), kMaxLauncherEntries);
  ASSERT_TRUE(list.problem);
  EXPECT_NE(list.problem->find("the rest were not searched"), std::string::npos);
}

struct LutrisCase {
  std::string what;
  std::string yaml;
  std::string prefix;
  std::vector<std::string> folders;
};

// The folder is the exe's parent, followed by working_dir: '/g/it''s/z_vlm__.exe' gives /g/it's,
// then /w. When both come to /g it is listed once. Keys count only directly under "game", at
// whatever indentation that section uses, and relative paths are dropped. An unfinished quote
// gives nothing.
const LutrisCase kLutrisCases[] = {
    {"as_lutris_writes_it",
     "game:\n  arch: win64\n  exe: /home/a/Games/vellmora/drive_c/GOG Games/Vellmora/z_vlm__.exe\n"
     "  prefix: /home/a/Games/vellmora\n  working_dir: /home/a/Games/vellmora/drive_c/GOG Games/Vellmora\n"
     "game_slug: vellmora\nname: Vellmora\nrunner: wine\nslug: vellmora\nsystem:\n  env: {}\n"
     "wine:\n  version: lutris-7.2-2-x86_64\n",
     "/home/a/Games/vellmora",
     {"/home/a/Games/vellmora/drive_c/GOG Games/Vellmora"}},
    {"quoted_and_commented",
     "# made by hand\r\ngame:\r\n    exe: '/g/it''s/z_vlm__.exe'\r\n    prefix: \"/p/x\" # the prefix\r\n"
     "    working_dir: /w # here\r\n",
     "/p/x",
     {"/g/it's", "/w"}},
    {"other_sections_and_deeper_keys_ignored",
     "system:\n  prefix: /not\ngame:\n  args:\n    exe: /deeper/x.exe\n  exe: /g/x.exe\nwine:\n  prefix: /no\n",
     "",
     {"/g"}},
    {"relative_paths_left_out", "game:\n  exe: drive_c/x/z_vlm__.exe\n  prefix: Games/x\n", "", {}},
    {"one_folder_once", "game:\n  exe: /g/z_vlm__.exe\n  working_dir: /g\n", "", {"/g"}},
    {"no_game_section", "name: Native\nrunner: linux\n", "", {}},
    {"cut_short", "game:\n  exe: '/g/x", "", {}},
};

class LutrisCases : public ::testing::TestWithParam<LutrisCase> {};

TEST_P(LutrisCases, NameThePrefixAndTheGamesFolders) {
  const LutrisCase& row = GetParam();
  const LutrisGame game = ReadLutrisGame(row.yaml);
  // An empty prefix in the row means none may be reported, as for a relative one.
  EXPECT_EQ(game.prefix, row.prefix);
  EXPECT_EQ(game.folders, row.folders);
}

INSTANTIATE_TEST_SUITE_P(Texts, LutrisCases, ::testing::ValuesIn(kLutrisCases), test::CaseName{});

}  // namespace
}  // namespace vellmora
