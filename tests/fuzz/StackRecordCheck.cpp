// The stack record reader over arbitrary text: the record is the tool's own,
// but another program, a crash or a hand may have left anything at its name.
#include <exception>
#include <string>

#include "mods/StackRecord.h"
#include "tests/fuzz/FuzzChecks.h"
#include "tools/DemoGame.h"

namespace vellmora::fuzz {

namespace {

constexpr const char* kName = "z_vlm__.exe.mods.json";

// What a record that was taken must hold: each field of a layer once.
Finding CheckTaken(const mods::StackRecord& record) {
  for (std::size_t i = 0; i < record.layers.size(); ++i) {
    const auto& fields = record.layers[i].fields;
    for (std::size_t a = 0; a < fields.size(); ++a)
      for (std::size_t b = a + 1; b < fields.size(); ++b)
        if (fields[a].at == fields[b].at) return "layer " + std::to_string(i + 1) + " took one field twice";
  }
  return std::nullopt;
}

}  // namespace

Finding CheckStackRecordText(ByteView input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
  try {
    auto record = mods::ParseStackRecord(text, kName, catalogue);
    if (!record) {
      if (record.error().kind != ErrorKind::BadStackRecord || record.error().file != kName ||
          record.error().reason.empty())
        return "a refusal must be BadStackRecord naming the file and the reason: " + record.error().describe();
      return std::nullopt;
    }
    if (Finding taken = CheckTaken(*record)) return taken;
    auto again = mods::ParseStackRecord(mods::FormatStackRecord(*record, "fuzz"), kName, catalogue);
    if (!again) return "its own output was refused: " + again.error().describe();
    if (!(*again == *record)) return "the round trip changed the record";
    return std::nullopt;
  } catch (const std::exception& error) {
    return std::string("an exception escaped the reader: ") + error.what();
  }
}

}  // namespace vellmora::fuzz
