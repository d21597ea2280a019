#include "mods/ModFile.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "os/AnsiText.h"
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
    return Refused(
        where, value.dump() + " is out of range: " + std::to_string(range.min) + " to " + std::to_string(range.max));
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
    return Refused(where, "display " + std::to_string(*display) + " disagrees with raw " + std::to_string(*raw) +
                              ", which shows as " + std::to_string(shown));
  }
  return raw;
}

[[nodiscard]] Result<ModField> ReadField(const FieldInfo& info, const Json& value, const std::string& where) {
  if (Status members = CheckMembers(value, where, {}, {"display", "raw", "before"}); !members) return members.error();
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
    const std::optional<Field> field = FieldByName(member.key());
    if (!field) return Refused(here, "has an unknown field '" + member.key() + "' (fields: " + FieldNameList() + ")");
    Result<ModField> read = ReadField(FieldInfoOf(*field), member.value(), here + " " + member.key());
    if (!read) return read.error();
    craft.fields.push_back(*read);
  }
  return craft;
}

// The document as read: its tree, with each x- member of the document held
// as its compact JSON text instead (a null in the tree).
struct ReadDocumentText {
  Json document;
  std::map<std::string, std::string> extensions;
};

// What the document says about the mod, in its order; title, author and
// description must be text.
[[nodiscard]] Result<std::vector<ModNote>> ReadNotes(const ReadDocumentText& read) {
  std::vector<ModNote> notes;
  for (const auto& member : read.document.items()) {
    if (IsExtension(member.key())) {
      notes.push_back({member.key(), read.extensions.at(member.key())});
      continue;
    }
    if (member.key() != "title" && member.key() != "author" && member.key() != "description") continue;
    if (!member.value().is_string()) return Refused(member.key(), "is " + TypeName(member.value()) + ", not text");
    notes.push_back({member.key(), member.value().dump(-1, ' ', false, Json::error_handler_t::replace)});
  }
  return notes;
}

[[nodiscard]] Result<ModFile> ReadDocument(const ReadDocumentText& text) {
  const Json& document = text.document;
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
    return Refused("version", version.dump() + " is newer than this tool reads (" + std::to_string(kModVersion) +
                                  "); a newer vellmora-craft is needed");
  }
  ModFile mod;
  if (document.contains("tool")) {
    Result<std::string> tool = Text(document.at("tool"), "tool");
    if (!tool) return tool.error();
    mod.tool = *tool;
  }
  Result<std::vector<ModNote>> notes = ReadNotes(text);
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
      return Refused("craft entry " + std::to_string(i + 1),
                     "names position " + std::to_string(entry.position) + " a second time");
    mod.craft.push_back(entry);
  }
  return mod;
}

// A mod file nests five levels deep, and no object of it has more members
// than a craft has fields. Anything opened deeper, and members past a bound, are
// dropped as they are read and refuse the file, so a small hostile file can
// take neither memory many times its size nor the time that an object of a
// million members takes to build.
constexpr int kDeepestLevel = 8;
constexpr std::size_t kMostMembers = 64;

