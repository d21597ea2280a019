/*
 * Turns a StackRecord into JSON text closed by a SHA-256 seal, and reads such text back only if
 * its shape, its ranges and its seal hold. Writing goes from Body, which gathers the members
 * through the list helpers, to SealOf and then one indented dump. Reading parses the text, lets
 * ReadRecord walk the document and compares the seal last; the accessors throw a Refusal at the
 * first thing wrong, which ParseStackRecord turns into an Error. The writers and the name lists
 * given to OnlyMembers have to change together, since a member missing from those lists is
 * refused.
 */
#include "mods/StackRecord.h"

#include <nlohmann/json.hpp>

#include "os/AnsiText.h"
#include "mods/Sha256.h"

namespace vellmora::mods {

namespace {

using Json = nlohmann::ordered_json;

// What a reader must hold to be told: a reason, the member it is at.
struct Refusal {
  // Worded to follow the record as its subject, as in "names craft 12 with the key ...", because
  // ParseStackRecord puts its "nothing written" advice straight behind it.
  std::string reason;
};

// The field is written by its name from FieldInfoOf, which CraftField turns back with FieldByName.
// Renaming a field would therefore make records already on disk unreadable.
[[nodiscard]] Json FieldsJson(const Layer& layer) {
  Json fields = Json::array();
  for (const LayerField& field : layer.fields) {
    fields.push_back({{"position", field.position},
                      {"key", field.at.key},
                      {"field", FieldInfoOf(field.at.field).name},
                      {"value", field.value},
                      {"beneath", field.beneath}});
  }
  return fields;
}

// Serves the record's layers and a pending step's alike, so ReadLayers can read both. The list
// keeps the order of the vector, and reading gives the same order back.
[[nodiscard]] Json LayersJson(const std::vector<Layer>& layers) {
  Json list = Json::array();
  for (const Layer& layer : layers) {
    list.push_back({{"id", layer.id},
                    {"title", layer.title},
                    {"author", layer.author},
                    {"file", layer.fileName},
                    {"sha256", layer.sha256},
                    {"applied", layer.applied},
                    {"enabled", layer.enabled},
                    {"fields", FieldsJson(layer)}});
  }
  return list;
}

[[nodiscard]] Json OwnEditsJson(const std::vector<OwnEdit>& edits) {
  Json list = Json::array();
  for (const OwnEdit& edit : edits) {
    list.push_back({{"position", edit.position},
                    {"key", edit.at.key},
                    {"field", FieldInfoOf(edit.at.field).name},
                    {"value", edit.value},
                    {"beneath", edit.beneath}});
  }
  return list;
}

// A profile stores ids and switches alone. Titles, files and values stay with the layers, so its
// ids mean something only within the same record.
[[nodiscard]] Json ProfilesJson(const std::vector<Profile>& profiles) {
  Json list = Json::array();
  for (const Profile& profile : profiles) {
    Json layers = Json::array();
    for (const ProfileLayer& layer : profile.layers) layers.push_back({{"id", layer.id}, {"enabled", layer.enabled}});
    list.push_back({{"name", profile.name}, {"layers", std::move(layers)}});
  }
  return list;
}

// Holds everything but the seal, which is made from it. The version written is the current one
// whatever was read, so a version 1 record comes out in the current form, ids included. Without a
// pending step the member is left out altogether, and ReadRecord takes its absence to mean just
// that.
[[nodiscard]] Json Body(const StackRecord& record, const std::string& tool) {
  Json document = {{"format", kStackFormat},
                   {"version", kStackVersion},
                   {"tool", tool},
                   {"original", {{"size", record.originalSize}, {"sha256", record.originalSha256}}},
                   {"nextLayer", record.nextLayerId},
                   {"layers", LayersJson(record.layers)},
                   {"ownEdits", OwnEditsJson(record.ownEdits)},
                   {"profiles", ProfilesJson(record.profiles)}};
  if (record.pending) {
    Json writes = Json::array();
    for (const StepWrite& write : record.pending->writes) {
      writes.push_back({{"position", write.position},
                        {"key", write.at.key},
                        {"field", FieldInfoOf(write.at.field).name},
                        {"from", write.from},
                        {"to", write.to}});
    }
    document["pending"] = {{"step", record.pending->step},
                           {"layers", LayersJson(record.pending->layers)},
                           {"ownEdits", OwnEditsJson(record.pending->ownEdits)},
                           {"writes", std::move(writes)}};
  }
  return document;
}

// Hashes the compact form, so indentation does not count: a re-indented record still matches.
// Member order does count, because ordered_json keeps the order of the file. The strict handler
// throws on bytes that are not UTF-8 instead of hashing a replacement for them.
[[nodiscard]] std::string SealOf(const Json& body) {
  return Sha256Hex(body.dump(-1, ' ', false, Json::error_handler_t::strict));
}

// Reading: each accessor throws a Refusal naming the member.
void OnlyMembers(const Json& object, std::initializer_list<std::string_view> names, const std::string& where) {
  // Called on an object before its members are read. An unknown member is refused rather than
  // skipped, because StackRecord has no place for it and the next write would drop it.
  if (!object.is_object()) throw Refusal{where + " is not an object"};
  for (const auto& [name, value] : object.items()) {
    if (std::find(names.begin(), names.end(), name) == names.end())
      throw Refusal{"unknown member '" + where + "." + name + "'"};
  }
}

// The reference points into the parsed document and lasts no longer than that does.
[[nodiscard]] const Json& Member(const Json& object, const std::string& name, const std::string& where) {
  const auto found = object.find(name);
  if (found == object.end()) throw Refusal{"'" + where + "." + name + "' is missing"};
  return *found;
}

[[nodiscard]] std::string Text(const Json& object, const std::string& name, const std::string& where) {
  const Json& value = Member(object, name, where);
  if (!value.is_string()) throw Refusal{"'" + where + "." + name + "' is not text"};
  return value.get<std::string>();
}

[[nodiscard]] long long Integer(const Json& object, const std::string& name, const std::string& where, long long least,
                                long long most) {
  const Json& value = Member(object, name, where);
  // True for signed and unsigned whole numbers, but not for 3.0, which the parser stores as a
  // floating-point number.
  if (!value.is_number_integer()) throw Refusal{"'" + where + "." + name + "' is not a whole number"};
  // An unsigned value above LLONG_MAX is capped before the conversion, which could otherwise turn
  // it negative. So 9223372036854775808 counts as 9223372036854775807 and fails the range check
  // wherever `most` is smaller.
  const long long number =
      value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(LLONG_MAX)
          ? LLONG_MAX
          : value.get<long long>();
  if (number < least || number > most) throw Refusal{"'" + where + "." + name + "' is out of range"};
  return number;
}

[[nodiscard]] const Json& List(const Json& object, const std::string& name, const std::string& where) {
  const Json& value = Member(object, name, where);
  if (!value.is_array()) throw Refusal{"'" + where + "." + name + "' is not a list"};
  return value;
}

[[nodiscard]] std::string Sha(const Json& object, const std::string& where) {
  std::string sha = Text(object, "sha256", where);
  if (!IsSha256Hex(sha)) throw Refusal{"'" + where + ".sha256' is not 64 lower-case hex digits"};
  return sha;
}

struct FieldRead {
  int position;
  FieldKey at;
};

// The craft a record names must be the catalogue's craft at its position.
[[nodiscard]] FieldRead CraftField(const Json& item, const std::string& where, const CraftCatalogue& catalogue) {
  // The range check comes first, so the position is a valid catalogue entry before isNonCraft and
  // the key lookup use it.
  const auto position = static_cast<int>(Integer(item, "position", where, 0, kCatalogueEntries - 1));
  if (isNonCraft(position))
    throw Refusal{"'" + where + ".position' " + std::to_string(position) + " is a heading, not a craft"};
  const std::string key = Text(item, "key", where);
  // The catalogue's key is in the ANSI code page and JSON text is UTF-8, so the two are compared
  // as UTF-8. A plain byte comparison would refuse keys with accented letters.
  const std::string ours = AnsiToUtf8(catalogue.key(position));
  if (key != ours) {
    throw Refusal{"names craft " + std::to_string(position) + " with the key '" + key +
                  "', which the catalogue lacks (it has '" + ours + "' there)"};
  }
  const std::optional<Field> field = FieldByName(Text(item, "field", where));
  if (!field) throw Refusal{"'" + where + ".field' is no field name"};
  return {position, {key, *field}};
}

// The range depends on the field, so CraftField has to run first and supply it. The same limits
// hold for the values written and for those beneath, "from" and "to" included.
[[nodiscard]] int StoredValue(const Json& item, const std::string& name, const std::string& where, Field field) {
  const ValueRange range = StoredRange(FieldInfoOf(field));
  return static_cast<int>(Integer(item, name, where, range.min, range.max));
}

[[nodiscard]] bool Boolean(const Json& object, const std::string& name, const std::string& where) {
  const Json& value = Member(object, name, where);
  if (!value.is_boolean()) throw Refusal{"'" + where + "." + name + "' is not true or false"};
  return value.get<bool>();
}

// Version 1 knew neither ids nor disabled layers, own edits kept or profiles.
struct Reading {
  long long version;
  const CraftCatalogue& catalogue;
  int nextLayerId = 1;  // ids are below it
};

// A pending step's new layers have ids from `nextLayer` on: it moves on once the step is done.
[[nodiscard]] int LayerId(const Json& item, const std::string& where, const Reading& reading) {
  // With a next id of 5, a layer or profile entry may hold 1 to 4, while a pending layer may
  // already hold 5. With a next id of 1 the range is empty and any id outside a pending step is
  // refused.
  const bool pending = where.starts_with("pending.");
  return static_cast<int>(Integer(item, "id", where, 1, pending ? kMostLayerIds : reading.nextLayerId - 1));
}

[[nodiscard]] std::vector<Layer> ReadLayers(const Json& list, const std::string& where, const Reading& reading) {
  std::vector<Layer> layers;
  const bool first = reading.version == 1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    const Json& item = list[i];
    if (first) {
      OnlyMembers(item, {"title", "author", "file", "sha256", "applied", "fields"}, at);
    } else {
      OnlyMembers(item, {"id", "title", "author", "file", "sha256", "applied", "enabled", "fields"}, at);
    }
    // The braces evaluate left to right, so the first bad member in this order is the one
    // reported.
    Layer layer{Text(item, "title", at), Text(item, "author", at),  Text(item, "file", at),
                Sha(item, at),           Text(item, "applied", at), {}};
    // A version 1 layer leaves here without an id and with Layer's default for `enabled`; GiveIds
    // numbers it once the pending step has been read too.
    if (!first) {
      layer.id = LayerId(item, at, reading);
      layer.enabled = Boolean(item, "enabled", at);
      for (const Layer& earlier : layers) {
        if (earlier.id == layer.id) throw Refusal{"'" + at + ".id' is the id of an earlier layer"};
      }
    }
    const Json& fields = List(item, "fields", at);
    for (std::size_t j = 0; j < fields.size(); ++j) {
      const std::string fieldAt = at + ".fields[" + std::to_string(j) + "]";
      OnlyMembers(fields[j], {"position", "key", "field", "value", "beneath"}, fieldAt);
      const FieldRead read = CraftField(fields[j], fieldAt, reading.catalogue);
      // Twice within one layer would leave two values for one field. The same field in different
      // layers is fine, which is why only this layer's fields are searched.
      for (const LayerField& earlier : layer.fields) {
        if (earlier.at == read.at) throw Refusal{"'" + fieldAt + "' names a field of its layer twice"};
      }
      layer.fields.push_back({read.position, read.at, StoredValue(fields[j], "value", fieldAt, read.at.field),
                              StoredValue(fields[j], "beneath", fieldAt, read.at.field)});
    }
    layers.push_back(std::move(layer));
  }
  return layers;
}

[[nodiscard]] std::vector<OwnEdit> ReadOwnEdits(const Json& list, const std::string& where, const Reading& reading) {
  std::vector<OwnEdit> edits;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    OnlyMembers(list[i], {"position", "key", "field", "value", "beneath"}, at);
    const FieldRead read = CraftField(list[i], at, reading.catalogue);
    for (const OwnEdit& earlier : edits) {
      if (earlier.at == read.at) throw Refusal{"'" + at + "' names a field twice"};
    }
    edits.push_back({read.position, read.at, StoredValue(list[i], "value", at, read.at.field),
                     StoredValue(list[i], "beneath", at, read.at.field)});
  }
  return edits;
}

