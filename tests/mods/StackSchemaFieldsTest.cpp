// The stack record's schema (docs/mod-stack.schema.json) names the fields as
// the table does: a field added to the table but not there would make every
// record that holds it fail the published schema.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "craft/Attributes.h"
#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

TEST(StackSchema, NamesEveryFieldOfTheTableAndHoldsTheirBytes) {
  const nlohmann::json schema = nlohmann::json::parse(test::ReadText(VELLMORA_STACK_SCHEMA));
  const nlohmann::json& defs = schema.at("$defs");
  std::vector<std::string> named;
  for (const nlohmann::json& name : defs.at("field").at("enum")) named.push_back(name.get<std::string>());
  std::vector<std::string> inTable;
  for (const FieldInfo& info : kFields) inTable.emplace_back(info.name);
  EXPECT_EQ(named, inTable) << "docs/mod-stack.schema.json's field names differ from kFields";

  long long lowest = 0;
  long long highest = 0;
  for (const FieldInfo& info : kFields) {
    lowest = std::min(lowest, StoredRange(info).min);
    highest = std::max(highest, StoredRange(info).max);
  }
  // One range for every field's stored values, signed or not, so it only
  // has to hold each field's.
  const nlohmann::json& stored = defs.at("stored");
  EXPECT_LE(stored.at("minimum").get<long long>(), lowest) << "docs/mod-stack.schema.json's stored values";
  EXPECT_GE(stored.at("maximum").get<long long>(), highest) << "docs/mod-stack.schema.json's stored values";
}

}  // namespace
}  // namespace vellmora
