// The mod-file reader in process, from literal documents: what it takes and
// every kind of refusal, each naming the file and the place.
#include "mods/ModFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "mods/ModFiles.h"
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

// An x- member whose object has `count` members.
std::string ManyMembers(int count) {
  std::string text = "\"x-many\": {";
  for (int i = 0; i < count; ++i) text += (i > 0 ? ", \"m" : "\"m") + std::to_string(i) + "\": 0";
  return text + "}";
}

// The notes keep each member's value as the compact JSON of what the file
// holds, in the document's order, whatever an x- member holds.
TEST(ModFileTest, KeepsTheNotesAndExtensionsAsTheirCompactJson) {
  const std::string extension =
      R"({"url": "https://example.org/\u00e9\"q\"", "list": [1, -2, 3.5, 1e3, true, null, [], {}, [{"a": [ ]}]],)"
      R"( "big": 18446744073709551615, "nested": {"z": 1, "a": {"b": "\t"}}})";
  std::string text = kValid;
  text.replace(text.find("\"tool\":"), 0,
               R"("x-first": 7, "title": "T", "x-data": )" + extension + R"(, "x-last": "end", )");
  auto mod = ParseModFile(text, kFile);
  ASSERT_TRUE(mod.ok()) << mod.error().describe();
  std::vector<std::pair<std::string, std::string>> notes;
  for (const ModNote& note : mod->about) notes.emplace_back(note.name, note.json);
  const std::string compact = nlohmann::ordered_json::parse(extension).dump();
  EXPECT_EQ(notes, (std::vector<std::pair<std::string, std::string>>{
                       {"x-first", "7"}, {"title", "\"T\""}, {"x-data", compact}, {"x-last", "\"end\""}}));
  EXPECT_EQ(mod->craft.size(), 1u);
}

// A mod file whose x- member lists `count` empty objects.
std::string WithEmptyObjects(std::size_t count) {
  std::string list;
  list.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) list += i > 0 ? ",{}" : "{}";
  std::string text = kValid;
  text.replace(text.find("\"tool\":"), 0, "\"x-list\": [" + list + "], ");
  return text;
}

// The shortest of a few readings, so a moment the machine is busy elsewhere
// does not count.
std::chrono::nanoseconds FastestRead(const std::string& text) {
  auto fastest = std::chrono::nanoseconds::max();
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const Result<ModFile> mod = ParseModFile(text, kFile);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(mod.ok());
    fastest = std::min(fastest, std::chrono::duration_cast<std::chrono::nanoseconds>(took));
  }
  return fastest;
}

// Reading takes time in proportion to the file: sixteen times the objects
// take about sixteen times as long, never the 256 times a reader quadratic in
// a list's length takes. A ratio, not a time limit, so a slow machine, the
// sanitizers or wine slow both sides alike; the sizes lie far enough apart
// that a loaded machine's noise (seen to double one side) stays below the
// bound.
TEST(ModFileTest, ReadingTakesTimeInProportionToTheFile) {
  const std::string small = WithEmptyObjects(5000);
  const std::string large = WithEmptyObjects(80000);
  const auto smallTook = static_cast<double>(FastestRead(small).count());
  const double ratio = static_cast<double>(FastestRead(large).count()) / smallTook;
  EXPECT_LT(ratio, 64.0) << "sixteen times the objects took " << ratio << " times as long";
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
        Refusal{"NestedTooDeep", "\"tool\":", "\"t\": [[[[[[[[[[1]]]]]]]]]], \"tool\":", "levels deep"},
        Refusal{"MemberTwiceInsideAnExtension",
                "\"tool\":", "\"x-a\": [{\"k\": 1, \"k\": 2}], \"tool\":", "names 'k' twice"},
        Refusal{"ExtensionTwice", "\"tool\":", "\"x-a\": 1, \"x-a\": {}, \"tool\":", "names 'x-a' twice"},
        Refusal{"ExtensionNestedTooDeep", "\"tool\":", "\"x-a\": [[[[[[[[[1]]]]]]]]], \"tool\":", "levels deep"},
        Refusal{"ExtensionOfManyMembers", "\"tool\":", ManyMembers(65) + ", \"tool\":", "more than 64 members"}),
    test::CaseName{});

// The OS's files, with every call that changes a name recorded, and the
// rename that replaces made to fail on demand.
class RecordedNames final : public FileSystem {
 public:
  Result<std::unique_ptr<RandomAccessFile>> open(const std::filesystem::path& path, OpenMode mode) override {
    return os().open(path, mode);
  }
  bool exists(const std::filesystem::path& path) override { return os().exists(path); }
  Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    calls.push_back("renameNoReplace " + to.filename().string());
    return os().renameNoReplace(from, to);
  }
  Status remove(const std::filesystem::path& path) override {
    calls.push_back("remove " + path.filename().string());
    return os().remove(path);
  }
  Result<FileIdentity> identityAt(const std::filesystem::path& path) override { return os().identityAt(path); }
  Result<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override {
    return os().list(folder);
  }
  bool isLink(const std::filesystem::path& path) override { return os().isLink(path); }
  bool isRegularFile(const std::filesystem::path& path) override { return os().isRegularFile(path); }
  Status syncFolder(const std::filesystem::path& folder) override { return os().syncFolder(folder); }
  Status renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) override {
    calls.push_back("renameReplacing " + to.filename().string());
    if (renameFails) return Error{ErrorKind::WriteFailed, to.string(), "Input/output error"};
    return os().renameReplacing(from, to);
  }

  std::vector<std::string> calls;
  bool renameFails = false;

 private:
  static FileSystem& os() { return OsFileSystem(); }
};

// The name holds the old file until the new one, whole, takes it in one
// step; a failed step leaves the old one and nothing beside it.
TEST(ModFileWrite, ReplacingNeverLeavesTheNameEmptyOrAFileBehind) {
  for (const bool renameFails : {false, true}) {
    test::TempDir dir;
    const std::filesystem::path mod = dir.path() / "mod.json";
    test::WriteFileBytes(mod, Bytes{'o', 'l', 'd'});
    RecordedNames files;
    files.renameFails = renameFails;
    const Status replaced = ReplaceModFile(files, mod, "new");
    EXPECT_EQ(replaced.ok(), !renameFails);
    ASSERT_FALSE(files.calls.empty());
    EXPECT_EQ(files.calls.front(), "renameReplacing mod.json") << renameFails;
    EXPECT_EQ(test::ReadText(mod), renameFails ? "old" : "new");
    EXPECT_EQ(test::SnapshotFolder(dir.path()).size(), 1u) << renameFails;
  }
}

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