[[nodiscard]] std::vector<Profile> ReadProfiles(const Json& list, const Reading& reading) {
  std::vector<Profile> profiles;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = "profiles[" + std::to_string(i) + "]";
    OnlyMembers(list[i], {"name", "layers"}, at);
    Profile profile{Text(list[i], "name", at), {}};
    if (ProfileNameProblem(profile.name)) throw Refusal{"'" + at + ".name' is no profile name"};
    // Names are compared byte for byte, so "Race" and "race" are two profiles.
    for (const Profile& earlier : profiles) {
      if (earlier.name == profile.name) throw Refusal{"'" + at + ".name' is the name of an earlier profile"};
    }
    const Json& layers = List(list[i], "layers", at);
    for (std::size_t j = 0; j < layers.size(); ++j) {
      const std::string layerAt = at + ".layers[" + std::to_string(j) + "]";
      OnlyMembers(layers[j], {"id", "enabled"}, layerAt);
      // The id is checked against the record's next id, not against the layers present, so a
      // profile may name a layer that the record no longer lists.
      const ProfileLayer layer{LayerId(layers[j], layerAt, reading), Boolean(layers[j], "enabled", layerAt)};
      for (const ProfileLayer& earlier : profile.layers) {
        if (earlier.id == layer.id) throw Refusal{"'" + layerAt + ".id' names a layer twice"};
      }
      profile.layers.push_back(layer);
    }
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

[[nodiscard]] PendingStep ReadPending(const Json& item, const Reading& reading) {
  if (reading.version == 1) {
    OnlyMembers(item, {"step", "layers", "writes"}, "pending");
  } else {
    OnlyMembers(item, {"step", "layers", "ownEdits", "writes"}, "pending");
  }
  PendingStep pending{
      Text(item, "step", "pending"), ReadLayers(List(item, "layers", "pending"), "pending.layers", reading), {}, {}};
  // Version 1 has no such member, and the list then stays empty.
  if (reading.version > 1)
    pending.ownEdits = ReadOwnEdits(List(item, "ownEdits", "pending"), "pending.ownEdits", reading);
  const Json& writes = List(item, "writes", "pending");
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::string at = "pending.writes[" + std::to_string(i) + "]";
    OnlyMembers(writes[i], {"position", "key", "field", "from", "to"}, at);
    const FieldRead read = CraftField(writes[i], at, reading.catalogue);
    pending.writes.push_back({read.position, read.at, StoredValue(writes[i], "from", at, read.at.field),
                              StoredValue(writes[i], "to", at, read.at.field)});
  }
  return pending;
}

