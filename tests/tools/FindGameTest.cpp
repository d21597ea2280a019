// --find and where over search results made in code, the command line that
// asks for them, and when the tool waits for a key before its console closes.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>

#include "os/ConsoleStart.h"
#include "tools/cli/CommandLine.h"
#include "tools/cli/FindGame.h"

namespace vellmora::cli {
namespace {

namespace fs = std::filesystem;

// Checks how search results become an answer, without touching the disk: the helper here makes up
// a result with `count` games, and the tests hand it to FoundGameFolder, which must settle on one
// folder or fail, and to Where, which lists them all. The searched places and the note are the
// same for any count, so a result with no games still has something to report. The remaining tests
// cover the parsing of --find, --dir and where, and the rule for waiting on a key.
GameSearchResult Found(int count) {
  GameSearchResult search;
  for (int i = 0; i < count; ++i)
    search.found.push_back({fs::path("games") / ("Vellmora" + std::to_string(i)), "Steam",
                            "the Steam library lib" + std::to_string(i), std::nullopt});
  search.searched = {"the Steam library lib0", "the Wine prefix /w"};
  search.notes = {"/s/libraryfolders.vdf: line 3: a quoted text never ends; no library read"};
  return search;
}

TEST(FindGame, TheOneGameFoundIsTheFolderAndNeverAGuessAmongSeveral) {
  std::ostringstream notes;
  const Result<fs::path> one = FoundGameFolder(Found(1), notes);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, fs::path("games") / "Vellmora0");
  // The search's notes are passed on even when the folder was found, so a library that could not
  // be read does not go unnoticed.
  EXPECT_NE(notes.str().find("note: /s/libraryfolders.vdf: line 3"), std::string::npos) << notes.str();

  std::ostringstream listed;
  const Result<fs::path> several = FoundGameFolder(Found(2), listed);
  ASSERT_FALSE(several);
  // The error carries only the number of folders and the way out; the folders themselves go to the
  // stream, checked next.
  EXPECT_NE(several.error().reason.find("in 2 folders"), std::string::npos);
  EXPECT_NE(several.error().reason.find("--dir"), std::string::npos);
  // The whole line goes through make_preferred because its only slash is the path's separator,
  // which becomes a backslash on Windows.
  for (const char* line :
       {"found games/Vellmora0 in the Steam library lib0", "found games/Vellmora1 in the Steam library lib1"})
    EXPECT_NE(listed.str().find(fs::path(line).make_preferred().string()), std::string::npos) << listed.str();

  std::ostringstream quiet;
  const Result<fs::path> none = FoundGameFolder(Found(0), quiet);
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().reason.find("no game folder found"), std::string::npos);
  // With no game, the searched places are joined by commas into the error itself.
  EXPECT_NE(none.error().reason.find("the Steam library lib0, the Wine prefix /w"), std::string::npos);
}

TEST(FindGame, WhereListsEachFolderAndWhereItWasFound) {
  std::ostringstream out;
  std::ostringstream notes;
  // Where succeeds with two games, while FoundGameFolder fails on the same result: listing needs
  // no single answer.
  ASSERT_TRUE(Where(Found(2), out, notes));
  const std::string first = fs::path("games/Vellmora0").make_preferred().string();
  const std::string second = fs::path("games/Vellmora1").make_preferred().string();
  EXPECT_EQ(out.str(),
            first + "\n  found in the Steam library lib0\n" + second + "\n  found in the Steam library lib1\n");
  EXPECT_NE(notes.str().find("note: "), std::string::npos);
  // The two lines are matched as one string, so they must follow each other directly and in the
  // order of the search result.
  EXPECT_NE(notes.str().find("vellmora-craft: searched the Steam library lib0\nvellmora-craft: searched the Wine "
                             "prefix /w\n"),
            std::string::npos)
      << notes.str();
  // A separate stream for the folders shows that a failed listing leaves standard output empty;
  // `notes` is reused, as its text is not checked again.
  std::ostringstream nothing;
  EXPECT_FALSE(Where(Found(0), nothing, notes));
  EXPECT_EQ(nothing.str(), "");
}

TEST(FindGame, TheCommandLineTakesFindOrDirNotBoth) {
  const ParsedCommandLine find = ParseCommandLine({"--find", "show", "1"});
  ASSERT_TRUE(std::holds_alternative<Invocation>(find));
  EXPECT_TRUE(std::get<Invocation>(find).findGame);
  const ParsedCommandLine dir = ParseCommandLine({"--dir", "x", "list"});
  ASSERT_TRUE(std::holds_alternative<Invocation>(dir));
  EXPECT_FALSE(std::get<Invocation>(dir).findGame);
  // The options exclude each other whichever folder they would lead to; the parser refuses them
  // before any search.
  const ParsedCommandLine both = ParseCommandLine({"--find", "--dir", "x", "list"});
  ASSERT_TRUE(std::holds_alternative<Error>(both));
  EXPECT_EQ(std::get<Error>(both).kind, ErrorKind::BadUsage);
  const ParsedCommandLine where = ParseCommandLine({"where"});
  ASSERT_TRUE(std::holds_alternative<Invocation>(where));
  EXPECT_EQ(std::get<Invocation>(where).command, Command::Where);
  // where takes no argument, so a stray word is a usage error and is not ignored.
  const ParsedCommandLine extra = ParseCommandLine({"where", "extra"});
  ASSERT_TRUE(std::holds_alternative<Error>(extra));
  EXPECT_EQ(std::get<Error>(extra).kind, ErrorKind::BadUsage);
}

TEST(ConsoleStart, OnlyADoubleClickWaitsForAKey) {
  struct Row {
    std::size_t arguments;
    unsigned long processes;
    bool consoleInput;
    bool waits;
  };
  // Only the first row waits: no arguments, one process on the console and input from it. Each
  // later row breaks at least one condition, for example {0, 2, true}, where a second process such
  // as a shell shares the console and would keep it open.
  for (const Row& row : {Row{0, 1, true, true}, Row{1, 1, true, false}, Row{0, 2, true, false}, Row{0, 1, false, false},
                         Row{0, 0, false, false}})
    EXPECT_EQ(IsDoubleClickStart(row.arguments, row.processes, row.consoleInput), row.waits)
        << row.arguments << " " << row.processes << " " << row.consoleInput;
  // Run by a test, the tool's console is shared or absent.
  EXPECT_FALSE(StartedByDoubleClick(0));
}

}  // namespace
}  // namespace vellmora::cli
