#include "mods/ModFile.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "craft/Catalogue.h"

namespace vellmora::mods {

namespace {

using Json = nlohmann::ordered_json;

// A document member refused: the place in the document and what is wrong
// there; ParseModFile names the file.
[[nodiscard]] Error Refused(const std::string& where, const std::string& what) {
  return Error{ErrorKind::BadModFile, "", where + " " + what};
}

[[nodiscard]] std::string TypeName(const Json& value) { return value.type_name(); }

// Members of the document a mod's own tools may add, kept and shown.
[[nodiscard]] bool IsExtension(std::string_view name) { return name.starts_with("x-"); }

// The members of `object` must be among `known` (or, where `extensions`
// allows, x- members), and `required` must be there.
[[nodiscard]] Status CheckMembers(const Json& object, const std::string& where,
                                  std::initializer_list<std::string_view> required,
                                  std::initializer_list<std::string_view> optional, bool extensions = false) {
  if (!object.is_object()) return Refused(where, "is " + TypeName(object) + ", not an object");
  for (const auto& member : object.items()) {
    const auto is = [&](std::string_view name) { return member.key() == name; };
    if (std::none_of(required.begin(), required.end(), is) && std::none_of(optional.begin(), optional.end(), is) &&
        !(extensions && IsExtension(member.key())))
      return Refused(where, "has an unknown member '" + member.key() + "'");
  }
  for (const std::string_view name : required) {
    if (!object.contains(name)) return Refused(where, "lacks the member '" + std::string(name) + "'");
  }
  return Success();
}

// The parser keeps a whole number past the largest signed 64-bit one as
// unsigned; read as signed it would wrap to a negative number that may fit.
[[nodiscard]] bool PastSigned64(const Json& value) {
  return value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX);
}

[[nodiscard]] Result<int> IntegerIn(const Json& value, const std::string& where, ValueRange range) {
  if (!value.is_number_integer()) return Refused(where, "is " + TypeName(value) + ", not a whole number");
  if (PastSigned64(value) || value.get<long long>() < range.min || value.get<long long>() > range.max) {
    return Refused(where, value.dump() + " is out of range: " + std::to_string(range.min) + " to " +
                              std::to_string(range.max));
  }
  return static_cast<int>(value.get<long long>());
}

[[nodiscard]] Result<std::string> Text(const Json& value, const std::string& where) {
  if (!value.is_string()) return Refused(where, "is " + TypeName(value) + ", not text");
  return value.get<std::string>();
}

// The raw value a field gives, or the one `set` stores for its display value;
// given both, they must agree.
[[nodiscard]] Result<int> RawOf(const FieldInfo& info, const Json& value, const std::string& where) {
  const ValueRange range = StoredRange(info);
  std::optional<int> display;
  if (value.contains("display")) {
    Result<int> given = IntegerIn(value.at("display"), where + " display", {-65536, 65535});
    if (!given) return given.error();
    display = *given;
  }
  if (!value.contains("raw")) {
    const int stored = ToStored(info.scale, *display);
    if (stored < range.min || stored > range.max) {
      return Refused(where + " display", std::to_string(*display) + " does not fit the field's bytes");
    }
    return stored;
  }
  Result<int> raw = IntegerIn(value.at("raw"), where + " raw", range);
  if (!raw) return raw.error();
  const int shown = ToDisplay(info.scale, *raw);
  if (display && *display != shown) {
    return Refused(where, "display " + std::to_string(*display) + " disagrees with raw " +
                              std::to_string(*raw) + ", which shows as " + std::to_string(shown));
  }
  return raw;
}

[[nodiscard]] Result<ModField> ReadField(const FieldInfo& info, const Json& value, const std::string& where) {
  if (Status members = CheckMembers(value, where, {}, {"display", "raw", "before"}); !members)
    return members.error();
  if (!value.contains("raw") && !value.contains("display")) return Refused(where, "gives neither raw nor display");
  Result<int> raw = RawOf(info, value, where);
  if (!raw) return raw.error();
  const ValueRange range = StoredRange(info);
  ModField field{info.field, *raw, std::nullopt};
  if (value.contains("before")) {
    Result<int> before = IntegerIn(value.at("before"), where + " before", range);
    if (!before) return before.error();
    field.before = *before;
  }
  return field;
}

[[nodiscard]] Result<ModCraft> ReadCraft(const Json& value, const std::string& where) {
  if (Status members = CheckMembers(value, where, {"position", "key", "fields"}, {"name", "offset"}); !members)
    return members.error();
  Result<int> position = IntegerIn(value.at("position"), where + " position", {0, kCatalogueEntries - 1});
  if (!position) return position.error();
  ModCraft craft{*position, {}, {}, std::nullopt, {}};
  const std::string here = where + " (position " + std::to_string(craft.position) + ")";
  if (isNonCraft(craft.position)) return Refused(here, "is a heading of the list, not a craft");
  Result<std::string> key = Text(value.at("key"), here + " key");
  if (!key) return key.error();
  craft.key = *key;
  if (craft.key.empty()) return Refused(here + " key", "is empty");
  if (value.contains("name")) {
    Result<std::string> name = Text(value.at("name"), here + " name");
    if (!name) return name.error();
    craft.name = *name;
  }
  if (value.contains("offset")) {
    Result<int> offset = IntegerIn(value.at("offset"), here + " offset", {0, INT32_MAX});
    if (!offset) return offset.error();
    craft.offset = *offset;
  }
  const Json& fields = value.at("fields");
  if (!fields.is_object()) return Refused(here + " fields", "is " + TypeName(fields) + ", not an object");
  for (const auto& member : fields.items()) {
    const std::optional<Field> field = fieldByName(member.key());
    if (!field) return Refused(here, "has an unknown field '" + member.key() + "' (fields: " + FieldNameList() + ")");
    Result<ModField> read = ReadField(fieldInfo(*field), member.value(), here + " " + member.key());
    if (!read) return read.error();
    craft.fields.push_back(*read);
  }
  return craft;
}

// What the document says about the mod, in its order; title, author and
// description must be text.
[[nodiscard]] Result<std::vector<ModNote>> ReadNotes(const Json& document) {
  std::vector<ModNote> notes;
  for (const auto& member : document.items()) {
    const bool told = member.key() == "title" || member.key() == "author" || member.key() == "description";
    if (!told && !IsExtension(member.key())) continue;
    if (told && !member.value().is_string()) return Refused(member.key(), "is " + TypeName(member.value()) + ", not text");
    notes.push_back({member.key(), member.value().dump(-1, ' ', false, Json::error_handler_t::replace)});
  }
  return notes;
}

[[nodiscard]] Result<ModFile> ReadDocument(const Json& document) {
  if (Status members = CheckMembers(document, "the document", {"format", "version", "craft"},
                                    {"tool", "title", "author", "description"}, true);
      !members)
    return members.error();
  Result<std::string> format = Text(document.at("format"), "format");
  if (!format) return format.error();
  if (*format != kModFormat) {
    return Refused("format", "is '" + *format + "', not '" + std::string(kModFormat) + "'");
  }
  const Json& version = document.at("version");
  if (!version.is_number_integer() || (!PastSigned64(version) && version.get<long long>() < 1))
    return Refused("version", "is not a version number");
  if (PastSigned64(version) || version.get<long long>() > kModVersion) {
    return Refused("version", version.dump() + " is newer than this tool reads (" +
                                  std::to_string(kModVersion) + "); a newer vellmora-craft is needed");
  }
  ModFile mod;
  if (document.contains("tool")) {
    Result<std::string> tool = Text(document.at("tool"), "tool");
    if (!tool) return tool.error();
    mod.tool = *tool;
  }
  Result<std::vector<ModNote>> notes = ReadNotes(document);
  if (!notes) return notes.error();
  mod.about = *notes;
  const Json& craft = document.at("craft");
  if (!craft.is_array()) return Refused("craft", "is " + TypeName(craft) + ", not a list");
  std::set<int> positions;
  for (std::size_t i = 0; i < craft.size(); ++i) {
    Result<ModCraft> read = ReadCraft(craft[i], "craft entry " + std::to_string(i + 1));
    if (!read) return read.error();
    const ModCraft& entry = *read;
    if (!positions.insert(entry.position).second)
      return Refused("craft entry " + std::to_string(i + 1), "names position " + std::to_string(entry.position) +
                                                                 " a second time");
    mod.craft.push_back(entry);
  }
  return mod;
}

// A mod file nests five levels deep, and no object of it has more than
// fourteen members. Anything opened deeper, and members past a bound, are
// dropped as they are read and refuse the file, so a small hostile file can
// take neither memory many times its size nor the time that an object of a
// million members takes to build.
constexpr int kDeepestLevel = 8;
constexpr std::size_t kMostMembers = 64;

// A member named twice in one object would silently lose one of its values.
class DuplicateKeyWatch {
 public:
  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    const auto level = static_cast<std::size_t>(depth);
    if ((event == Event::object_start || event == Event::array_start) && depth > kDeepestLevel) {
      tooDeep_ = true;
      return false;
    }
    if (event == Event::object_start) {
      keys_.resize(level + 1);
      keys_[level].clear();
    } else if (event == Event::key && level > 0 && level <= keys_.size()) {
      if (keys_[level - 1].size() >= kMostMembers) {
        tooWide_ = true;
        return false;
      }
      const std::string key = parsed.get<std::string>();
      if (!keys_[level - 1].insert(key).second && !duplicate_) duplicate_ = key;
    }
    return true;
  }
  [[nodiscard]] const std::optional<std::string>& duplicate() const { return duplicate_; }
  [[nodiscard]] bool tooDeep() const { return tooDeep_; }
  [[nodiscard]] bool tooWide() const { return tooWide_; }

