// The stack record as text: written and read back the same, matching the
// published schema, and every kind of record it cannot trust refused with
// the file named and the advice to move it away.
#include "mods/StackRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "os/AnsiText.h"
#include "mods/Sha256.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora::mods {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The parser works on text, so this name needs no file behind it; it is what a refusal must give
// as the file at fault.
constexpr const char* kName = "z_vlm__.exe.mods.json";

// Takes a catalogue position directly, since the records here are built without going through the
// list of demo crafts.
[[nodiscard]] FieldKey At(int position, Field field) {
  return {AnsiToUtf8(BuildDemoGame().catalogue.key(position)), field};
}

// Three layers (ids 1, 3, 4: layer 2 was removed), the second covering the
// first's Pitch, the third disabled; an own edit, a profile, and a step pending.
[[nodiscard]] StackRecord Sample(bool pending) {
  const FieldKey pitch = At(1, Field::Pitch);
  const Layer fighters{"Fighter Rebalance",
                       "Ann",
                       "fighters.json",
                       std::string(64, 'a'),
                       "2026-12-26T00:34:31Z",
                       {{1, pitch, 9, 110}, {1, At(1, Field::ShieldRating), 150, 2167}},
                       1};
  // Lies over the first layer's Pitch: 12 over the 9 that Fighter Rebalance put on the original
  // 110.
  const Layer patch{"", "", "patch.json", std::string(64, 'b'), "2026-12-26T00:35:00Z", {{1, pitch, 12, 9}}, 3};
  const Layer capital{"Capital ships",
                      "",
                      "capital.json",
                      std::string(64, 'c'),
                      "2026-12-26T00:36:00Z",
                      {{2, At(2, Field::Roll), 4, 103}},
                      4,
                      false};
  const std::vector<OwnEdit> edits = {{2, At(2, Field::Pitch), 7, 40}};
  // The closing 5 is the next id to give and must lie above every id in use, here 1, 3 and 4. The
  // profile keeps an order and flags of its own: it enables layer 4 and disables layer 3, the
  // reverse of the stack, so a mix-up of the two would show when the record is read back.
  StackRecord record{1212416,
                     std::string(64, 'd'),
                     {fighters, patch, capital},
                     std::nullopt,
                     edits,
                     {{"Campaign", {{4, true}, {1, true}, {3, false}}}},
                     5};
  if (pending) {
    // The step removes the first layer. It writes ShieldRating from 150 back to 2167 but leaves
    // Pitch out, because the patch still covers that field with its 12.
    record.pending = PendingStep{"remove", {patch, capital}, {{1, At(1, Field::ShieldRating), 150, 2167}}, edits};
  }
  return record;
}

// The same record as the first release wrote it: no ids, nothing disabled,
// no own edits kept, no profiles.
[[nodiscard]] std::string FirstVersionText(bool pending) {
  Json document = Json::parse(FormatStackRecord(Sample(pending), "vellmora-craft 0.2"));
  document["version"] = 1;
  for (const char* member : {"nextLayer", "ownEdits", "profiles"}) document.erase(member);
  // Used on the record's layers and on those of the pending step, since both lists carry the
  // members the first version lacked.
  const auto strip = [](Json& layers) {
    for (Json& layer : layers) {
      layer.erase("id");
      layer.erase("enabled");
    }
  };
  strip(document["layers"]);
  if (pending) {
    strip(document["pending"]["layers"]);
    document["pending"].erase("ownEdits");
  }
  // The seal is the hash of the document without its seal, so the old one must go before the new
  // one is computed.
  document.erase("seal");
  document["seal"] = Sha256Hex(document.dump());
  // The text is indented while the seal was taken over the compact form, so the seal depends on
  // the content and the order of the members, not on the layout. The ordered JSON type keeps that
  // order through parsing.
  return document.dump(2);
}