// A version-1 record's layers get ids in their order; a pending step's
// layers keep the id of the layer with their SHA-256, a new one the next
// free one (the record's next id moves on once the step is done).
void GiveIds(StackRecord& record) {
  // From a next id of 1, three layers get 1, 2 and 3, and the next id becomes 4. If the pending
  // step holds the second file and two new ones, they get 2, 4 and 5, while the record's next id
  // stays 4.
  for (Layer& layer : record.layers) layer.id = record.nextLayerId++;
  if (!record.pending) return;
  int next = record.nextLayerId;
  for (Layer& layer : record.pending->layers) {
    const std::optional<std::size_t> same = LayerOfFile(record.layers, layer.sha256);
    layer.id = same ? record.layers[*same].id : next++;
  }
}

[[nodiscard]] StackRecord ReadRecord(const Json& document, const CraftCatalogue& catalogue) {
  // The order of the tests matters: looking up a missing member of a const document with [] is
  // undefined, so `contains` has to come before it.
  if (!document.is_object() || !document.contains("format") || document["format"] != kStackFormat)
    throw Refusal{"is not a mod stack record (its format is not '" + std::string(kStackFormat) + "')"};
  // Judged before the member names, so a record from a newer release is reported as such and not
  // as one with an unknown member.
  const long long version = Integer(document, "version", "", 1, LLONG_MAX);
  if (version > kStackVersion) {
    throw Refusal{"was written by a newer release (record version " + std::to_string(version) + ", this one reads " +
                  std::to_string(kStackVersion) + "): use that release"};
  }
  Reading reading{version, catalogue};
  if (version == 1) {
    OnlyMembers(document, {"format", "version", "tool", "original", "layers", "pending", "seal"}, "");
  } else {
    OnlyMembers(
        document,
        {"format", "version", "tool", "original", "nextLayer", "layers", "ownEdits", "profiles", "pending", "seal"},
        "");
    // Has to be set before any layer, pending step or profile is read, as LayerId takes its upper
    // limit from it.
    reading.nextLayerId = static_cast<int>(Integer(document, "nextLayer", "", 1, kMostLayerIds));
  }
  (void)Text(document, "tool", "");
  const Json& original = Member(document, "original", "");
  OnlyMembers(original, {"size", "sha256"}, "original");
  StackRecord record;
  record.originalSize = static_cast<std::uint64_t>(Integer(original, "size", "original", 0, LLONG_MAX));
  record.originalSha256 = Sha(original, "original");
  record.layers = ReadLayers(List(document, "layers", ""), "layers", reading);
  if (document.contains("pending")) record.pending = ReadPending(document["pending"], reading);
  if (version == 1) {
    // The pending step must be read by now, since its layers are matched to the record's by
    // SHA-256. Own edits and profiles do not exist in version 1 and are not read.
    GiveIds(record);
    return record;
  }
  record.nextLayerId = reading.nextLayerId;
  record.ownEdits = ReadOwnEdits(List(document, "ownEdits", ""), "ownEdits", reading);
  record.profiles = ReadProfiles(List(document, "profiles", ""), reading);
  return record;
}

