// Runs the built vellmora-craft's export, apply and revert over demo game
// folders: a modded one and a fresh copy of the same game.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Outcome = test::ProcessOutcome;

// The index counts the demo game's craft from 0 and is not the catalogue position that the command
// line takes; PositionOf() turns the one into the other. An index past the last craft throws
// std::out_of_range.
[[nodiscard]] const DemoCraft& DemoAt(std::size_t index) { return BuildDemoGame().crafts.at(index); }
[[nodiscard]] std::string PositionOf(std::size_t index) { return std::to_string(DemoAt(index).position); }

// Runs the tool as a child process on one game folder and hands back its exit code, stdout and
// stderr. A start failure is recorded with a non-fatal EXPECT, so the outcome still returns and
// the caller's own checks on it run too.
Outcome RunTool(const fs::path& folder, const std::vector<std::string>& args) {
  // The binary's path is made absolute against the test's current directory. The folder option
  // stands before the subcommand, which is the first element of args.
  std::vector<std::string> command{fs::absolute(VELLMORA_CRAFT_BIN).string(), "--dir", folder.string()};
  command.insert(command.end(), args.begin(), args.end());
  Outcome outcome = test::RunProcess(command);
  EXPECT_TRUE(outcome.started) << "OS error " << outcome.startError;
  return outcome;
}

// A mod file matches the published JSON Schema (docs/mod-file.schema.json).
// POSIX only: the check runs on python3-jsonschema; the Windows build exports the same bytes.
void ExpectMatchesSchema([[maybe_unused]] const fs::path& file) {
#ifdef VELLMORA_SCHEMA_CHECK
  const Outcome checked =
      test::RunProcess({VELLMORA_PYTHON3, VELLMORA_SCHEMA_CHECK, VELLMORA_MOD_SCHEMA, file.string()});
  // The validator's stdout and stderr are the failure message, so a mismatch says which part of
  // the mod file broke the schema.
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
#endif
}

// Replaces the file: an existing one is removed first, so the bytes go into a new file and nothing
// of a longer old text can remain.
void WriteText(const fs::path& path, const std::string& text) {
  if (fs::exists(path)) fs::remove(path);
  test::WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// The demo craft `index` occupies these bytes of the game file.
[[nodiscard]] Bytes BlockOf(const Bytes& game, std::size_t index) {
  // The offset is a byte position in the whole game file. The caller must pass a full game file,
  // since the range of kBlockSize bytes from there has to lie inside it.
  const auto begin = game.begin() + DemoAt(index).offset;
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(kBlockSize));
}

// Two folders of the same demo game; `modded` gets changes made with `set`.
class ModCliTest : public ::testing::Test {
 protected:
  // Both folders start byte for byte alike and without a backup, which later comparisons of the
  // two game files rest on. A fatal failure here makes GoogleTest skip the test body.
  void SetUp() override {
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), modded_.path()).ok());
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), fresh_.path()).ok());
  }

  // A scaled field whose bytes set re-derives, Power at its limit, a flag, and a second craft.
  void Mod() {
    // Craft 0 and 5 are the two that tests count on: a --changed export lists them in this order,
    // and "Applied 2 craft." counts them. Changing a value, adding a craft or swapping the two
    // shifts expectations throughout, such as the craft that Second() returns.
    ASSERT_EQ(Run(modded_, {"set", PositionOf(0), "SpeedRating=48", "Power=32767", "Hyperdrive=0"}).exitCode, 0);
    ASSERT_EQ(Run(modded_, {"set", PositionOf(5), "Pitch=1", "ShieldRating=3"}).exitCode, 0);
  }

  Outcome Run(const test::TempDir& folder, const std::vector<std::string>& args) {
    return RunTool(folder.path(), args);
  }

  // The mod file lives in a third folder, so that writing it does not show up in the snapshots
  // taken of the two game folders.
  [[nodiscard]] fs::path ModFile() const { return scratch_ / "mod.json"; }

  // Exports from `folder` to ModFile() (with `args` after -o FILE), which must match the schema.
  void Export(const test::TempDir& folder, const std::vector<std::string>& args = {"--changed"}) {
    // With the default --changed the file carries only the modded fields; an empty list exports
    // whole craft. The ASSERT below leaves only this function, so callers that must stop on a
    // failure wrap the call in ASSERT_NO_FATAL_FAILURE.
    std::vector<std::string> exportArgs{"export", "-o", ModFile().string()};
    exportArgs.insert(exportArgs.end(), args.begin(), args.end());
    const Outcome exported = Run(folder, exportArgs);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    ExpectMatchesSchema(ModFile());
  }

  test::TempDir modded_;
  test::TempDir fresh_;
  test::TempDir scratch_;
};

// Only the craft whose fields change, as diff lists them.
[[nodiscard]] json Changed(const json& craft) {
  // The plan of an apply may list craft whose "fields" is empty, because they already hold the
  // mod's values. Dropping those, with the order kept, makes the plan of a whole-craft export
  // comparable with diff, too.
  json changed = json::array();
  for (const json& item : craft) {
    if (!item.at("fields").empty()) changed.push_back(item);
  }
  return changed;
}