// Reads the document in one pass, each step in time bounded by the bounds
// above, so reading takes time in proportion to the file: the tree is built
// only for the members a mod file has, and an x- member's value, which may be
// anything, is written out as text as it is read. Every object, inside x-
// members too, is checked for a member named twice, which would silently lose
// one of its values.
class DocumentReader final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return scalar(nullptr, "null"); }
  bool boolean(bool value) override { return scalar(value, value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return scalar(value, std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(value, std::to_string(value)); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(value, std::nullopt); }
  bool string(string_t& value) override {
    if (!inText()) return scalar(std::move(value), std::nullopt);
    if (placeNext()) AppendQuoted(*text_, value);
    return ended();
  }
  bool binary(binary_t&) override { return true; }  // JSON text holds none
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close('}'); }
  bool end_array() override { return close(']'); }

  bool key(string_t& name) override {
    Frame& frame = frames_.back();
    dropNext_ = !frame.kept;
    if (frame.keys.size() >= kMostMembers) {
      tooWide_ = true;
      dropNext_ = true;
      return true;
    }
    if (std::find(frame.keys.begin(), frame.keys.end(), name) != frame.keys.end()) {
      if (!duplicate_) duplicate_ = name;
      dropNext_ = true;
      return true;
    }
    frame.keys.push_back(name);
    if (dropNext_) return true;
    if (inText()) {
      if (!frame.empty) text_->push_back(',');
      AppendQuoted(*text_, name);
      text_->push_back(':');
    } else if (frames_.size() == 1 && IsExtension(name)) {
      textFrom_ = 1;
      text_ = &read_.extensions[name];
      (*frame.node)[name] = nullptr;
    }
    frame.empty = false;
    key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t byte, const std::string&, const Json::exception& error) override {
    failedAt_ = byte;
    numberTooLarge_ = error.id == 406;
    return false;
  }

  [[nodiscard]] ReadDocumentText& read() { return read_; }
  [[nodiscard]] std::optional<std::size_t> failedAt() const { return failedAt_; }
  [[nodiscard]] bool numberTooLarge() const { return numberTooLarge_; }
  [[nodiscard]] const std::optional<std::string>& duplicate() const { return duplicate_; }
  [[nodiscard]] bool tooDeep() const { return tooDeep_; }
  [[nodiscard]] bool tooWide() const { return tooWide_; }

 private:
  struct Frame {
    bool object;
    bool kept;   // whether its values are kept, in the tree or as text
    Json* node;  // in the tree; null while written as text
    bool empty = true;
    std::vector<std::string> keys = {};
  };

  [[nodiscard]] static std::string Dumped(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  [[nodiscard]] bool inText() const { return text_ != nullptr && frames_.size() >= textFrom_; }

  // Where the next value goes: whether it is kept, and a comma before it in text.
  [[nodiscard]] bool placeNext() {
    if (frames_.empty()) return true;
    Frame& parent = frames_.back();
    if (parent.object) return !std::exchange(dropNext_, false);
    if (!parent.kept) return false;
    if (inText() && !parent.empty) text_->push_back(',');
    parent.empty = false;
    return true;
  }

  // Stores `value` where it goes; the tree node it became, if it is in the tree.
  Json* put(Json value) {
    if (inText()) {
      *text_ += Dumped(value);
      return nullptr;
    }
    if (frames_.empty()) {
      read_.document = std::move(value);
      return &read_.document;
    }
    Json& parent = *frames_.back().node;
    if (frames_.back().object) return &(parent[key_] = std::move(value));
    parent.push_back(std::move(value));
    return &parent.back();
  }

  // A value that holds no other, with its text where that is short to write.
  bool scalar(Json value, const std::optional<std::string>& asText) {
    if (!placeNext()) return ended();
    if (inText() && asText) {
      *text_ += *asText;
    } else {
      put(std::move(value));
    }
    return ended();
  }

  // Text as a JSON string, as the library writes one. The parser let in
  // valid UTF-8 only; should anything else arrive, it is replaced, never thrown.
  static void AppendQuoted(std::string& out, std::string_view text) {
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  bool open(bool object) {
    bool kept = placeNext();
    if (frames_.size() > static_cast<std::size_t>(kDeepestLevel)) {
      tooDeep_ = true;
      kept = false;
    }
    Json* node = nullptr;
    if (kept) {
      if (inText())
        text_->push_back(object ? '{' : '[');
      else
        node = put(object ? Json::object() : Json::array());
    }
    frames_.push_back({object, kept, node});
    return true;
  }

  bool close(char mark) {
    const bool kept = frames_.back().kept;
    frames_.pop_back();
    if (kept && inText()) text_->push_back(mark);
    return ended();
  }

  // After a value: an x- member's value may be complete.
  bool ended() {
    if (text_ != nullptr && frames_.size() == textFrom_) {
      text_ = nullptr;
      textFrom_ = 0;
    }
    return true;
  }

  ReadDocumentText read_;
  std::vector<Frame> frames_;
  std::string key_;
  bool dropNext_ = false;
  std::string* text_ = nullptr;  // the x- member's text being written
  std::size_t textFrom_ = 0;     // the depth of the members written as text
  std::optional<std::size_t> failedAt_;
  bool numberTooLarge_ = false;
  bool tooDeep_ = false;
  bool tooWide_ = false;
  std::optional<std::string> duplicate_;
};

// "line 3, column 7" for the parser's byte count (1 for the first byte), as
// editors number them: columns count characters, not the bytes of UTF-8.
[[nodiscard]] std::string PlaceOf(std::string_view text, std::size_t byte) {
  const std::string_view before = text.substr(0, std::min(text.size(), byte > 0 ? byte - 1 : 0));
  const std::size_t lineStart = before.rfind('\n');
  const std::string_view lastLine = before.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
  const auto line = std::count(before.begin(), before.end(), '\n') + 1;
  const auto column = std::count_if(lastLine.begin(), lastLine.end(),
                                    [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }) +
                      1;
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
      const FieldInfo& info = FieldInfoOf(field.field);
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
  // A name read from the catalogue may hold C1 controls, shown raw on the
  // terminal that export prints to.
  return EscapeInvisibleInJson(document.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

std::string NoteText(const ModNote& note) {
  const Json value = Json::parse(note.json);
  return value.is_string() ? value.get<std::string>() : note.json;
}

void AddTextNote(ModFile& mod, std::string_view name, const std::string& text) {
  if (!text.empty())
    mod.about.push_back({std::string(name), Json(text).dump(-1, ' ', false, Json::error_handler_t::replace)});
}

Result<ModFile> ParseModFile(std::string_view text, const std::string& fileName) {
  DocumentReader reader;
  (void)Json::sax_parse(text.begin(), text.end(), &reader);
  if (reader.numberTooLarge()) {
    // The parser's other refusal: a number past what a double holds (1e999).
    return Error{ErrorKind::BadModFile, fileName, "is not a mod file: it holds a number too large to read"};
  }
  if (reader.failedAt()) {
    return Error{ErrorKind::BadModFile, fileName,
                 "is not a mod file: not JSON at " + PlaceOf(text, *reader.failedAt())};
  }
  if (reader.tooDeep()) {
    return Error{ErrorKind::BadModFile, fileName,
                 "nests values more than " + std::to_string(kDeepestLevel) + " levels deep; not a mod file"};
  }
  if (reader.tooWide()) {
    return Error{ErrorKind::BadModFile, fileName,
                 "has an object of more than " + std::to_string(kMostMembers) + " members; not a mod file"};
  }
  if (reader.duplicate()) {
    return Error{ErrorKind::BadModFile, fileName, "names '" + *reader.duplicate() + "' twice in one object"};
  }
  Result<ModFile> mod = ReadDocument(reader.read());
  if (!mod) {
    Error refused = mod.error();
    refused.file = fileName;
    return refused;
  }
  return mod;
}

}  // namespace vellmora::mods