// Cut off deeper than a record nests, before a hostile file is built whole.
constexpr int kDeepestLevel = 6;

}  // namespace

// Gives the first problem found, worded to follow the name, or nothing if the name will do.
// ReadProfiles applies it too, so tightening a rule here makes records that hold such a name
// unreadable. The length counts bytes, not letters: 40 times "é" is 80.
std::optional<std::string> ProfileNameProblem(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name.size() > kLongestProfileName) return "is longer than " + std::to_string(kLongestProfileName) + " bytes";
  if (name.find_first_of("/\\") != std::string_view::npos) return "holds a path character ('/' or '\\')";
  // Controls, invisible characters and bytes that are no UTF-8 are what escaping changes.
  if (EscapeForeignText(name) != name) return "holds a control or invisible character, or is not UTF-8 text";
  return std::nullopt;
}

std::string FormatStackRecord(const StackRecord& record, const std::string& tool) {
  Json document = Body(record, tool);
  // Sealed before the member is added, as a seal cannot cover itself; ParseStackRecord takes it
  // out again before comparing.
  document["seal"] = SealOf(document);
  // SealedRecordLength relies on this layout: the indent keeps inner braces away from the start of
  // a line, line breaks inside text are escaped, and the closing line break completes the end it
  // searches for.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<std::size_t> SealedRecordLength(std::string_view text, const CraftCatalogue& catalogue) {
  // A record ends where its object does, the only brace at the start of a line.
  constexpr std::string_view kEnd = "\n}\n";
  const std::size_t end = text.find(kEnd);
  if (end == std::string_view::npos) return std::nullopt;
  // With the line break before the brace at offset 897, the record is 900 bytes long.
  const std::size_t length = end + kEnd.size();
  // Text that ends with the record yields nothing, as there is no tail to report. That also ends
  // the recursion: ParseStackRecord calls back here when parsing fails, but the piece passed to it
  // stops at its first end mark.
  if (length >= text.size() || !ParseStackRecord(text.substr(0, length), "", catalogue).ok()) return std::nullopt;
  return length;
}

