/*
 * Runs ReadLibraryFolders over Steam library lists held as strings, with no files involved. The
 * table covers both layouts of the list, loose spelling, and damage at various points. Its rows
 * check the paths read together with the note on what went wrong, because libraries read before
 * the damage are often kept. Two further tests build texts too large for a table, to reach the
 * limits on nesting and on the number of libraries.
 */
#include "stores/LibraryFolders.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

using test::PrintTo;

struct ListCase {
  std::string what;
  std::string text;
  std::vector<std::string> paths;
  std::string problem;  // a part of the note, empty for none
};

// A numbered key holds either a block with a "path" or, in the old form, the path itself; other
// keys such as "ContentStatsID" are skipped. A backslash escapes only where it forms an escape:
// E:\Games\\Say gives E:\Games\Say. The last row passes its length, 43, because a NUL inside would
// otherwise end the string early; change the two together. Its "/b\0c" is dropped for the NUL,
// without a note.
const ListCase kListCases[] = {
    {"current_form",
     R"("libraryfolders"
{
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"contentid"		"1234"
		"apps"
		{
			"228980"		"345"
		}
	}
	"1"
	{
		"path"		"D:\\SteamLibrary"
	}
})",
     {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"},
     ""},
    {"old_form",
     R"("LibraryFolders"
{
	"TimeNextStatsReport"		"1600000000"
	"ContentStatsID"		"-123"
	"1"		"D:\\Lib"
	"2"		"/media/games/Steam"
})",
     {"D:\\Lib", "/media/games/Steam"},
     ""},
    {"keys_in_any_case", R"("LIBRARYFOLDERS" { "0" { "PATH" "/a" } "1" { "Path" "/b" } })", {"/a", "/b"}, ""},
    {"escapes_and_single_backslashes",
     R"("libraryfolders" { "0" { "path" "E:\Games\\Say \"hi\"\\" } })",
     {"E:\\Games\\Say \"hi\"\\"},
     ""},
    {"comments_and_bare_words",
     "// Steam's list\nlibraryfolders { 0 { path /home/a/Lib // the first\n } }",
     {"/home/a/Lib"},
     ""},
    {"entries_without_a_path_and_other_keys",
     R"("libraryfolders" { "0" { "label" "x" } "1" { "path" "" } "contentstatsid" "5" "2" { "path" "/c" } })",
     {"/c"},
     ""},
    {"empty_file", "", {}, "no \"libraryfolders\" list"},
    {"another_list", R"("AppState" { "appid" "1" })", {}, "no \"libraryfolders\" list"},
    {"cut_short",
     "\"libraryfolders\"\n{\n \"0\" { \"path\" \"/a\" }\n \"1\" { \"path\" ",
     {"/a"},
     "line 4: \"path\" has no value; the libraries before it are searched"},
    {"never_closed", R"("libraryfolders" { "0" { "path" "/a" })", {"/a"}, "never closes"},
    {"quote_never_ends",
     "\"libraryfolders\" { \"0\" { \"path\" \"/a }}",
     {},
     "line 1: a quoted text never ends; no library read"},
    {"stray_close", R"(} "libraryfolders" { "0" "/a" })", {}, "a } closes nothing"},
    {"brace_for_a_name", R"("libraryfolders" { { "0" "/a" } })", {}, "a { stands where a name should"},
    {"binary_bytes_and_nul",
     std::string("\"libraryfolders\"\0{\"0\"\"/a\"\x01\xff \"\x80\" \"1\" \"/b\0c\"}", 43),
     {"/a"},
     ""},
};

class LibraryFoldersCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(LibraryFoldersCases, ReadsTheLibrariesAndNamesWhatItCouldNot) {
  const ListCase& row = GetParam();
  const LibraryList list = ReadLibraryFolders(row.text);
  EXPECT_EQ(list.paths, row.paths);
  // No note may exist when the row names none; otherwise it must exist before its text is
  // searched.
  if (row.problem.empty()) {
    EXPECT_FALSE(list.problem) << *list.problem;
  } else {
    ASSERT_TRUE(list.problem);
    EXPECT_NE(list.problem->find(row.problem), std::string::npos) << *list.problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, LibraryFoldersCases, ::testing::ValuesIn(kListCases), test::CaseName());

TEST(LibraryFolders, DeepNestingIsRefusedWithoutDeepRecursion) {
  // /a is complete before the nesting starts, so it must survive the refusal.
  std::string text = "\"libraryfolders\" { \"0\" { \"path\" \"/a\" } \"1\" { ";
  // Opens 200000 blocks and closes none. A reader that called itself for each level could run out
  // of stack here.
  for (int i = 0; i < 200000; ++i) text += "\"k\" { ";
  const LibraryList list = ReadLibraryFolders(text);
  EXPECT_EQ(list.paths, std::vector<std::string>{"/a"});
  ASSERT_TRUE(list.problem);
  EXPECT_NE(list.problem->find("nested too deep"), std::string::npos) << *list.problem;
}

TEST(LibraryFolders, KeepsAtMostItsBoundOfLibraries) {
  std::string text = "\"libraryfolders\" {";
  // Writes ten old-form entries too many: "0" "/l0", "1" "/l1" and so on.
  for (std::size_t i = 0; i < kMaxLibraries + 10; ++i)
    text += " \"" + std::to_string(i) + "\" \"/l" + std::to_string(i) + "\"";
  text += " }";
  const LibraryList list = ReadLibraryFolders(text);
  EXPECT_EQ(list.paths.size(), kMaxLibraries);
  // The last path kept shows that the first entries stay, in file order, and the surplus is cut
  // from the end.
  EXPECT_EQ(list.paths.back(), "/l" + std::to_string(kMaxLibraries - 1));
  ASSERT_TRUE(list.problem);
  EXPECT_NE(list.problem->find("more than"), std::string::npos);
}

}  // namespace
}  // namespace vellmora