// The parameter is the list of extra export arguments, so the same round trip runs once for the
// changed fields and once for whole craft.
class RoundTrip : public ModCliTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(RoundTrip, ApplyingAnExportToAFreshCopyGivesTheModdedGameFile) {
  Mod();
  ASSERT_NO_FATAL_FAILURE(Export(modded_, GetParam()));
  // Taken before anything runs on the fresh folder: it is the reference both for the untouched
  // file after the dry run and for the backup after the real apply.
  const Bytes original = test::ReadFileBytes(GameFilePath(fresh_.path()));
  const Outcome diff = Run(modded_, {"diff", "--json"});

  const Outcome dryRun = Run(fresh_, {"apply", ModFile().string(), "--dry-run", "--json"});
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.err;
  const json planned = json::parse(dryRun.out);
  EXPECT_EQ(planned.at("format"), "vellmora-craft-apply");
  EXPECT_EQ(planned.at("version"), 1);
  EXPECT_EQ(planned.at("dryRun"), true);
  // The modded folder's diff against its backup and the plan for the fresh copy must name the same
  // changes, because the fresh copy holds the same bytes as that backup.
  EXPECT_EQ(Changed(planned.at("craft")), json::parse(diff.out).at("craft"));
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(fresh_.path())), original);
  // The dry run must not even create the backup; that is left to the first apply that writes.
  EXPECT_FALSE(fs::exists(BackupPath(GameFilePath(fresh_.path()))));

  const Outcome applied = Run(fresh_, {"apply", ModFile().string()});
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  // Equality of the whole file, not of the two blocks alone, also shows that the apply touched no
  // byte elsewhere.
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(fresh_.path())), test::ReadFileBytes(GameFilePath(modded_.path())));
  EXPECT_EQ(test::ReadFileBytes(BackupPath(GameFilePath(fresh_.path()))), original);
  // The count is of craft that change, not of craft listed, so it is 2 for the whole-craft export
  // as well.
  EXPECT_NE(applied.out.find("Applied 2 craft."), std::string::npos) << applied.out;

  // A second apply finds every value in place and writes nothing.
  const auto before = test::SnapshotFolder(fresh_.path());
  const Outcome again = Run(fresh_, {"apply", ModFile().string()});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("Applied 0 craft."), std::string::npos) << again.out;
  EXPECT_EQ(test::SnapshotFolder(fresh_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Export, RoundTrip,
                         ::testing::Values(std::vector<std::string>{"--changed"}, std::vector<std::string>{}),
                         [](const auto& test) { return test.param.empty() ? "WholeCraft" : "ChangedFields"; });

// One way to spoil a good mod file or the folder it is applied to. The test runs the hooks in the
// order edit, retext, prepare, and an empty hook is skipped. Each case must end with a single line
// on stderr and the folder unchanged.
struct ApplyRefusal {
  std::string what;
  // The search for a part starts where the part before it was found, so listing them in another
  // order than the message has them fails the case.
  std::vector<std::string> says;  // parts of the one line on stderr, in order
  std::function<void(json& mod)> edit = {};
  // For faults that a parsed json value cannot hold, such as broken syntax or a member named
  // twice.
  std::function<std::string(std::string text)> retext = {};  // on the document's text, after `edit`
  // Runs before the folder is snapshotted, so its own changes do not count as something apply
  // wrote.
  std::function<void(const fs::path& fresh)> prepare = {};
  // A refusal exits with 1; 3 is kept for values that differ from the recorded ones, which --force
  // can override.
  int exitCode = 1;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// object's raw bytes, so it has to stay in the namespace of ApplyRefusal.
void PrintTo(const ApplyRefusal& refusal, std::ostream* out) { *out << refusal.what; }

// The second craft of the mod file; the first one alone would apply.
json& Second(json& mod) { return mod.at("craft").at(1); }

// Gives one position another key and keeps its name. It starts from the demo game's catalogue, not
// from the file in the folder, so a second call on the same folder undoes the first. Apply
// compares a mod's key with the catalogue before it looks for it in the game file; a case that
// wants to get past that check must put the same key in both places, as the NOKEY case does.
void RenameKey(const fs::path& folder, int position, const std::string& key) {
  CraftCatalogue catalogue = BuildDemoGame().catalogue;
  catalogue.setEntry(position, {catalogue.name(position), key});
  test::WriteFileBytes(CataloguePath(folder), catalogue.serialize());
}

std::vector<ApplyRefusal> ApplyRefusals() {
  // Builds a retext hook that changes the first occurrence only and returns the text as it was
  // when there is none. The inner lambda copies both strings, because it is called long after this
  // function has returned.
  const auto replace = [](std::string from, std::string to) {
    return [=](std::string text) {
      const std::size_t at = text.find(from);
      return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
  };
  // Most edits spoil the second craft and leave the first one good. An apply that wrote craft by
  // craft would then have changed the first before it met the error, and the folder comparison
  // would catch it.
  return {
      {"NotJson", {"mod.json", "not JSON"}, {}, [](const std::string&) { return std::string("{\"format\": "); }},
      // The second 1 is the sixteenth character of the third line.
      {"JsonSyntaxErrorGivesLineAndColumn",
       {"mod.json: is not a mod file: not JSON at line 3, column 16"},
       {},
       [](const std::string&) {
         // On the third line, two spaces, the nine characters of "version" with its quotes, a
         // colon, a space, the first 1 and a space make 15 characters, so the stray 1 is at column
         // 16.
         return std::string("{\n  \"format\": \"vellmora-craft-mod\",\n  \"version\": 1 1\n}\n");
       }},
      {"FieldWithNeitherRawNorDisplay",
       {"Pitch gives neither raw nor display"},
       [](json& mod) {
         // A value before alone says what the field held, not what to store, so it cannot stand in
         // for raw or display.
         Second(mod)["fields"]["Pitch"] = {{"before", 1}};
       }},
      {"DisplayOnlyPastTheFieldsBytes",
       {"ShieldRating display", "65535 does not fit the field's bytes"},
       [](json& mod) {
         // With no raw given, the tool has to derive the bytes from the display value, and this
         // one scales to more than the field can hold.
         Second(mod)["fields"]["ShieldRating"] = {{"display", 65535}};
       }},
      {"TitleNotText", {"title is number, not text"}, [](json& mod) { mod["title"] = 5; }},
      {"UnknownMemberNotAnExtension", {"has an unknown member 'homepage'"}, [](json& mod) { mod["homepage"] = "x"; }},
      {"OtherFormat", {"format is 'other', not 'vellmora-craft-mod'"}, [](json& mod) { mod["format"] = "other"; }},
      {"NewerVersion", {"version 2 is newer than this tool reads"}, [](json& mod) { mod["version"] = 2; }},
      {"UnknownField",
       {"unknown field 'Warp'"},
       [](json& mod) {
         Second(mod)["fields"]["Warp"] = {{"display", 1}, {"raw", 1}};
       }},
      {"DisplayOutOfRange",
       {"HullRating 300 is out of range: 0 to 255", "nothing written"},
       [](json& mod) {
         // Display and raw agree here, at 105 raw per point (300 * 105 = 31500), and the raw value
         // would fit a signed 16-bit field. That leaves the display range as the only ground for
         // refusal.
         Second(mod)["fields"]["HullRating"] = {{"display", 300}, {"raw", 31500}};
       }},
      // Each shows as 0, which set takes; set never stores them.
      {"ShieldRawBelowWhatSetStores",
       {"ShieldRating raw -49 is out of range: set stores 0 to 12750", "nothing written"},
       [](json& mod) {
         // The pair is consistent, as -49 displays as 0, so the check of display against raw lets
         // it through. Only the comparison with the range set can store refuses it.
         Second(mod)["fields"]["ShieldRating"] = {{"display", 0}, {"raw", -49}};
       }},
      {"SpeedRawBelowWhatSetStores",
       {"SpeedRating raw -2 is out of range: set stores 0 to 574", "nothing written"},
       [](json& mod) {
         Second(mod)["fields"]["SpeedRating"] = {{"display", 0}, {"raw", -2}};
       }},
      {"HullRawBelowWhatSetStores",
       {"HullRating raw -104 is out of range: set stores 0 to 26775", "nothing written"},
       [](json& mod) {
         // At 105 raw per point, -104 / 105 truncates to 0, which makes this the lowest raw value
         // that still shows as 0. The top of the range is 255 * 105 = 26775.
         Second(mod)["fields"]["HullRating"] = {{"display", 0}, {"raw", -104}};
       }},
      // The second craft's key also stands earlier in the window, inside the
      // first demo craft's block: found there, its Pitch would land in the
      // next craft's block. The mod has no values before to notice.
      {"WriteOntoAnotherCraft",
       {"craft " + PositionOf(5), "would write its Pitch", "inside the key or block of craft " + PositionOf(1),
        "nothing written"},
       [](json& mod) {
         // With the values before left in, the bytes at the wrong place would most likely differ
         // from them and apply would stop with exit code 3, ahead of the refusal this case is
         // after.
         for (auto& field : Second(mod)["fields"]) field.erase("before");
       },
       {},
       [](const fs::path& fresh) {
         Bytes game = test::ReadFileBytes(GameFilePath(fresh));
         const std::string key = BuildDemoGame().catalogue.key(DemoAt(5).position);
         // Overwrites bytes in place 30 before the block of craft 1, so the file keeps its size
         // and its offsets. The key has to be shorter than 30 bytes to stay clear of that block. A
         // field's place is counted from where the key is found, which is what carries the Pitch
         // into craft 1.
         std::copy(key.begin(), key.end(), game.begin() + DemoAt(1).offset - 30);
         test::WriteFileBytes(GameFilePath(fresh), game);
       }},
      {"RawDoesNotFitItsBytes",
       {"Pitch raw", "out of range: 0 to 255"},
       [](json& mod) {
         // Pitch takes one byte, so 256 is the first value past its range. Display equals raw to
         // keep the disagreement check out of the way.
         Second(mod)["fields"]["Pitch"] = {{"display", 256}, {"raw", 256}};
       }},
      {"RawPastTheLargestWholeNumber",
       {"ShieldRating raw 18446744073709551615 is out of range: -32768 to 32767"},
       [](json& mod) {
         // This is 2 to the power of 64 minus 1. Read as a signed 64-bit number it would become
         // -1, which lies inside -32768 to 32767, so the message must show the number in full to
         // prove that it was not wrapped.
         Second(mod)["fields"]["ShieldRating"] = {{"display", 0}, {"raw", std::uint64_t{18446744073709551615U}}};
       }},
      {"VersionPastTheLargestWholeNumber",
       {"version 18446744073709551615 is newer than this tool reads"},
       [](json& mod) { mod["version"] = std::uint64_t{18446744073709551615U}; }},
      {"NestedDeeperThanAModFile",
       {"nests values more than 8 levels deep"},
       [](json& mod) {
         // The empty list is the first of the nine; each pass of the loop wraps one more around
         // it.
         json nested = json::array();
         for (int level = 0; level < 8; ++level) nested = json::array({nested});
         Second(mod)["name"] = nested;  // nine lists in a name at level 3: the deepest at level 11
       }},
      {"ObjectOfManyMembers",
       {"has an object of more than 64 members"},
       [](json& mod) {
         // 65 new names are one past the limit by themselves, whatever fields the export already
         // holds. None of them is a known field, so the expected message also fixes that the
         // member count is reported and not an unknown field.
         for (int member = 0; member < 65; ++member) Second(mod)["fields"]["x" + std::to_string(member)] = 0;
       }},
      {"DisplayDisagreesWithRaw",
       {"display 7 disagrees with raw 1"},
       [](json& mod) {
         // Either number would be fine for Pitch by itself; refusing the pair spares the tool from
         // choosing which one was meant.
         Second(mod)["fields"]["Pitch"] = {{"display", 7}, {"raw", 1}};
       }},
      {"KeyOfAnotherCraft",
       {"differs from the catalogue's", "nothing written"},
       [](json& mod) { Second(mod)["key"] = "VKZZ9"; }},
      {"KeyNotInTheGameFile",
       {"not found: its key 'NOKEY'"},
       [](json& mod) { Second(mod)["key"] = "NOKEY"; },
       {},
       [](const fs::path& fresh) { RenameKey(fresh, DemoAt(5).position, "NOKEY"); }},
      {"ValuesBeforeDiffer",
       {"2 values differ from those the mod file was made against", "--force", "Pitch is", "ShieldRating is"},
       [](json& mod) {
         // Mod() set Pitch to 1, so its value before becomes 2, and ShieldRating likewise gets its
         // new raw value plus one. Neither is what the fresh copy holds, hence the count of 2 in
         // the message.
         for (auto& field : Second(mod)["fields"]) field["before"] = field["raw"].get<int>() + 1;
       },
       {},
       {},
       3},
      {"TwoCraftOfOneBlock",
       {"share the block at offset", "through one craft only", "nothing written"},
       [](json& mod) {
         // Position 5 now carries the key of craft 0, and the prepare hook below gives the
         // catalogue the same key. Both entries then pass the key check and lead to one block,
         // where one asks for a Power of 5 and the other for 32767.
         Second(mod)["key"] = mod["craft"][0]["key"];
         Second(mod)["fields"] = {{"Power", {{"display", 5}, {"raw", 5}}}};
       },
       {},
       [](const fs::path& fresh) {
         // Must match the key edited into the mod file above; otherwise the case would stop at the
         // difference from the catalogue.
         RenameKey(fresh, DemoAt(5).position, BuildDemoGame().catalogue.key(DemoAt(0).position));
       }},
      {"HeadingPosition", {"position 10", "is a heading"}, [](json& mod) { Second(mod)["position"] = 10; }},
      {"CraftTwice", {"names position", "a second time"}, [](json& mod) { Second(mod) = mod["craft"][0]; }},
      {"MemberTwice", {"names 'version' twice"}, {}, replace("\"version\": 1", "\"version\": 1, \"version\": 1")},
  };
}

class ApplyRefused : public ModCliTest, public ::testing::WithParamInterface<ApplyRefusal> {};

TEST_P(ApplyRefused, WritesNothingAndSaysWhy) {
  const ApplyRefusal& refusal = GetParam();
  Mod();
  ASSERT_NO_FATAL_FAILURE(Export(modded_));
  json mod = json::parse(test::ReadFileBytes(ModFile()));
  // The edits reach for the second craft with at(1), so the export has to hold exactly the two
  // from Mod() before they run.
  ASSERT_EQ(mod.at("craft").size(), 2u);
  if (refusal.edit) refusal.edit(mod);
  std::string text = mod.dump(2);
  // Comes after the dump, as it works on the two-space indented text; the strings that replace
  // looks for depend on that layout.
  if (refusal.retext) text = refusal.retext(text);
  fs::remove(ModFile());
  test::WriteFileBytes(ModFile(), Bytes(text.begin(), text.end()));
  if (refusal.prepare) refusal.prepare(fresh_.path());
  // Taken after prepare, which writes to this folder itself.
  const auto before = test::SnapshotFolder(fresh_.path());

  const Outcome result = Run(fresh_, {"apply", ModFile().string()});
  EXPECT_EQ(result.exitCode, refusal.exitCode);
  EXPECT_EQ(result.out, "");
  // One newline in all means a single message line: no second error and no usage text after it.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  std::size_t from = 0;
  for (const std::string& part : refusal.says) {
    // On a miss, from becomes npos, and searching on from there would fail for the remaining parts
    // too. The break keeps the report to the first part that is missing.
    from = result.err.find(part, from);
    EXPECT_NE(from, std::string::npos) << "'" << part << "' in " << result.err;
    if (from == std::string::npos) break;
  }
  EXPECT_EQ(test::SnapshotFolder(fresh_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Mod, ApplyRefused, ::testing::ValuesIn(ApplyRefusals()), test::CaseName());

TEST_F(ModCliTest, ForceAppliesOverDifferingValuesBefore) {
  Mod();
  ASSERT_NO_FATAL_FAILURE(Export(modded_));
  // The mod file was made against the original Pitch, so 77 is a value it does not expect: a plain
  // apply exits with 3, and --force writes over it.
  ASSERT_EQ(Run(fresh_, {"set", PositionOf(5), "Pitch=77"}).exitCode, 0);
  ASSERT_EQ(Run(fresh_, {"apply", ModFile().string()}).exitCode, 3);
  const Outcome forced = Run(fresh_, {"apply", ModFile().string(), "--force"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  // The copies match again because the one field that strayed, Pitch of craft 5, is among those
  // the mod sets. A stray field outside the mod would stay different.
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(fresh_.path())), test::ReadFileBytes(GameFilePath(modded_.path())));
}

// Two positions of one key name their block once, so the export applies.
TEST_F(ModCliTest, ExportOfTwoPositionsSharingABlockNamesItOnceAndApplies) {
  // Both folders get the same catalogue, so whichever of the two positions the export names, its
  // key agrees with the one in the fresh copy. It has to happen before Mod() and the export, which
  // look craft up through it.
  for (const fs::path& folder : {modded_.path(), fresh_.path()})
    RenameKey(folder, DemoAt(1).position, BuildDemoGame().catalogue.key(DemoAt(0).position));
  Mod();
  ASSERT_EQ(Run(modded_, {"export", "--changed", "-o", ModFile().string()}).exitCode, 0);
  // Positions 0 and 1 both lead to the modded block 0, so without merging there would be three
  // entries, and apply would refuse two craft of one block.
  EXPECT_EQ(json::parse(test::ReadFileBytes(ModFile())).at("craft").size(), 2u);
  const Outcome applied = Run(fresh_, {"apply", ModFile().string()});
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(fresh_.path())), test::ReadFileBytes(GameFilePath(modded_.path())));
}

TEST_F(ModCliTest, DryRunShowsWhereEachCraftWasFoundAndTheOffsetTheModFileRecords) {
  Mod();
  ASSERT_EQ(Run(modded_, {"export", "--changed", "-o", ModFile().string()}).exitCode, 0);
  json mod = json::parse(test::ReadFileBytes(ModFile()));
  // The recorded offset is information only: apply finds the block by its key, so a wrong number
  // here changes the output but not the result.
  Second(mod)["offset"] = 12345;
  const std::string text = mod.dump(2);
  test::WriteFileBytes(ModFile(), Bytes(text.begin(), text.end()));
  const Outcome result = Run(fresh_, {"apply", ModFile().string(), "--dry-run"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto line = [](std::size_t index) {
    return "craft " + PositionOf(index) + " (" + std::string(BuildDemoGame().catalogue.name(DemoAt(index).position)) +
           "): found at offset " + std::to_string(DemoAt(index).offset);
  };
  // The newline right after the offset proves that nothing is added when the recorded offset
  // agrees with the place found; only craft 5 gets the extra note.
  EXPECT_NE(result.out.find(line(0) + "\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(line(5) + "; the mod file records offset 12345\n"), std::string::npos) << result.out;
}

// A mod file at the backup's name would block every later write; at a
// temporary's name the next write would remove it.
TEST_F(ModCliTest, ExportRefusesTheGameFilesOwnNames) {
  const fs::path game = GameFilePath(modded_.path());
  // Covers the game file, its backup, and a temporary name with and without the hexadecimal part.
  // Mod() has not run, so no backup exists yet and the refusal has to go by name, not by finding a
  // file there.
  for (const fs::path& name : {game, BackupPath(game), fs::path(BackupPath(game).string() + ".0123456789abcdef.tmp"),
                               fs::path(BackupPath(game).string() + ".tmp")}) {
    const auto before = test::SnapshotFolder(modded_.path());
    const Outcome result = Run(modded_, {"export", "-o", name.string()});
    EXPECT_EQ(result.exitCode, 1) << name;
    EXPECT_NE(result.err.find("is a name the game file, its backup or their temporary copies use"), std::string::npos)
        << result.err;
    EXPECT_EQ(test::SnapshotFolder(modded_.path()), before) << name;
  }
}

// Craft 0 and 5 are modded; the backup holds the original.
enum class Expected { Unchanged, FirstCraftReverted };

// One run of revert on a folder where Mod() has changed craft 0 and 5, with the output and the
// game bytes it must leave.
struct RevertCase {
  std::string what;
  std::vector<std::string> args;
  // 1 is for a backup that cannot be used, 2 for a command line that revert cannot take, such as a
  // heading or no position at all.
  int exitCode;
  std::string says;  // on stdout for success, stderr otherwise
  Expected bytes;
  std::function<void(const fs::path& modded)> prepare = {};
};

void PrintTo(const RevertCase& revert, std::ostream* out) { *out << revert.what; }

std::vector<RevertCase> RevertCases() {
  // The cases below capture this by copy, since their hooks run after this function has returned.
  const auto backup = [](const fs::path& folder) { return BackupPath(GameFilePath(folder)); };
  return {
      {"ChangedCraft", {"revert", PositionOf(0)}, 0, "Reverted 1 craft.", Expected::FirstCraftReverted},
      {"ChangedAndUnchangedCraft",
       {"revert", PositionOf(1), PositionOf(0)},
       0,
       "already as in the backup; not written",
       Expected::FirstCraftReverted},
      {"UnchangedCraft", {"revert", PositionOf(2)}, 0, "Reverted 0 craft.", Expected::Unchanged},
      {"DryRun", {"revert", PositionOf(0), "--dry-run"}, 0, "nothing written", Expected::Unchanged},
      {"NoBackup",
       {"revert", PositionOf(0)},
       1,
       "cannot open the backup",
       Expected::Unchanged,
       [=](const fs::path& folder) { fs::remove(backup(folder)); }},
      {"BackupOfAnotherSize",
       {"revert", PositionOf(0)},
       1,
       "one of them was cut short or grown since the backup was made",
       Expected::Unchanged,
       [=](const fs::path& folder) { fs::resize_file(backup(folder), fs::file_size(backup(folder)) - 1); }},
      {"BackupOfAnotherGame",
       {"revert", PositionOf(0)},
       1,
       "z_vlm__.exe.bak: differs from the game file at offset 16",
       Expected::Unchanged,
       [=](const fs::path& folder) {
         // The size stays the same, so the size check passes and the comparison of contents has to
         // find the difference. XOR with 0xFF changes the byte whatever it held, and offset 16 is
         // the first place where the files differ.
         Bytes other = test::ReadFileBytes(backup(folder));
         other.at(16) ^= 0xFFU;  // outside every craft block
         fs::remove(backup(folder));
         test::WriteFileBytes(backup(folder), other);
       }},
      {"TwoPositionsSharingAKey",
       {"revert", PositionOf(0), PositionOf(1)},
       0,
       "Reverted 2 craft.",
       Expected::FirstCraftReverted,
       [](const fs::path& folder) {
         // Both named positions now lead to block 0. The message counts two craft, yet block 0 is
         // the only one whose bytes go back.
         RenameKey(folder, DemoAt(1).position, BuildDemoGame().catalogue.key(DemoAt(0).position));
       }},
      {"HeadingPosition", {"revert", "10"}, 2, "position 10 is a heading", Expected::Unchanged},
      {"NoPosition", {"revert"}, 2, "revert expects POSITION...", Expected::Unchanged},
  };
}

class Revert : public ModCliTest, public ::testing::WithParamInterface<RevertCase> {};

TEST_P(Revert, PutsBackExactlyTheNamedCraft) {
  const RevertCase& param = GetParam();
  // Read before Mod(), so the expected block comes from the true original and not from the backup
  // that revert itself reads.
  const Bytes original = test::ReadFileBytes(GameFilePath(modded_.path()));
  Mod();
  if (param.prepare) param.prepare(modded_.path());
  const Bytes modded = test::ReadFileBytes(GameFilePath(modded_.path()));
  const fs::path backup = BackupPath(GameFilePath(modded_.path()));
  // Empty bytes stand for a missing backup, so the last check also fails if revert creates one in
  // the NoBackup case.
  const Bytes backupBefore = fs::exists(backup) ? test::ReadFileBytes(backup) : Bytes{};

  const Outcome result = Run(modded_, param.args);
  EXPECT_EQ(result.exitCode, param.exitCode) << result.err;
  const std::string& said = param.exitCode == 0 ? result.out : result.err;
  EXPECT_NE(said.find(param.says), std::string::npos) << said;

  // Starts from the modded file and swaps in one original block. Craft 5 therefore has to keep its
  // changes, which shows that revert does not simply copy the whole backup over the game file.
  Bytes expected = modded;
  if (param.bytes == Expected::FirstCraftReverted) {
    const Bytes block = BlockOf(original, 0);
    std::copy(block.begin(), block.end(), expected.begin() + DemoAt(0).offset);
  }
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(modded_.path())), expected);
  EXPECT_EQ(fs::exists(backup) ? test::ReadFileBytes(backup) : Bytes{}, backupBefore);
}

INSTANTIATE_TEST_SUITE_P(Tool, Revert, ::testing::ValuesIn(RevertCases()), test::CaseName());

// A mod file written by hand: notes about it, no tool, one field by its
// display value alone (stored as set stores it) and one by its raw value.
TEST_F(ModCliTest, AHandWrittenModFileAppliesAndADryRunShowsItsNotes) {
  const DemoCraft& craft = DemoAt(0);
  // In the file's order, which the dry run keeps.
  const nlohmann::ordered_json notes = {{"title", "Faster Sparrowhawk"},
                                        {"author", "A. Modder"},
                                        {"description", "More speed.\nLess pitch."},
                                        {"x-homepage", {{"url", "https://example.org/mod"}}}};
  nlohmann::ordered_json mod = {{"format", "vellmora-craft-mod"}, {"version", 1}};
  // Adds the notes after format and version and before craft; an ordered_json keeps that order
  // when it is written out.
  mod.update(notes);
  // The outermost braces make a list of one craft. With one pair fewer, nlohmann::json would read
  // the key and value pairs as the members of a single object, and craft would not be a list.
  mod["craft"] = {{{"position", craft.position},
                   {"key", BuildDemoGame().catalogue.key(craft.position)},
                   {"fields", {{"SpeedRating", {{"display", 48}}}, {"Pitch", {{"raw", 9}}}}}}};
  WriteText(ModFile(), mod.dump(2));
  ExpectMatchesSchema(ModFile());

  const Outcome dryRun = Run(fresh_, {"apply", ModFile().string(), "--dry-run"});
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.err;
  // The line break inside the description comes out as the four characters \x0a, so a note cannot
  // spread over several lines and pass for other output of the tool.
  EXPECT_NE(dryRun.out.find("title: Faster Sparrowhawk\nauthor: A. Modder\ndescription: More speed.\\x0aLess pitch.\n"
                            "x-homepage: {\"url\":\"https://example.org/mod\"}\n"),
            std::string::npos)
      << dryRun.out;
  const Outcome planned = Run(fresh_, {"apply", ModFile().string(), "--dry-run", "--json"});
  ASSERT_EQ(planned.exitCode, 0) << planned.err;
  // Comparing as ordered_json also compares the order of the members; plain json would sort them
  // and hide a change of order.
  EXPECT_EQ(nlohmann::ordered_json::parse(planned.out).at("mod"), notes);

  ASSERT_EQ(Run(fresh_, {"apply", ModFile().string()}).exitCode, 0);
  // Here the modded folder is only the yardstick: set stores the same two values, so equal files
  // show that a lone display value is scaled to the bytes set would write.
  ASSERT_EQ(Run(modded_, {"set", PositionOf(0), "SpeedRating=48", "Pitch=9"}).exitCode, 0);
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(fresh_.path())), test::ReadFileBytes(GameFilePath(modded_.path())));
}

// Nothing of a mod file reaches the terminal raw: not the names of its x-
// members, not direction overrides or zero-width characters in its notes; its
// own backslashes are doubled. JSON carries the same strings, escaped.
TEST_F(ModCliTest, TextOfAModFileReachesTheTerminalEscaped) {
  const DemoCraft& craft = DemoAt(0);
  // The title holds a right-to-left override, the author only a backslash and plain letters, the
  // description a zero-width space, DEL, a C1 control and a direction isolate. The last member has
  // control characters in its name as well as in its value.
  const nlohmann::ordered_json notes = {{"title", "Evil\u202Etxt.exe"},
                                        {"author", "\\x1b[2J"},
                                        {"description", "zero\u200Bwidth\u007F\u009B\u2066"},
                                        {"x-\u001B]0;owned\u0007", "\u001B[31m"}};
  nlohmann::ordered_json mod = {{"format", "vellmora-craft-mod"}, {"version", 1}};
  mod.update(notes);
  mod["craft"] = {{{"position", craft.position},
                   {"key", BuildDemoGame().catalogue.key(craft.position)},
                   {"fields", {{"Pitch", {{"raw", 9}}}}}}};
  WriteText(ModFile(), mod.dump(2));
  // Tells whether any of the hidden characters is there as itself. Those past ASCII are looked for
  // by their UTF-8 bytes, for instance E2 80 AE for U+202E and C2 9B for U+009B.
  const auto raw = [](const std::string& text) {
    for (const char* hidden : {"\x1b", "\x07", "\x7f", "\xC2\x9B", "\xE2\x80\xAE", "\xE2\x80\x8B", "\xE2\x81\xA6"})
      if (text.find(hidden) != std::string::npos) return true;
    return false;
  };

  const Outcome dryRun = Run(fresh_, {"apply", ModFile().string(), "--dry-run"});
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.err;
  EXPECT_FALSE(raw(dryRun.out)) << dryRun.out;
  EXPECT_NE(dryRun.out.find("title: Evil\\u202etxt.exe\nauthor: \\\\x1b[2J\n"
                            "description: zero\\u200bwidth\\x7f\\u009b\\u2066\n"
                            "x-\\x1b]0;owned\\x07: \\x1b[31m\n"),
            std::string::npos)
      << dryRun.out;

  const Outcome asJson = Run(fresh_, {"apply", ModFile().string(), "--dry-run", "--json"});
  ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
  EXPECT_FALSE(raw(asJson.out)) << asJson.out;
  EXPECT_NE(asJson.out.find("Evil\\u202etxt.exe"), std::string::npos) << asJson.out;
  // Parsing undoes the escapes, so this shows that the JSON output lost or altered none of the
  // characters.
  EXPECT_EQ(nlohmann::ordered_json::parse(asJson.out).at("mod"), notes);
}

// apply --reverse on a copy the mod was applied to; `prepare` changes that copy first.
struct ReverseCase {
  std::string what;
  // With --changed the file records the values before; empty exports whole craft without them,
  // which the NoValuesBefore case relies on.
  std::vector<std::string> exportArgs;
  std::vector<std::string> options;  // after apply FILE --reverse
  int exitCode;
  std::string says;  // on stdout for success, stderr otherwise
  bool original;     // the copy gets its original bytes back; otherwise it keeps them
  std::function<void(ModCliTest& test, const fs::path& fresh)> prepare = {};
  std::function<void(const fs::path& folder)> shipped = {};  // both folders, before the mod is made
  std::function<void(json& mod)> edit = {};                  // the mod file, by hand, once applied
};

void PrintTo(const ReverseCase& c, std::ostream* out) { *out << c.what; }

class Reverse : public ModCliTest, public ::testing::WithParamInterface<ReverseCase> {
 public:
  using ModCliTest::Run;
};

std::vector<ReverseCase> ReverseCases() {
  const auto pitchChanged = [](ModCliTest& test, const fs::path& fresh) {
    ASSERT_EQ(RunTool(fresh, {"set", PositionOf(5), "Pitch=77"}).exitCode, 0);
    (void)test;
  };
  // The game as shipped holds a shield value set never stores (raw -49, shown as 0).
  const auto shieldBelowWhatSetStores = [](const fs::path& folder) {
    Bytes game = test::ReadFileBytes(GameFilePath(folder));
    // The field's offset counts from the start of its block, so the sum is a position in the whole
    // file.
    const auto at = static_cast<std::size_t>(DemoAt(5).offset + FieldInfoOf(Field::ShieldRating).offset);
    // As 16 bits, -49 is 65536 - 49 = 65487, or 0xFFCF, and the low byte CF goes first.
    game.at(at) = 0xCF;  // -49, little-endian
    game.at(at + 1) = 0xFF;
    test::WriteFileBytes(GameFilePath(folder), game);
  };
  // The same -49, but this time only the mod file claims it while the backup holds something else.
  // That is the difference from the case above, where the shipped game and so the backup really
  // hold it.
  const auto shieldBeforeMadeUp = [](json& mod) { mod["craft"][1]["fields"]["ShieldRating"]["before"] = -49; };
  // Without the stack's record the reverse goes by the mod file's values
  // before alone (StackCliTest covers it taken off as a layer).
  const auto withoutRecord = [](ModCliTest& test, const fs::path& fresh) {
    // The record lies beside the game file, under its name with .mods.json added. Removing a file
    // that is not there is no error for fs::remove.
    fs::remove(GameFilePath(fresh).string() + ".mods.json");
    (void)test;
  };
  // The record goes last, so that nothing the set run may leave in it can reach the reverse.
  const auto pitchChangedWithoutRecord = [=](ModCliTest& test, const fs::path& fresh) {
    pitchChanged(test, fresh);
    withoutRecord(test, fresh);
  };
  return {
      {"TakesTheModOff", {"--changed"}, {}, 0, "Reversed 2 craft.", true},
      {"PutsBackAnOriginalValueSetNeverStores",
       {"--changed"},
       {},
       0,
       "Reversed 2 craft.",
       true,
       {},
       shieldBelowWhatSetStores},
      {"AMadeUpValueBeforeSetNeverStores",
       {"--changed"},
       {},
       1,
       "ShieldRating raw -49 is out of range: set stores 0 to 12750; a reverse puts back such a value only where the "
       "backup holds it",
       false,
       {},
       {},
       shieldBeforeMadeUp},
      {"DryRun", {"--changed"}, {"--dry-run"}, 0, "Dry run: 2 craft would change; nothing written.", false},
      {"AFieldHoldsAnotherValue",
       {"--changed"},
       {},
       3,
       "1 values differ from those the mod file sets",
       false,
       pitchChangedWithoutRecord},
      {"ForceOverAnotherValue", {"--changed"}, {"--force"}, 0, "Reversed 2 craft.", true, pitchChanged},
      {"NoValuesBefore", {}, {}, 1, "gives no value before, so the mod cannot be reversed", false, withoutRecord},
  };
}

TEST_P(Reverse, PutsBackTheValuesBeforeOrRefusesWhole) {
  const ReverseCase& c = GetParam();
  // Both folders get the same shipped bytes, or the values before in the export would not match
  // the fresh copy and the apply would exit with 3.
  if (c.shipped) {
    c.shipped(modded_.path());
    c.shipped(fresh_.path());
  }
  // Read after the shipped hook, so original means the game as that case ships it, the odd shield
  // value included.
  const Bytes original = test::ReadFileBytes(GameFilePath(fresh_.path()));
  Mod();
  ASSERT_NO_FATAL_FAILURE(Export(modded_, c.exportArgs));
  ASSERT_EQ(Run(fresh_, {"apply", ModFile().string()}).exitCode, 0);
  // The edit waits until the mod is applied, so that the unedited file is what gets written and
  // only the reverse meets the changed one.
  if (c.edit) {
    json mod = json::parse(test::ReadText(ModFile()));
    c.edit(mod);
    WriteText(ModFile(), mod.dump(2));
  }
  if (c.prepare) c.prepare(*this, fresh_.path());
  // Taken after prepare: a refusal or a dry run has to keep the changes made there, too.
  const Bytes before = test::ReadFileBytes(GameFilePath(fresh_.path()));

  std::vector<std::string> args{"apply", ModFile().string(), "--reverse"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const Outcome result = Run(fresh_, args);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_NE((c.exitCode == 0 ? result.out : result.err).find(c.says), std::string::npos) << result.out << result.err;
  EXPECT_EQ(test::ReadFileBytes(GameFilePath(fresh_.path())), c.original ? original : before);
  // The backup must hold the original in all cases, whether the reverse wrote, refused or only
  // planned.
  EXPECT_EQ(test::ReadFileBytes(BackupPath(GameFilePath(fresh_.path()))), original);
  if (c.original) {
    // Taken off once, the mod is off: a second reverse finds nothing to do.
    const Outcome again = Run(fresh_, {"apply", ModFile().string(), "--reverse"});
    // A repeat counts as success, since the values before are already in place; it must not be
    // taken for fields that hold another value, which would exit with 3.
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("Reversed 0 craft."), std::string::npos) << again.out;
    EXPECT_EQ(test::ReadFileBytes(GameFilePath(fresh_.path())), original);
  }
}

INSTANTIATE_TEST_SUITE_P(Mod, Reverse, ::testing::ValuesIn(ReverseCases()), test::CaseName());

}  // namespace
}  // namespace vellmora
