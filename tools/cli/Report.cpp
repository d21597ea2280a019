/*
 * Formats craft, lists and changes as aligned text or as JSON documents. Each printer builds its
 * whole document before a single function dumps and escapes it, while the text branches write
 * straight to the stream. Text is decoded and escaped before its width is measured, since both
 * steps can change its length. Changes take the same JSON shape in a diff and in an apply or
 * revert report, because one helper builds them for both.
 */
#include "tools/cli/Report.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "os/AnsiText.h"

namespace vellmora::cli {

namespace {

using Json = nlohmann::ordered_json;

// The start of every document: which format it is, and which version of it.
[[nodiscard]] Json Document(std::string_view format) { return {{"format", format}, {"version", kJsonOutputVersion}}; }

void PrintJson(const Json& document, std::ostream& out) {
  // Decoded names are valid UTF-8; replacing keeps a stray byte from aborting
  // the output. Escaped, what a terminal would obey or hide cannot reach one.
  out << EscapeInvisibleInJson(document.dump(2, ' ', false, Json::error_handler_t::replace)) << '\n';
}

// Pads by bytes, which suits the plain digits and headings passed here: "42" at width 8 gets six
// spaces in front. Longer text stays whole.
[[nodiscard]] std::string RightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A catalogue name or key in text output: decoded, and safe for a terminal.
[[nodiscard]] std::string Text(const std::string& ansi) { return EscapeControls(AnsiToUtf8(ansi)); }

// Braced pairs that start with a string become a JSON object, and the ordered type keeps them as
// written: position, name, key, then whatever the caller adds.
[[nodiscard]] Json Identity(int position, const CatalogueEntry& entry) {
  return {{"position", position}, {"name", AnsiToUtf8(entry.name)}, {"key", AnsiToUtf8(entry.key)}};
}

[[nodiscard]] Json Value(const HeldCraft& held, Field field) {
  return {{"display", held.display.get(field)}, {"raw", held.raw.get(field)}};
}

[[nodiscard]] std::string Heading(const ShownCraft& craft) {
  return "Craft " + std::to_string(craft.position) + ": " + Text(craft.entry.name) + "\nKey: " + Text(craft.entry.key) +
         "  Offset: " + std::to_string(craft.offset) + "\n";
}

// The non-craft flag wins here; if such an entry has an offset as well, PrintList still gives it
// as a separate member.
[[nodiscard]] std::string_view StateName(const ListedEntry& entry) {
  if (entry.nonCraft) return "non-craft";
  return entry.offset ? "found" : "not-found";
}

// Here the offset is tested first, so an entry that has one shows it even when flagged non-craft.
[[nodiscard]] std::string StateText(const ListedEntry& entry) {
  if (entry.offset) return "found at " + std::to_string(*entry.offset);
  return entry.nonCraft ? "non-craft" : "not found";
}

// A display value of 12 held as raw 3 reads "12 (raw 3)".
[[nodiscard]] std::string ValueText(const HeldCraft& held, Field field) {
  return std::to_string(held.display.get(field)) + " (raw " + std::to_string(held.raw.get(field)) + ")";
}

[[nodiscard]] Json ChangesJson(std::span<const CraftChange> changes) {
  Json list = Json::array();
  for (const CraftChange& change : changes) {
    Json item = Identity(change.before.position, change.before.entry);
    item["offset"] = change.before.offset;
    // Set to an object at once, so a craft without changes gives {} and not null. The reference
    // points into `item`, whose members sit in a vector: add no member to `item` while `fields` is
    // in use, or it may dangle.
    Json& fields = item["fields"] = Json::object();
    for (const Field field : change.fields) {
      fields[std::string(FieldInfoOf(field).name)] = {{"before", Value(change.before.held, field)},
                                                      {"after", Value(change.after, field)}};
    }
    list.push_back(std::move(item));
  }
  return list;
}

constexpr std::size_t kFieldColumn = 20;
constexpr std::size_t kNumberColumn = 8;

}  // namespace

std::size_t Characters(std::string_view utf8) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, leaving one count per
  // character: "é" is C3 A9, where C3 counts and A9 does not, giving 1.
  return static_cast<std::size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U; }));
}

