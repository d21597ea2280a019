/*
 * Turns the results of the stack commands into text for people or JSON for programs. The JSON
 * printers build their lists from small shared helpers such as FieldJson and hand the body to
 * PrintJson, which adds the format name and version. The text printers build on FieldLabel and
 * ValueText, so a field and its value look the same in lists, notes and conflicts. Nothing here
 * changes the game or the record: the functions read plans and views made elsewhere and write to
 * the stream they are given.
 */
#include "tools/cli/StackReport.h"

#include <nlohmann/json.hpp>

#include "os/AnsiText.h"
#include "craft/CraftPlacement.h"
#include "mods/Counts.h"
#include "mods/CraftChanges.h"
#include "tools/cli/Report.h"

namespace vellmora::cli {

namespace {

using Json = nlohmann::ordered_json;
using mods::Layer;

// The format and version come first because ordered_json keeps the order of insertion and update
// appends the new keys. A body key called "format" or "version" would overwrite them, so bodies
// must not use these names.
void PrintJson(std::string_view format, Json body, std::ostream& out) {
  Json document = {{"format", format}, {"version", kJsonOutputVersion}};
  document.update(body);
  // The replace handler puts a replacement character in place of invalid UTF-8. Without it dump
  // would throw on such a string, for example on a file name with odd bytes.
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// The common head of a field entry; callers add their own keys after it. A negative position has
// no craft in the catalogue to look up, so the name is left empty while the key still says which
// craft is meant.
[[nodiscard]] Json FieldJson(const CraftCatalogue& catalogue, int position, const mods::FieldKey& at) {
  return {{"position", position},
          {"name", position >= 0 ? AnsiToUtf8(catalogue.name(position)) : std::string()},
          {"key", at.key},
          {"field", FieldInfoOf(at.field).name}};
}

[[nodiscard]] Json WritesJson(const CraftCatalogue& catalogue, std::span<const mods::StepWrite> writes) {
  Json list = Json::array();
  for (const mods::StepWrite& write : writes) {
    Json item = FieldJson(catalogue, write.position, write.at);
    // JSON carries the raw numbers and leaves out the display scale, unlike the text output that
    // goes through ValueText.
    item["from"] = write.from;
    item["to"] = write.to;
    list.push_back(std::move(item));
  }
  return list;
}

[[nodiscard]] Json ConflictsJson(const CraftCatalogue& catalogue, std::span<const mods::Conflict> found) {
  Json conflicts = Json::array();
  for (const mods::Conflict& conflict : found) {
    Json item = FieldJson(catalogue, conflict.position, conflict.at);
    item["file"] = conflict.file;
    item["value"] = conflict.fileValue;
    // A conflict without a recorded earlier value gets a JSON null, so the key is present in every
    // entry and null is not mistaken for the number 0.
    item["before"] = conflict.before ? Json(*conflict.before) : Json();
    item["source"] = conflict.source;
    item["sourceValue"] = conflict.sourceValue;
    conflicts.push_back(std::move(item));
  }
  return conflicts;
}

// Gives each field with the setter and value that won before the step and those that win after it;
// shared by the arrange and profile documents.
[[nodiscard]] Json WinnerChangesJson(const CraftCatalogue& catalogue, std::span<const mods::WinnerChange> found) {
  Json changes = Json::array();
  for (const mods::WinnerChange& change : found) {
    Json item = FieldJson(catalogue, change.position, change.at);
    item["before"] = {{"by", change.before.by}, {"value", change.before.value}};
    item["after"] = {{"by", change.after.by}, {"value", change.after.value}};
    changes.push_back(std::move(item));
  }
  return changes;
}

// How many of the layer's fields the game holds its value at.
[[nodiscard]] std::size_t ShownFields(std::span<const Layer> layers, std::size_t index, const mods::Ground& ground) {
  // The rest after the covered fields are taken off: a layer with 10 fields of which 3 are covered
  // shows 7.
  return layers[index].fields.size() - mods::CoveredFields(layers, index, ground).size();
}

// Counts distinct craft keys, as a layer holds one entry for each field: fields on craft A, A and
// B count as 2. The search is linear in the keys found so far.
[[nodiscard]] std::size_t CraftCount(const Layer& layer) {
  std::vector<std::string> keys;
  for (const mods::LayerField& field : layer.fields) {
    if (std::find(keys.begin(), keys.end(), field.at.key) == keys.end()) keys.push_back(field.at.key);
  }
  return keys.size();
}

[[nodiscard]] Json LayerJson(const CraftCatalogue& catalogue, std::span<const Layer> layers, std::size_t index,
                             const mods::Ground& ground) {
  const Layer& layer = layers[index];
  Json covered = Json::array();
  for (const mods::Cover& cover : mods::CoveredFields(layers, index, ground)) {
    // A cover refers to its field by index, so it has to be read against the same layer that
    // CoveredFields was asked about.
    const mods::LayerField& field = layer.fields[cover.fieldIndex];
    Json item = FieldJson(catalogue, field.position, field.at);
    item["by"] = mods::CoverName(layers, cover);
    covered.push_back(std::move(item));
  }
  Json fields = Json::array();
  for (const mods::LayerField& field : layer.fields) {
    Json item = FieldJson(catalogue, field.position, field.at);
    item["value"] = field.value;
    item["beneath"] = field.beneath;
    fields.push_back(std::move(item));
  }
  // Layer numbers start at 1, as in the text output. The id is a separate value that does not
  // depend on the place in the stack; profiles use it to refer to layers.
  return {{"layer", index + 1},
          {"id", layer.id},
          {"enabled", layer.enabled},
          {"title", layer.title},
          {"author", layer.author},
          {"file", layer.fileName},
          {"sha256", layer.sha256},
          {"applied", layer.applied},
          {"craftCount", CraftCount(layer)},
          {"fieldCount", layer.fields.size()},
          {"fields", std::move(fields)},
          {"covered", std::move(covered)}};
}

// There is no default case, so a compiler can warn when a new state is added without a name.
// NotInLayer leaves the switch and shares the final return.
[[nodiscard]] std::string_view StateName(mods::FieldState state) {
  switch (state) {
    case mods::FieldState::Holds: return "holds";
    case mods::FieldState::Covered: return "covered";
    case mods::FieldState::OwnEdit: return "ownEdit";
    case mods::FieldState::Disabled: return "disabled";
    case mods::FieldState::NotInLayer: break;
  }
  return "notInLayer";
}

}  // namespace

std::string FieldLabel(const CraftCatalogue& catalogue, int position, Field field) {
  // The craft label is escaped because it may hold control characters that would otherwise reach
  // the terminal; the field name comes from the program's own table.
  return EscapeControls(CraftLabel(catalogue, position)) + " " + std::string(FieldInfoOf(field).name);
}

// Shows the value on the scale of its field and adds the raw number when the two differ. If raw 15
// is displayed as 150, the text is "150 (raw 15)"; if both are 40, it is just "40".
std::string ValueText(Field field, int raw) {
  const FieldInfo& info = FieldInfoOf(field);
  const int display = ToDisplay(info.scale, raw);
  return display == raw ? std::to_string(raw) : std::to_string(display) + " (raw " + std::to_string(raw) + ")";
}

// One sentence for one conflict: what the field holds and from where, what the file wants to set,
// and, if known, the value the file was made against. ConflictError and the apply report both use
// it.
std::string ConflictText(const CraftCatalogue& catalogue, const mods::Conflict& conflict) {
  std::string text = FieldLabel(catalogue, conflict.position, conflict.at.field) + " is " +
                     ValueText(conflict.at.field, conflict.sourceValue) + " (" + conflict.source + "); " +
                     EscapeControls(conflict.file) + " sets " + ValueText(conflict.at.field, conflict.fileValue);
  if (conflict.before) text += ", made against " + ValueText(conflict.at.field, *conflict.before);
  return text;
}

// The JSON form returns early with complete data. The text form goes through the layers from the
// bottom of the list up, names the covered fields of each, and ends with the own edits.
void PrintMods(const CraftCatalogue& catalogue, const ModsReport& report, bool asJson, std::ostream& out) {
  if (asJson) {
    Json layers = Json::array();
    // The whole list is passed along with the index, because what covers a layer can be told only
    // by looking at the others.
    for (std::size_t i = 0; i < report.layers.size(); ++i)
      layers.push_back(LayerJson(catalogue, report.layers, i, report.ground));
    Json edits = Json::array();
    for (const mods::OwnEdit& edit : report.ownEdits) {
      Json item = FieldJson(catalogue, edit.position, edit.at);
      item["value"] = edit.value;
      item["beneath"] = edit.beneath;
      edits.push_back(std::move(item));
    }
    PrintJson("vellmora-craft-mods",
              {{"record", report.hasRecord}, {"layers", std::move(layers)}, {"ownEdits", std::move(edits)}}, out);
    return;
  }
  if (report.layers.empty()) out << "No mods applied as layers.\n";
  for (std::size_t i = 0; i < report.layers.size(); ++i) {
    const Layer& layer = report.layers[i];
    out << i + 1 << ". " << EscapeControls(mods::LayerName(layer));
    if (!layer.author.empty()) out << " by " << EscapeControls(layer.author);
    if (!layer.enabled) out << " (disabled: its fields show what lies beneath it)";
    out << "\n   ";
    // A layer without a title is named by its file already.
    if (!layer.title.empty()) out << EscapeControls(layer.fileName) << ", ";
    out << "SHA-256 " << layer.sha256 << ", applied " << layer.applied << "\n   " << CraftCount(layer) << " craft, "
        << mods::Counted(layer.fields.size(), "field", "fields");
    const std::size_t shown = ShownFields(report.layers, i, report.ground);
    // The count is given when some fields are covered, as in "7 of 10". It is left out for a
    // disabled layer, whose heading has already said that its fields are not in effect.
    if (layer.enabled && shown < layer.fields.size())
      out << " (" << shown << " of " << layer.fields.size() << " on the game)";
    out << '\n';
    for (const mods::Cover& cover : mods::CoveredFields(report.layers, i, report.ground)) {
      const mods::LayerField& field = layer.fields[cover.fieldIndex];
      out << "   covered: " << FieldLabel(catalogue, field.position, field.at.field) << " by "
          << EscapeControls(mods::CoverName(report.layers, cover)) << '\n';
    }
  }
  if (report.ownEdits.empty()) {
    out << "No own edits.\n";
    return;
  }
  out << "Own edits:\n";
  for (const mods::OwnEdit& edit : report.ownEdits) {
    // The value the layers give stands before the arrow and the user's own value after it.
    out << "   " << FieldLabel(catalogue, edit.position, edit.at.field) << " " << ValueText(edit.at.field, edit.beneath)
        << " -> " << ValueText(edit.at.field, edit.value) << '\n';
  }
}

// Reads the last setter of an overlap as the winner, so the setters must come in rising order of
// precedence and the list must not be empty, as back() on an empty list is undefined.
void PrintOverlaps(const CraftCatalogue& catalogue, std::span<const mods::Overlap> overlaps, bool asJson,
                   std::ostream& out) {
  if (asJson) {
    Json list = Json::array();
    // All overlaps are listed, harmless ones included; a reader of the document has to test the
    // "conflict" key of an entry to tell them apart.
    for (const mods::Overlap& overlap : overlaps) {
      Json item = FieldJson(catalogue, overlap.position, overlap.at);
      Json setters = Json::array();
      for (const mods::Setter& setter : overlap.setters)
        setters.push_back({{"by", setter.name}, {"value", setter.value}});
      item["setters"] = std::move(setters);
      item["winner"] = overlap.setters.back().name;
      item["conflict"] = overlap.conflict;
      list.push_back(std::move(item));
    }
    PrintJson("vellmora-craft-conflicts", {{"conflicts", std::move(list)}}, out);
    return;
  }
  for (const mods::Overlap& overlap : overlaps) {
    out << FieldLabel(catalogue, overlap.position, overlap.at.field) << ":";
    for (const mods::Setter& setter : overlap.setters)
      out << " " << EscapeControls(setter.name) << " " << ValueText(overlap.at.field, setter.value) << ";";
    out << " " << EscapeControls(overlap.setters.back().name) << " wins"
        << (overlap.conflict ? " (a conflict: apply refuses it without --force)" : " (an overlap)") << '\n';
  }
  // count_if returns a signed number, so it is cast to the unsigned type used for the other
  // counts.
  const auto conflicts = static_cast<std::size_t>(
      std::count_if(overlaps.begin(), overlaps.end(), [](const mods::Overlap& one) { return one.conflict; }));
  out << mods::Counted(overlaps.size(), "field is", "fields are") << " set more than once; "
      << mods::Counted(conflicts, "conflict", "conflicts") << ".\n";
}

// The document for an apply of several files, or of one already in the stack. It lists new layers,
// files found in the stack with the state of their fields, conflicts and writes.
void PrintStackApplyJson(const CraftCatalogue& catalogue, const StackApplyReport& report, std::ostream& out) {
  Json layers = Json::array();
  for (std::size_t i = 0; i < report.added.size(); ++i) {
    const Layer& layer = report.added[i];
    // firstNumber is the number of the first new layer, already counted from 1: with firstNumber
    // 3, two added layers become 3 and 4.
    layers.push_back({{"layer", report.firstNumber + i},
                      {"title", layer.title},
                      {"file", layer.fileName},
                      {"sha256", layer.sha256},
                      {"fieldCount", layer.fields.size()}});
  }
  Json conflicts = ConflictsJson(catalogue, report.conflicts);
  Json inStack = Json::array();
  for (const InStackReport& file : report.inStack) {
    Json fields = Json::array();
    for (const mods::FieldStatus& status : file.fields) {
      Json item = FieldJson(catalogue, status.position, status.at);
      item["value"] = status.value;
      item["state"] = StateName(status.state);
      // An empty name means that there is no setter to report, and is written as null.
      item["by"] = status.by.empty() ? Json() : Json(status.by);
      // The value the game shows stands next to the value of the file, so a reader can see a
      // difference without knowing the states.
      item["game"] = status.shown;
      fields.push_back(std::move(item));
    }
    inStack.push_back({{"file", file.file}, {"layer", file.layer}, {"fields", std::move(fields)}});
  }
  PrintJson("vellmora-craft-apply-stack",
            {{"dryRun", report.dryRun},
             {"written", report.written},
             {"layers", std::move(layers)},
             {"alreadyApplied", Json(std::vector<std::string>(report.skipped.begin(), report.skipped.end()))},
             {"inStack", std::move(inStack)},
             {"conflicts", std::move(conflicts)},
             {"writes", WritesJson(catalogue, report.writes)}},
            out);
}

// Tells the user which own edits are lost by the step, and what the field falls back to. The dry
// run changes just the verb, so both runs list the same kind of line.
void PrintDropped(const CraftCatalogue& catalogue, std::span<const mods::OwnEdit> dropped, bool dryRun,
                  std::ostream& notes) {
  for (const mods::OwnEdit& edit : dropped) {
    notes << "vellmora-craft: note: your own edit " << FieldLabel(catalogue, edit.position, edit.at.field) << " "
          << ValueText(edit.at.field, edit.value) << (dryRun ? " would go" : " goes") << " (the layers give "
          << ValueText(edit.at.field, edit.beneath) << ")\n";
  }
}

void PrintInStack(const CraftCatalogue& catalogue, std::span<const InStackReport> files, std::ostream& out) {
  // Remembers across all files whether some field does not hold its value, so the hint about
  // --force is printed once at the end and not after each file. The underscore is needed because
  // short is a keyword.
  bool short_ = false;
  for (const InStackReport& file : files) {
    out << EscapeControls(file.file) << " is layer " << file.layer << " already:\n";
    for (const mods::FieldStatus& status : file.fields) {
      out << "   " << FieldLabel(catalogue, status.position, status.at.field) << " "
          << ValueText(status.at.field, status.value) << ": " << EscapeControls(mods::StateText(status));
      // The game's value is added just where the file's value is not in effect; for a field that
      // holds, it would say the same thing twice.
      if (status.state != mods::FieldState::Holds) {
        out << " (the game holds " << ValueText(status.at.field, status.shown) << ")";
        short_ = true;
      }
      out << '\n';
    }
  }
  if (short_)
    out << "'vellmora-craft apply --force FILE' writes a layer again at its height (your own edits on its fields go; "
           "higher layers still win).\n";
}

// One document serves several commands: the step name completes the format, so report.step has to
// be a word that can stand in a format name.
void PrintArrangeJson(const CraftCatalogue& catalogue, const ArrangeReport& report, std::ostream& out) {
  Json changes = WinnerChangesJson(catalogue, report.changes);
  const Layer& layer = report.layer;
  // The "from" and "to" values stand inside the layer object and tell of its place, while "from"
  // and "to" in the writes are field values.
  PrintJson("vellmora-craft-" + report.step,
            {{"dryRun", report.dryRun},
             {"written", report.written},
             {"layer",
              {{"id", layer.id},
               {"title", layer.title},
               {"file", layer.fileName},
               {"sha256", layer.sha256},
               {"enabled", layer.enabled},
               {"from", report.from},
               {"to", report.to}}},
             {"changes", std::move(changes)},
             {"conflicts", ConflictsJson(catalogue, report.conflicts)},
             {"writes", WritesJson(catalogue, report.writes)}},
            out);
}

// A profile refers to layers by id, so the names are looked up in the present stack. A layer that
// has since been removed stays in the profile and is shown as missing.
void PrintProfiles(std::span<const mods::Layer> layers, std::span<const mods::Profile> profiles, bool asJson,
                   std::ostream& out) {
  // Returns a pointer into the caller's layers, or null when no layer has this id. The pointer is
  // good only as long as the span's data stays in place.
  const auto layerOf = [&](int id) -> const Layer* {
    const auto found = std::find_if(layers.begin(), layers.end(), [&](const Layer& layer) { return layer.id == id; });
    return found == layers.end() ? nullptr : &*found;
  };
  if (asJson) {
    Json list = Json::array();
    for (const mods::Profile& profile : profiles) {
      Json named = Json::array();
      for (const mods::ProfileLayer& layer : profile.layers) {
        const Layer* now = layerOf(layer.id);
        // The "enabled" value is the one stored in the profile, not the state the layer has in the
        // stack now.
        named.push_back({{"id", layer.id},
                         {"enabled", layer.enabled},
                         {"inStack", now != nullptr},
                         {"title", now != nullptr ? Json(mods::LayerName(*now)) : Json()}});
      }
      list.push_back({{"name", profile.name}, {"layers", std::move(named)}});
    }
    PrintJson("vellmora-craft-profiles", {{"profiles", std::move(list)}}, out);
    return;
  }
  if (profiles.empty()) out << "No profiles.\n";
  for (const mods::Profile& profile : profiles) {
    out << EscapeControls(profile.name) << ":";
    for (const mods::ProfileLayer& layer : profile.layers) {
      const Layer* now = layerOf(layer.id);
      out << ' ' << (now != nullptr ? EscapeControls(mods::LayerName(*now)) : "(a layer no longer in the stack)")
          << (layer.enabled ? "" : " (disabled)") << ';';
    }
    out << '\n';
  }
}

// The JSON for switching to a profile: the fields whose winner changes, and apart from them the
// writes that the switch needs on the game.
void PrintProfileUseJson(const CraftCatalogue& catalogue, const ProfileUseReport& report, std::ostream& out) {
  Json changes = WinnerChangesJson(catalogue, report.changes);
  PrintJson("vellmora-craft-profile-use",
            {{"profile", report.name},
             {"dryRun", report.dryRun},
             {"written", report.written},
             {"changes", std::move(changes)},
             {"writes", WritesJson(catalogue, report.writes)}},
            out);
}

// The text counterpart of WinnerChangesJson, one line a field, with the name of the setter in
// parentheses after its value.
void PrintWinnerChanges(const CraftCatalogue& catalogue, std::span<const mods::WinnerChange> changes,
                        std::ostream& out) {
  for (const mods::WinnerChange& change : changes) {
    out << FieldLabel(catalogue, change.position, change.at.field) << ": "
        << ValueText(change.at.field, change.before.value) << " (" << EscapeControls(change.before.by) << ") -> "
        << ValueText(change.at.field, change.after.value) << " (" << EscapeControls(change.after.by) << ")\n";
  }
}

// The JSON form gives all parts of the plan, also when nothing is to be done. The text form
// returns early for an unchanged game and then tells a wiped game from an updated one, since the
// backup is treated differently in the two cases.
void PrintReapply(const CraftCatalogue& catalogue, const ReapplyReport& report, bool asJson, std::ostream& out) {
  const mods::ReapplyPlan& plan = report.plan;
  if (asJson) {
    PrintJson("vellmora-craft-reapply",
              {{"dryRun", report.dryRun},
               {"unchanged", plan.unchanged},
               {"wiped", plan.wiped},
               {"oldSize", plan.oldSize},
               {"newSize", plan.newSize},
               {"firstDifference", plan.firstDifference ? Json(*plan.firstDifference) : Json()},
               {"moved", plan.moved},
               {"dropped", plan.dropped},
               {"stillHeld", plan.stillHeld},
               {"datedBackup", plan.wiped ? Json() : Json(DisplayPath(plan.datedBackup.filename()))},
               {"writes", WritesJson(catalogue, plan.writes)}},
              out);
    return;
  }
  // Checked before the other cases, so an unchanged game gets this one line and no diff or count.
  if (plan.unchanged) {
    out << "Nothing to re-apply: the game file is the one the backup was made of ('vellmora-craft mods' shows the "
           "stack).\n";
    return;
  }
  if (plan.wiped) {
    out << "The game file is the original again: the recorded mods are written again.\n";
  } else {
    out << "The game was updated: it holds " << plan.newSize << " bytes, the original " << plan.oldSize << ".\n";
    // The offset is there just when a difference outside the craft fields was found; 0 is a valid
    // offset, so the optional is tested and not the number.
    if (plan.firstDifference)
      out << "It differs outside the craft fields, first at offset " << *plan.firstDifference << ".\n";
    for (const std::string& moved : plan.moved) out << "Moved: " << EscapeControls(moved) << '\n';
  }
  for (const std::string& dropped : plan.dropped) out << "No longer fits: " << EscapeControls(dropped) << '\n';
  for (const std::string& held : plan.stillHeld) out << "Still held: " << EscapeControls(held) << '\n';
  // Craft without a changed field are filtered out here, so the diff and both closing counts speak
  // of the same craft.
  const std::vector<mods::CraftChange> changed = mods::OnlyChanged(report.changes);
  if (!changed.empty()) PrintDiff(changed, false, out);
  // A dry run ends here, before the lines that tell of finished work and of the kept backup.
  if (report.dryRun) {
    out << "Dry run: " << changed.size() << " craft would change; nothing written.\n";
    return;
  }
  out << "Re-applied " << changed.size() << " craft.\n";
  // A wiped game is the original again, so no dated copy is reported; the JSON gives null for it
  // in the same case.
  if (!plan.wiped)
    out << "The old backup is kept as " << EscapeControls(DisplayPath(plan.datedBackup.filename()))
        << "; the updated game file is the new backup.\n";
}

}  // namespace vellmora::cli