TEST(StackRecordTest, AFirstVersionRecordIsReadWithIdsInItsOrder) {
  for (const bool pending : {false, true}) {
    Result<StackRecord> read = ParseStackRecord(FirstVersionText(pending), kName, BuildDemoGame().catalogue);
    ASSERT_TRUE(read.ok()) << read.error().describe();
    std::vector<int> ids;
    for (const Layer& layer : read->layers) {
      ids.push_back(layer.id);
      // The third sample layer is disabled, but the first version has no member for that, so each
      // layer is read as enabled.
      EXPECT_TRUE(layer.enabled);
    }
    // The ids are given by place, 1, 2, 3, and not the 1, 3, 4 of the sample, which were stripped
    // from the text. The next id follows as 4.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(read->nextLayerId, 4);
    EXPECT_TRUE(read->ownEdits.empty());
    EXPECT_TRUE(read->profiles.empty());
    if (pending) {
      // The pending step's layers are the second and third: the same ids.
      ASSERT_EQ(read->pending->layers.size(), 2U);
      EXPECT_EQ(read->pending->layers[0].id, 2);
      EXPECT_EQ(read->pending->layers[1].id, 3);
    }
    // Written again, it is this version's record.
    const std::string again = FormatStackRecord(*read, "vellmora-craft test");
    EXPECT_EQ(Json::parse(again)["version"], kStackVersion);
    Result<StackRecord> reread = ParseStackRecord(again, kName, BuildDemoGame().catalogue);
    ASSERT_TRUE(reread.ok()) << reread.error().describe();
    // Holds only if the ids given while reading are written out and taken as they stand the second
    // time, not numbered anew.
    EXPECT_EQ(*reread, *read);
  }
}

TEST(StackRecordTest, ProfileNamesArePlainBoundedText) {
  // Letters and dashes beyond ASCII are allowed, and 64 characters are just within the limit.
  for (const std::string& good :
       {std::string("Campaign"), std::string("Mehrspieler – ohne Patch"), std::string(64, 'x')})
    EXPECT_EQ(ProfileNameProblem(good), std::nullopt) << good;
  // Refused are an empty name, one of 65 characters, path separators, control characters, the mark
  // that reverses the text direction, and bytes that are not UTF-8.
  for (const std::string& bad :
       {std::string(), std::string(65, 'x'), std::string(10000, 'x'), std::string("a/b"), std::string("..\\up"),
        std::string("tab\there"), std::string("bell\a"), std::string("rtl\u202e"), std::string("\xff\xfe")})
    EXPECT_NE(ProfileNameProblem(bad), std::nullopt) << bad;
}

TEST(StackRecordTest, WhatIsWrittenReadsBackTheSame) {
  for (const bool pending : {false, true}) {
    const std::string text = FormatStackRecord(Sample(pending), "vellmora-craft test");
    Result<StackRecord> read = ParseStackRecord(text, kName, BuildDemoGame().catalogue);
    ASSERT_TRUE(read.ok()) << read.error().describe();
    // Compares the whole record, so a member that is lost or changed on the way through the text
    // fails here, in the pending step as well.
    EXPECT_EQ(*read, Sample(pending));
  }
}