Result<StackRecord> ParseStackRecord(std::string_view text, const std::string& fileName,
                                     const CraftCatalogue& catalogue) {
  const auto refused = [&](const std::string& why) {
    return Error{ErrorKind::BadStackRecord,
                 fileName,
                 why +
                     "; nothing written. Move the record out of the game folder: the game file and its backup "
                     "stay as they are, and the mods applied are then your own edits",
                 {}};
  };
  // Checked before parsing, so the size of the text handed to the parser is bounded.
  if (text.size() > kLargestRecord) return refused("is larger than any mod stack record");
  bool tooDeep = false;
  Json document;
  try {
    document = Json::parse(text.begin(), text.end(), [&](int depth, Json::parse_event_t event, Json&) {
      const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
      // The outermost object opens at depth 0. The deepest a record goes is a field of a pending
      // layer: pending 1, its layers 2, a layer 3, its fields 4, a field 5. Once the flag is set,
      // each further value is discarded, though the parser still runs to the end.
      if (opens && depth > kDeepestLevel) tooDeep = true;
      return !tooDeep;
    });
  } catch (const Json::exception&) {
    // The parser throws on text after the object, so a sound record with a tail lands here and
    // gets advice of its own. Blank space after the record is no error and never gets this far.
    if (const std::optional<std::size_t> whole = SealedRecordLength(text, catalogue)) {
      return Error{ErrorKind::BadStackRecord,
                   fileName,
                   "is a whole mod stack record followed by " + ByteCount(text.size() - *whole) +
                       " of other text (output sent into it?); nothing written: " + std::string(kCutBack),
                   {}};
    }
    return refused("is cut short or not JSON (a crash or another program may have damaged it)");
  }
  // Has to come before the document is used, as the callback has thrown parts of it away.
  if (tooDeep) return refused("nests values deeper than a mod stack record");
  try {
    // Read before the seal is compared, so a newer version or a bad member is named precisely
    // instead of ending as a seal mismatch.
    StackRecord record = ReadRecord(document, catalogue);
    const auto seal = document.find("seal");
    if (seal == document.end() || !seal->is_string()) return refused("has no seal");
    Json body = document;
    body.erase("seal");
    // Compared with the document as parsed, not with the record read from it. A version 1 record
    // has been given ids by now, and a seal made from it would no longer match.
    if (seal->get<std::string>() != SealOf(body))
      return refused("was changed by hand or by another program (its seal does not match its content)");
    return record;
  } catch (const Refusal& refusal) {
    return refused(refusal.reason);
  } catch (const Json::exception&) {
    return refused("holds text that is not UTF-8");
  }
}

}  // namespace vellmora::mods
