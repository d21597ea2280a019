/*
 * Turns planned mod files into what the preview shows: a row for each planned field, a summary,
 * and whether Apply or Apply anyway is offered. PreviewOf walks the files once, takes each field's
 * wording from Verdict and ConflictOf, and counts into a Tally that Sentence and NoApply read
 * afterwards. Those two test the same cases in the same order (refused, differences, conflicts,
 * nothing to change) and the two flags rest on the same cases, so a case added in one place has to
 * be added in the others.
 */
#include "editor/ModPreviewText.h"

#include <algorithm>
#include <string>

#include "editor/Captions.h"
#include "editor/EditorMessages.h"
#include "os/AnsiText.h"

namespace vellmora {

namespace {

// There is no default label, so a compiler can warn when a verdict is added. Refused leaves the
// switch and shares the last return with a value outside the enum.
PreviewVerdict KindOf(mods::Verdict verdict) {
  switch (verdict) {
    case mods::Verdict::WillChange: return PreviewVerdict::WillChange;
    case mods::Verdict::AlreadyHolds: return PreviewVerdict::AlreadyHolds;
    case mods::Verdict::StartDiffers: return PreviewVerdict::StartDiffers;
    case mods::Verdict::Refused: break;
  }
  return PreviewVerdict::Refused;
}

// The conflict the stack found for this field of this file, if any.
const mods::Conflict* ConflictOf(const mods::StackPlan& onStack, const CraftCatalogue& catalogue,
                                 const ModToApply& file, const mods::PlannedField& field) {
  // A conflict names its file by text alone, so this has to come out as the same text: the title,
  // or the file name where there is no title. Likewise the key is turned into UTF-8, or names
  // outside ASCII would not match.
  const std::string name = file.layer.title.empty() ? file.layer.fileName : file.layer.title;
  const std::string key = AnsiToUtf8(catalogue.key(field.position));
  const auto found = std::find_if(onStack.conflicts.begin(), onStack.conflicts.end(), [&](const mods::Conflict& c) {
    return c.file == name && c.at.key == key && c.at.field == field.field;
  });
  // Points into onStack.conflicts, so it is valid while that plan lives unchanged.
  return found != onStack.conflicts.end() ? &*found : nullptr;
}

// What applying would do to the field, and where that keeps Apply off, why.
std::pair<std::string, PreviewVerdict> Verdict(const mods::PlannedField& field, const mods::Conflict* conflict) {
  // A refusal and a difference from the file's own starting value outrank a conflict on the stack;
  // the other two verdicts go on below.
  switch (field.verdict) {
    case mods::Verdict::Refused: return {"Refused: " + field.reason, PreviewVerdict::Refused};
    case mods::Verdict::StartDiffers:
      // This verdict relies on both values being present: `here` and `before` are read without a
      // test.
      return {"Differs: this game holds " + DisplayValue(field.field, *field.here) + ", the mod was made for " +
                  DisplayValue(field.field, *field.before),
              PreviewVerdict::StartDiffers};
    case mods::Verdict::WillChange:
    case mods::Verdict::AlreadyHolds: break;
  }
  // Tested before AlreadyHolds, so a field that holds the mod's value still shows its conflict.
  // The row shares the StartDiffers kind, although its text is another.
  if (conflict != nullptr) return {"Conflicts with " + conflict->source, PreviewVerdict::StartDiffers};
  if (field.verdict == mods::Verdict::AlreadyHolds) return {"Already as in the mod", KindOf(field.verdict)};
  return {"Will change", KindOf(field.verdict)};
}

PreviewFile FileOf(const ModToApply& one) {
  // A file with several description notes shows the last one, a file with none an empty text.
  PreviewFile file{DisplayPath(one.path.filename()), DisplayPath(one.path), one.layer.title, one.layer.author, ""};
  for (const mods::ModNote& note : one.mod.about)
    if (note.name == "description") file.description = mods::NoteText(note);
  return file;
}

// The counts behind the sentences.
struct Tally {
  std::size_t changing = 0;
  std::size_t holding = 0;
  std::size_t differences = 0;
  // The first refused file, pointing into PreviewOf's toApply; null when none is refused.
  const ModToApply* refused = nullptr;
};

// One sentence, for one file or several.
struct Words {
  bool one;
  [[nodiscard]] std::string file() const { return one ? "the mod file" : "the mod files"; }
  [[nodiscard]] std::string was() const { return one ? "the mod file was" : "the mod files were"; }
};

// Empty exactly when the counts allow Apply; otherwise the first reason that holds is the one
// told.
std::string NoApply(const Tally& tally, bool conflicts, const Words& words) {
  if (tally.refused != nullptr) return "Apply is not available: the rows marked \"Refused\" cannot be written.";
  if (tally.differences > 0)
    return "Apply is not available: the rows marked \"Differs\" hold other values than " + words.was() + " made for.";
  if (conflicts)
    return "Apply is not available: the rows marked \"Conflicts\" hold values another mod or your own edit set, "
           "not those " +
           words.was() + " made against.";
  if (tally.changing == 0) return "Apply is not available: there is nothing to change.";
  return "";
}

std::string Sentence(const Tally& tally, const mods::StackPlan& onStack, const Words& words) {
  if (tally.refused != nullptr)
    return DisplayPath(tally.refused->path.filename()) + " cannot be applied: " + tally.refused->shown.refused->reason +
           ". Nothing will be written.";
  if (tally.differences > 0)
    return Counted(tally.differences, "field of this game holds another value",
                   "fields of this game hold other values") +
           " than " + words.was() + " made for. \"Apply anyway\" writes the mod's values over them.";
  if (!onStack.conflicts.empty())
    return Counted(onStack.conflicts.size(), "field that another mod or your own edit set holds another value",
                   "fields that other mods or your own edits set hold other values") +
           " than " + words.was() + " made against. \"Apply anyway\" writes " +
           (words.one ? "the mod file's values" : "the later file's values") + " over them.";
  if (tally.changing == 0) return "This game already holds every value of " + words.file() + ": nothing to apply.";
  const std::string holding =
      tally.holding == 0 ? ""
                         : " and " + Counted(tally.holding, "is already as in ", "are already as in ") + words.file();
  return Counted(tally.changing, "value will change", "values will change") + holding +
         ". The first write makes a backup; if any write fails, every craft already written is put back.";
}

}  // namespace

ModPreview PreviewOf(const CraftCatalogue& catalogue, const std::filesystem::path& gameFile,
                     const std::vector<ModToApply>& toApply, const mods::StackView& stack,
                     const mods::StackPlan& onStack) {
  std::string names;
  for (const ModToApply& one : toApply) names += (names.empty() ? "" : ", ") + DisplayPath(one.path.filename());
  ModPreview preview{"Apply " + names, "", {}, false, false, ""};
  Tally tally;
  for (const ModToApply& one : toApply) {
    preview.files.push_back(FileOf(one));
    for (const mods::PlannedField& field : one.shown.fields) {
      const auto [verdict, kind] = Verdict(field, ConflictOf(onStack, catalogue, one, field));
      preview.rows.push_back({CraftInText(catalogue, field.position), std::string(FieldInText(field.field)),
                              field.here ? DisplayValue(field.field, *field.here) : "",
                              DisplayValue(field.field, field.mod), verdict, kind,
                              CoverText(catalogue, stack, onStack, one, field),
                              std::string(FieldInfoOf(field.field).name), preview.files.back().name});
      // A differing field counts as changing too, since a forced apply would write it: WillChange,
      // StartDiffers and AlreadyHolds once each give changing 2 and holding 1.
      tally.changing += field.verdict == mods::Verdict::WillChange || field.verdict == mods::Verdict::StartDiffers;
      tally.holding += field.verdict == mods::Verdict::AlreadyHolds;
    }
    tally.differences += one.shown.differences.size();
    if (one.shown.refused && tally.refused == nullptr) tally.refused = &one;
  }
  const Words words{toApply.size() == 1};
  // A field another mod or an own edit set, met otherwise than the file expects, counts as a difference.
  const bool differs = tally.differences > 0 || !onStack.conflicts.empty();
  // The two are never both true. With changing 2 and one difference, canApply is false and
  // canForce true; a refused file makes both false.
  preview.canApply = tally.refused == nullptr && !differs && tally.changing > 0;
  preview.canForce = tally.refused == nullptr && differs;
  preview.noApply = NoApply(tally, !onStack.conflicts.empty(), words);
  preview.summary = "Into " + DisplayPath(gameFile) + ":\n";
  // Notes without a single write mean that the files are applied already. The notes then stand in
  // for the sentence, and both buttons go off whatever the counts said.
  if (tally.refused == nullptr && !onStack.notes.empty() && onStack.writes.empty()) {
    for (const std::string& note : onStack.notes) preview.summary += note + "\n";
    preview.canApply = false;
    preview.canForce = false;
    preview.noApply = "Apply is not available: " + std::string(words.one ? "the mod file is" : "the mod files are") +
                      " applied already.";
    return preview;
  }
  preview.summary += Sentence(tally, onStack, words);
  return preview;
}

}  // namespace vellmora