 private:
  bool tooDeep_ = false;
  bool tooWide_ = false;
  std::vector<std::set<std::string>> keys_;
  std::optional<std::string> duplicate_;
};

// "line 3, column 7" for the parser's byte count (1 for the first byte), as
// editors number them: columns count characters, not the bytes of UTF-8.
[[nodiscard]] std::string PlaceOf(std::string_view text, std::size_t byte) {
  const std::string_view before = text.substr(0, std::min(text.size(), byte > 0 ? byte - 1 : 0));
  const std::size_t lineStart = before.rfind('\n');
  const std::string_view lastLine = before.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
  const auto line = std::count(before.begin(), before.end(), '\n') + 1;
  const auto column = std::count_if(lastLine.begin(), lastLine.end(), [](char c) {
                        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
                      }) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string FormatModFile(const ModFile& mod) {
  Json craft = Json::array();
  for (const ModCraft& entry : mod.craft) {
    Json item = {{"position", entry.position}, {"name", entry.name}, {"key", entry.key}};
    if (entry.offset) item["offset"] = *entry.offset;
    Json& fields = item["fields"] = Json::object();
    for (const ModField& field : entry.fields) {
      const FieldInfo& info = fieldInfo(field.field);
      Json value = {{"display", ToDisplay(info.scale, field.raw)}, {"raw", field.raw}};
      if (field.before) value["before"] = *field.before;
      fields[std::string(info.name)] = std::move(value);
    }
    craft.push_back(std::move(item));
  }
  Json document = {{"format", kModFormat}, {"version", kModVersion}};
  if (!mod.tool.empty()) document["tool"] = mod.tool;
  for (const ModNote& note : mod.about) document[note.name] = Json::parse(note.json);
  document["craft"] = std::move(craft);
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string NoteText(const ModNote& note) {
  const Json value = Json::parse(note.json);
  return value.is_string() ? value.get<std::string>() : note.json;
}

Result<ModFile> ParseModFile(std::string_view text, const std::string& fileName) {
  DuplicateKeyWatch watch;
  Json document;
  try {
    document = Json::parse(text.begin(), text.end(), std::ref(watch));
  } catch (const Json::parse_error& error) {
    return Error{ErrorKind::BadModFile, fileName, "is not a mod file: not JSON at " + PlaceOf(text, error.byte)};
  } catch (const Json::out_of_range&) {
    // The parser's other refusal: a number past what a double holds (1e999).
    return Error{ErrorKind::BadModFile, fileName, "is not a mod file: it holds a number too large to read"};
  }
  if (watch.tooDeep()) {
    return Error{ErrorKind::BadModFile, fileName,
                 "nests values more than " + std::to_string(kDeepestLevel) + " levels deep; not a mod file"};
  }
  if (watch.tooWide()) {
    return Error{ErrorKind::BadModFile, fileName,
                 "has an object of more than " + std::to_string(kMostMembers) + " members; not a mod file"};
  }
  if (watch.duplicate()) {
    return Error{ErrorKind::BadModFile, fileName, "names '" + *watch.duplicate() + "' twice in one object"};
  }
  Result<ModFile> mod = ReadDocument(document);
  if (!mod) {
    Error refused = mod.error();
    refused.file = fileName;
    return refused;
  }
  return mod;
}

}  // namespace vellmora::mods
