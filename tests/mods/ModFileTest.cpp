// The mod-file reader in process, from literal documents: what it takes and
// every kind of refusal, each naming the file and the place.
#include "mods/ModFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace vellmora::mods {
namespace {

constexpr const char* kFile = "friend.json";

// One craft, two fields: a scaled one with its value before, an unscaled one.
const std::string kValid = R"({
  "format": "vellmora-craft-mod", "version": 1, "tool": "vellmora-craft 0.3",
  "craft": [{"position": 12, "name": "Orrin Needle", "key": "VKAJ2", "offset": 1170909,
             "fields": {"SpeedRating": {"display": 120, "raw": 270, "before": 91},
                        "Roll": {"display": 7, "raw": 7}}}]})";

TEST(ModFileTest, TakesAValidDocumentWhole) {
  auto mod = ParseModFile(kValid, kFile);
  ASSERT_TRUE(mod.ok()) << mod.error().describe();
  EXPECT_EQ(mod->tool, "vellmora-craft 0.3");
  ASSERT_EQ(mod->craft.size(), 1u);
  const ModCraft& craft = mod->craft[0];
  EXPECT_EQ(craft.position, 12);
  EXPECT_EQ(craft.name, "Orrin Needle");
  EXPECT_EQ(craft.key, "VKAJ2");
  EXPECT_EQ(craft.offset, RecordOffset{1170909});
  ASSERT_EQ(craft.fields.size(), 2u);
  EXPECT_EQ(craft.fields[0].field, Field::SpeedRating);
  EXPECT_EQ(craft.fields[0].raw, 270);
  EXPECT_EQ(craft.fields[0].before, 91);
  EXPECT_EQ(craft.fields[1].field, Field::Roll);
  EXPECT_EQ(craft.fields[1].before, std::nullopt);
}

struct Refusal {
  const char* what;
  std::string from;  // replaced in the valid document...
  std::string to;    // ...by this
  std::string says;  // part of the reason
};

class ModFileRefusal : public ::testing::TestWithParam<Refusal> {};
using test::PrintTo;

TEST_P(ModFileRefusal, IsBadModFileNamingTheFileAndThePlace) {
  const Refusal& row = GetParam();
  std::string text = kValid;
  const auto at = text.find(row.from);
  ASSERT_NE(at, std::string::npos) << row.from;
  text.replace(at, row.from.size(), row.to);
  auto mod = ParseModFile(text, kFile);
  ASSERT_FALSE(mod.ok());
  EXPECT_EQ(mod.error().kind, ErrorKind::BadModFile);
  EXPECT_EQ(mod.error().file, kFile);
  EXPECT_NE(mod.error().reason.find(row.says), std::string::npos) << mod.error().reason;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ModFileRefusal,
    ::testing::Values(
        Refusal{"NotJson", "\"craft\": [", "\"craft\": [,", "not JSON"},
        Refusal{"NumberPastADouble", "\"offset\": 1170909", "\"offset\": 1e999", "number too large"},
        Refusal{"OtherFormat", "vellmora-craft-mod", "some-other-mod", "is 'some-other-mod'"},
        Refusal{"NewerVersion", "\"version\": 1", "\"version\": 2", "newer than this tool reads"},
        Refusal{"UnknownMember", "\"tool\":", "\"colour\": 1, \"tool\":", "unknown member 'colour'"},
        Refusal{"MemberTwice", "\"tool\":", "\"version\": 1, \"tool\":", "names 'version' twice"},
        Refusal{"UnknownField", "\"Roll\":", "\"Yaw\":", "unknown field 'Yaw'"},
        Refusal{"RawPastItsBytes", "\"display\": 7, \"raw\": 7", "\"display\": 256, \"raw\": 256", "out of range"},
        Refusal{"DisplayDisagrees", "\"display\": 120", "\"display\": 121", "disagrees with raw 270"},
        Refusal{"BeforePastItsBytes", "\"before\": 91", "\"before\": 40000", "before 40000 is out of range"},
        Refusal{"HeadingPosition", "\"position\": 12", "\"position\": 10", "heading of the list"},
        Refusal{"PositionOutsideTheCatalogue", "\"position\": 12", "\"position\": 71", "out of range"},
        Refusal{"EmptyKey", "\"key\": \"VKAJ2\"", "\"key\": \"\"", "key is empty"},
        Refusal{"CraftTwice", "}}]}", "}}, {\"position\": 12, \"key\": \"K\", \"fields\": {}}]}", "a second time"},
        Refusal{"FieldNotAnObject", "\"Roll\": {\"display\": 7, \"raw\": 7}", "\"Roll\": 7", "Roll is number"},
        Refusal{"NestedTooDeep", "\"tool\":", "\"t\": [[[[[[[[[[1]]]]]]]]]], \"tool\":", "levels deep"}),
    test::CaseName{});

// The published schema names every field of the table, in its order, each
// with the range its bytes hold: a field added, renamed or widened in the table
// but not in the schema fails here.
TEST(ModFileSchema, NamesEveryFieldWithTheRangeOfItsBytes) {
  using Json = nlohmann::ordered_json;
  const Json schema = Json::parse(test::ReadText(VELLMORA_MOD_SCHEMA));
  const Json& defs = schema.at("$defs");
  const auto definition = [&](const Json& reference) -> const Json& {
    const std::string path = reference.at("$ref").get<std::string>();
    return defs.at(path.substr(path.rfind('/') + 1));
  };
  const Json& fields = defs.at("craft").at("properties").at("fields").at("properties");
  std::vector<std::string> named;
  for (const auto& member : fields.items()) named.push_back(member.key());
  std::vector<std::string> inTable;
  for (const FieldInfo& info : kFields) inTable.emplace_back(info.name);
  EXPECT_EQ(named, inTable);
  for (const FieldInfo& info : kFields) {
    if (!fields.contains(info.name)) continue;
    const Json& field = definition(fields.at(info.name));
    for (const char* member : {"raw", "before"}) {
      const Json& range = definition(field.at("properties").at(member));
      EXPECT_EQ(range.at("minimum").get<long long>(), StoredRange(info).min) << info.name << " " << member;
      EXPECT_EQ(range.at("maximum").get<long long>(), StoredRange(info).max) << info.name << " " << member;
    }
  }
}

// The guide's list of field names (docs/mod-files.md) is the table's, in its
// order: a field added or renamed in the table but not there fails here.
TEST(ModFileGuide, ListsEveryFieldOfTheTableInItsOrder) {
  const std::string guide = test::ReadText(VELLMORA_MOD_GUIDE);
  constexpr std::string_view kListStart = "Field names are those of `vellmora-craft set --help`:";
  const std::size_t start = guide.find(kListStart);
  ASSERT_NE(start, std::string::npos) << "the guide no longer says: " << kListStart;
  const std::size_t end = guide.find(". Each field:", start);
  ASSERT_NE(end, std::string::npos);
  std::vector<std::string> named;
  const std::string list = guide.substr(start + kListStart.size(), end - start - kListStart.size());
  for (std::size_t open = list.find('`'); open != std::string::npos; open = list.find('`', open)) {
    const std::size_t close = list.find('`', open + 1);
    ASSERT_NE(close, std::string::npos) << list;
    named.push_back(list.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  std::vector<std::string> inTable;
  for (const FieldInfo& info : kFields) inTable.emplace_back(info.name);
  EXPECT_EQ(named, inTable) << "docs/mod-files.md lists the fields differently from kFields";
}

}  // namespace
}  // namespace vellmora::mods