// Text already at or over `width` comes back uncut, so a long name pushes its row to the right and
// loses nothing.
std::string Padded(std::string text, std::size_t width) {
  const std::size_t characters = Characters(text);
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

void PrintList(std::span<const ListedEntry> entries, bool asJson, std::ostream& out) {
  if (asJson) {
    Json list = Json::array();
    for (const ListedEntry& entry : entries) {
      Json item = Identity(entry.position, entry.entry);
      item["state"] = StateName(entry);
      // The member is absent when there is no offset, so scripts must test for it.
      if (entry.offset) item["offset"] = *entry.offset;
      list.push_back(std::move(item));
    }
    Json document = Document("vellmora-craft-list");
    document["entries"] = std::move(list);
    PrintJson(document, out);
    return;
  }
  std::size_t nameColumn = 0;
  // A first pass finds the widest name as it will be printed, so the key column starts at the same
  // place in each row.
  for (const ListedEntry& entry : entries) nameColumn = std::max(nameColumn, Characters(Text(entry.entry.name)));
  for (const ListedEntry& entry : entries) {
    out << RightAligned(std::to_string(entry.position), 2) << "  " << Padded(Text(entry.entry.name), nameColumn) << "  "
        << Padded(Text(entry.entry.key), kKeyWidth) << "  " << StateText(entry) << '\n';
  }
}

void PrintCraft(const ShownCraft& craft, bool asJson, std::ostream& out) {
  if (asJson) {
    Json shown = Identity(craft.position, craft.entry);
    shown["offset"] = craft.offset;
    Json& fields = shown["fields"] = Json::object();
    for (const FieldInfo& info : kFields) fields[std::string(info.name)] = Value(craft.held, info.field);
    // Added after the last use of `fields`, because a new member in `shown` may move the storage
    // that reference points to.
    shown["totalMissiles"] = craft.held.display.totalMissiles();
    Json document = Document("vellmora-craft-show");
    document["craft"] = std::move(shown);
    PrintJson(document, out);
    return;
  }
  out << Heading(craft) << Padded("Field", kFieldColumn) << RightAligned("Display", kNumberColumn)
      << RightAligned("Raw", kNumberColumn) << '\n';
  for (const FieldInfo& info : kFields) {
    out << Padded(std::string(info.name), kFieldColumn)
        << RightAligned(std::to_string(craft.held.display.get(info.field)), kNumberColumn)
        << RightAligned(std::to_string(craft.held.raw.get(info.field)), kNumberColumn) << '\n';
  }
  out << "Total missiles: " << craft.held.display.totalMissiles() << '\n';
}

void PrintDiff(std::span<const CraftChange> changes, bool asJson, std::ostream& out) {
  if (asJson) {
    Json document = Document("vellmora-craft-diff");
    document["craft"] = ChangesJson(changes);
    PrintJson(document, out);
    return;
  }
  // An empty diff still prints a sentence, so a person can tell it from a command that printed
  // nothing; the JSON has an empty array instead.
  if (changes.empty()) out << "No craft field differs from the backup.\n";
  for (const CraftChange& change : changes) {
    out << Heading(change.before);
    for (const Field field : change.fields) {
      out << "  " << Padded(std::string(FieldInfoOf(field).name), kFieldColumn) << ValueText(change.before.held, field)
          << " -> " << ValueText(change.after, field) << '\n';
    }
  }
}

void PrintOutcomeJson(const OutcomeReport& report, std::ostream& out) {
  Json document = Document(report.format);
  document["dryRun"] = report.dryRun;
  // Revert has no mod file, so these members are left out rather than given as false or empty.
  if (report.fromModFile) {
    document["reverse"] = report.reverse;
    Json& about = document["mod"] = Json::object();
    // Each note must hold valid JSON text, as parse throws otherwise. Parsing keeps a number or
    // list as such instead of quoting it; of two notes with one name, the later value stands.
    for (const ModNote& note : report.about) about[note.name] = Json::parse(note.json);
  }
  document["craft"] = ChangesJson(report.changes);
  PrintJson(document, out);
}

void PrintNotes(std::span<const ModNote> about, std::ostream& out) {
  for (const ModNote& note : about)
    out << EscapeForeignText(note.name) << ": " << EscapeForeignText(NoteText(note)) << '\n';
}

}  // namespace vellmora::cli