// Each record written matches docs/mod-stack.schema.json (python3-jsonschema; POSIX only).
TEST(StackRecordTest, WhatIsWrittenMatchesTheSchema) {
#ifdef VELLMORA_SCHEMA_CHECK
  test::TempDir folder;
  for (const bool pending : {false, true}) {
    const fs::path file = folder.path() / (pending ? "pending.json" : "done.json");
    const std::string text = FormatStackRecord(Sample(pending), "vellmora-craft test");
    test::WriteFileBytes(file, Bytes(text.begin(), text.end()));
    const std::string command =
        std::string(VELLMORA_PYTHON3) + " " + VELLMORA_SCHEMA_CHECK + " " + VELLMORA_STACK_SCHEMA + " " + file.string();
    // The command's exit status is the verdict: anything but 0 fails the test and prints the
    // command, so that it can be run by hand.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
#else
  GTEST_SKIP() << "the schema check runs on POSIX";
#endif
}

// The record as JSON, changed by `edit`; `reseal` gives it a seal that matches again.
[[nodiscard]] std::string Edited(const std::function<void(Json&)>& edit, bool reseal) {
  Json document = Json::parse(FormatStackRecord(Sample(false), "vellmora-craft test"));
  edit(document);
  // Without a new seal an edit is caught by the seal check. Resealed, it gets past that check, so
  // the row tests the rule behind it: a value of 10 left unsealed is reported as changed by hand,
  // a resealed 256 as out of range.
  if (reseal) {
    document.erase("seal");
    document["seal"] = Sha256Hex(document.dump());
  }
  return document.dump(2);
}

struct Refusal {
  std::string what;
  std::string text;
  // A part of the expected reason, not the whole sentence.
  std::string says;
};

std::vector<Refusal> Refusals() {
  const std::string whole = FormatStackRecord(Sample(false), "vellmora-craft test");
  // Each row breaks one rule of a record that is otherwise whole, or is no record at all. The id 5
  // is refused because it equals the next id to give and ids must lie below it; the profile row
  // turns its second entry from 1 into 4, which the first entry names already. The sample marked
  // as version 1 fails on members that version does not know.
  return {
      {"CutShort", whole.substr(0, whole.size() / 2), "is cut short or not JSON"},
      {"Empty", "", "is cut short or not JSON"},
      {"Foreign", R"({"format": "vellmora-craft-mod", "version": 1, "craft": []})", "is not a mod stack record"},
      {"NotAnObject", "[1, 2]", "is not a mod stack record"},
      {"FutureVersion", Edited([](Json& d) { d["version"] = kStackVersion + 1; }, true),
       "was written by a newer release"},
      {"HandEditedValue", Edited([](Json& d) { d["layers"][0]["fields"][0]["value"] = 10; }, false),
       "was changed by hand or by another program"},
      {"HandEditedTitle", Edited([](Json& d) { d["layers"][1]["title"] = "Mine"; }, false),
       "was changed by hand or by another program"},
      {"NoSeal", Edited([](Json& d) { d.erase("seal"); }, false), "has no seal"},
      {"CraftTheCatalogueLacks", Edited([](Json& d) { d["layers"][0]["fields"][0]["key"] = "NOKEY"; }, true),
       "with the key 'NOKEY', which the catalogue lacks"},
      {"AHeading", Edited([](Json& d) { d["layers"][0]["fields"][0]["position"] = 10; }, true), "is a heading"},
      {"UnknownMember", Edited([](Json& d) { d["layers"][0]["colour"] = "red"; }, true),
       "unknown member 'layers[0].colour'"},
      {"MissingMember", Edited([](Json& d) { d["original"].erase("sha256"); }, true), "'original.sha256' is missing"},
      {"ValuePastItsBytes", Edited([](Json& d) { d["layers"][0]["fields"][0]["value"] = 256; }, true), "out of range"},
      {"FieldTwiceInALayer", Edited([](Json& d) { d["layers"][0]["fields"][1] = d["layers"][0]["fields"][0]; }, true),
       "twice"},
      {"IdTwice", Edited([](Json& d) { d["layers"][1]["id"] = 1; }, true), "the id of an earlier layer"},
      {"IdNotBelowTheNext", Edited([](Json& d) { d["layers"][1]["id"] = 5; }, true), "'layers[1].id' is out of range"},
      {"EnabledNotABoolean", Edited([](Json& d) { d["layers"][0]["enabled"] = 1; }, true), "not true or false"},
      {"ProfileNameWithAPath", Edited([](Json& d) { d["profiles"][0]["name"] = "../x"; }, true), "is no profile name"},
      {"ProfileNamingALayerTwice", Edited([](Json& d) { d["profiles"][0]["layers"][1]["id"] = 4; }, true),
       "names a layer twice"},
      {"OwnEditTwice", Edited([](Json& d) { d["ownEdits"].push_back(d["ownEdits"][0]); }, true), "names a field twice"},
      {"FirstVersionWithAnId", Edited([](Json& d) { d["version"] = 1; }, true), "unknown member"},
      {"BadSha", Edited([](Json& d) { d["layers"][0]["sha256"] = "ABC"; }, true), "64 lower-case hex digits"},
      {"NestedTooDeep", R"({"format": "vellmora-mod-stack", "x": [[[[[[[[1]]]]]]]]})", "nests values deeper"},
  };
}

class StackRecordRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(StackRecordRefused, NamesTheRecordWhatIsWrongAndToMoveItAway) {
  Result<StackRecord> read = ParseStackRecord(GetParam().text, kName, BuildDemoGame().catalogue);
  ASSERT_FALSE(read.ok());
  // The kind, the file and the closing advice are the same for every refusal; only the middle of
  // the reason differs from row to row.
  EXPECT_EQ(read.error().kind, ErrorKind::BadStackRecord);
  EXPECT_EQ(read.error().file, kName);
  EXPECT_NE(read.error().reason.find(GetParam().says), std::string::npos) << read.error().reason;
  EXPECT_NE(read.error().reason.find("Move the record out of the game folder"), std::string::npos)
      << read.error().reason;
}

INSTANTIATE_TEST_SUITE_P(Record, StackRecordRefused, ::testing::ValuesIn(Refusals()), test::CaseName());

}  // namespace
}  // namespace vellmora::mods
