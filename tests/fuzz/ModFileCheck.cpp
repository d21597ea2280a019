// The mod-file reader, the one parser of files from strangers, over arbitrary text.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "craft/Catalogue.h"
#include "tests/fuzz/FuzzChecks.h"
#include "mods/ModFile.h"

namespace vellmora::fuzz {

namespace {

// Parses the input bytes as one mod document and returns a finding, or nothing when the checks
// hold. A refusal is accepted once its error has the expected kind, file and a reason. A document
// that is taken goes through CheckTaken and then CheckRoundTrip, which formats it and parses the
// result under the same name. Both return the first mismatch they meet and leave exceptions to
// CheckModFileText.
constexpr const char* kName = "mod.json";

std::string At(const mods::ModCraft& craft) { return "position " + std::to_string(craft.position) + ": "; }

// What a document that was taken must hold: craft, each once, with values
// that fit their fields' bytes.
Finding CheckTaken(const mods::ModFile& mod) {
  std::vector<int> seen;
  for (const mods::ModCraft& craft : mod.craft) {
    if (craft.position < 0 || craft.position >= kCatalogueEntries) return At(craft) + "outside the catalogue";
    // Asked after the range check, so isNonCraft sees only positions inside the catalogue.
    if (isNonCraft(craft.position)) return At(craft) + "a heading of the list was taken as a craft";
    if (std::find(seen.begin(), seen.end(), craft.position) != seen.end()) return At(craft) + "taken twice";
    seen.push_back(craft.position);
    if (craft.key.empty()) return At(craft) + "an empty key was taken";
    std::vector<Field> fields;
    for (const mods::ModField& field : craft.fields) {
      const FieldInfo& info = FieldInfoOf(field.field);
      const int bits = info.width * 8;
      // One signed byte gives -128 to 127 and one unsigned byte 0 to 255; two bytes give -32768 to
      // 32767 or 0 to 65535. The shifts are done in int, so a width of four would overflow them.
      const int min = info.isSigned ? -(1 << (bits - 1)) : 0;
      const int max = info.isSigned ? (1 << (bits - 1)) - 1 : (1 << bits) - 1;
      // `before` is optional and skipped when absent; `raw` is tested for every field.
      for (const std::optional<int> value : {std::optional<int>(field.raw), field.before})
        if (value && (*value < min || *value > max))
          return At(craft) + std::string(info.name) + " " + std::to_string(*value) + " does not fit its bytes";
      if (std::find(fields.begin(), fields.end(), field.field) != fields.end())
        return At(craft) + std::string(info.name) + " taken twice";
      fields.push_back(field.field);
    }
  }
  return std::nullopt;
}

bool SameFields(const mods::ModCraft& a, const mods::ModCraft& b) {
  if (a.fields.size() != b.fields.size()) return false;
  // Compared index by index, so a changed order of fields counts as a difference. The size check
  // above keeps `i` inside both vectors.
  for (std::size_t i = 0; i < a.fields.size(); ++i)
    if (a.fields[i].field != b.fields[i].field || a.fields[i].raw != b.fields[i].raw ||
        a.fields[i].before != b.fields[i].before)
      return false;
  return true;
}

// Written out and read again, a document says the same.
Finding CheckRoundTrip(const mods::ModFile& mod) {
  auto again = mods::ParseModFile(mods::FormatModFile(mod), kName);
  if (!again) return "its own output was refused: " + again.error().describe();
  // Must come before the loop, which indexes the second document by the first one's count.
  if (again->craft.size() != mod.craft.size()) return "the round trip changed the number of craft";
  for (std::size_t i = 0; i < mod.craft.size(); ++i) {
    const mods::ModCraft& a = mod.craft[i];
    const mods::ModCraft& b = again->craft[i];
    if (a.position != b.position || a.key != b.key || a.name != b.name || a.offset != b.offset || !SameFields(a, b))
      return At(a) + "the round trip changed the craft";
  }
  return std::nullopt;
}

}  // namespace

Finding CheckModFileText(ByteView input) {
  // Borrows the input without copying. The length is explicit, so NUL bytes reach the parser and
  // no terminator follows the text.
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  try {
    auto mod = mods::ParseModFile(text, kName);
    if (!mod) {
      if (mod.error().kind != ErrorKind::BadModFile || mod.error().file != kName || mod.error().reason.empty())
        return "a refusal must be BadModFile naming the file and the reason: " + mod.error().describe();
      return std::nullopt;
    }
    if (Finding taken = CheckTaken(*mod)) return taken;
    return CheckRoundTrip(*mod);
  } catch (const std::exception& error) {
    // Covers formatting and the second parse as well, since both run inside the try block.
    return std::string("an exception escaped the reader: ") + error.what();
  }
}

}  // namespace vellmora::fuzz
