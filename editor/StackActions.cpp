/*
 * Lists the mods applied to the game file and carries out the changes a user asks for on that
 * list: moving, enabling, disabling or taking off a layer, and applying recorded mods again.
 * showMods is the loop behind the window; it reads the stack afresh each round, has stackListOf
 * turn it into rows, and hands the answer to arrangeLayer, takeOffLayer or offerReapply. Those
 * three share one order: plan without the lock, ask with that plan as text, take the write lock,
 * plan again, and write only if both plans agree. Layer indexes count from 0 at the bottom of the
 * stack, while the texts shown count from 1. offerReapply also starts the repair of a record with
 * text after it, and comes back to its own question once that is done.
 */
#include "editor/StackActions.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "os/AnsiText.h"
#include "craft/CraftPlacement.h"
#include "editor/Captions.h"
#include "editor/LayerWrites.h"
#include "craft/StackNames.h"
#include "editor/EditorMessages.h"
#include "mods/StackArrange.h"
#include "mods/StackFiles.h"
#include "mods/StackReapply.h"
#include "mods/StackRecord.h"

namespace vellmora {

namespace {

constexpr const char* kModsTitle = "Mods";
constexpr const char* kTakeOffTitle = "Take off a mod";

// Counts distinct keys, not fields: three fields with keys A, A and B give 2. The linear search
// keeps no order and needs only equality of keys.
std::size_t CraftCount(const mods::Layer& layer) {
  std::vector<std::string> keys;
  for (const mods::LayerField& field : layer.fields) {
    if (std::find(keys.begin(), keys.end(), field.at.key) == keys.end()) keys.push_back(field.at.key);
  }
  return keys.size();
}

// The index counts from 0 and is not checked here, so callers must have compared it with the size
// of the layers first. Index 0 reads as "layer 1 (...)".
std::string NumberedLayer(std::span<const mods::Layer> layers, std::size_t index) {
  return "layer " + std::to_string(index + 1) + " (" + mods::LayerName(layers[index]) + ")";
}

// "Sparrowhawk, Pitch 9 -> 7", one line per field written.
std::string WriteLines(const CraftCatalogue& catalogue, std::span<const mods::StepWrite> writes) {
  // No writes give an empty text, and callers lean on that: reapplyText tests for it to say that
  // no value needs writing.
  std::string text;
  for (const mods::StepWrite& write : writes) {
    text += FieldOfCraft(catalogue, write.position, write.at.field) + " " + DisplayValue(write.at.field, write.from) +
            " -> " + DisplayValue(write.at.field, write.to) + "\n";
  }
  return text;
}

// "Sparrowhawk, Pitch 9 (layer 1, Fighter Rebalance) -> 7 (the original)", one line per field whose winner changes.
std::string WinnerLines(const CraftCatalogue& catalogue, std::span<const mods::WinnerChange> changes) {
  // Stays empty when no field gets a new winner, which arrangeLayer uses to explain that the step
  // changes nothing visible.
  std::string text;
  for (const mods::WinnerChange& change : changes) {
    text += FieldOfCraft(catalogue, change.position, change.at.field) + " " +
            DisplayValue(change.at.field, change.before.value) + " (" + change.before.by + ") -> " +
            DisplayValue(change.at.field, change.after.value) + " (" + change.after.by + ")\n";
  }
  return text;
}

// Everything one step needs, settled once before the question, so the question, the result message
// and both plannings speak of the same step. The heights inside the texts count from 1, while the
// last member counts from 0.
struct ArrangeStep {
  std::string title;     // "Move a mod"
  std::string question;  // "Move layer 1 (Fighter Rebalance) up to height 2"
  std::string yes;       // "Move up"
  std::string done;      // "Moved layer 1 (Fighter Rebalance) up to height 2"
  std::string stepName;  // as the record names it
  std::size_t to;        // the layer's height after it, from 0
};

// Expects an index inside the layers and a move that stays inside them; arrangeLayer checks both
// beforehand. Moving index 0 up gives a target of 1 and the text "Move layer 1 (...) up to height
// 2".
ArrangeStep ArrangeStepOf(std::span<const mods::Layer> layers, std::size_t index, ModStackAnswer::Kind step) {
  const std::string name = NumberedLayer(layers, index);
  // The direction of the toggle comes from the layer's state as read before the question. It is
  // then fixed in the step, so planning again later cannot turn a confirmed "disable" into an
  // "enable".
  if (step == ModStackAnswer::Kind::ToggleEnabled) {
    return layers[index].enabled
               ? ArrangeStep{"Disable a mod", "Disable " + name, "Disable", "Disabled " + name, "disable", index}
               : ArrangeStep{"Enable a mod", "Enable " + name, "Enable", "Enabled " + name, "enable", index};
  }
  const bool up = step == ModStackAnswer::Kind::MoveUp;
  // The index is unsigned, so moving down from 0 would wrap to a huge height instead of giving -1.
  const std::size_t to = up ? index + 1 : index - 1;
  const std::string where = (up ? " up" : " down") + std::string(" to height ") + std::to_string(to + 1);
  return {"Move a mod", "Move " + name + where, up ? "Move up" : "Move down", "Moved " + name + where, "move", to};
}

mods::StackPlan ArrangePlan(std::span<const mods::Layer> layers, const mods::Ground& ground, std::size_t index,
                            const ArrangeStep& step) {
  // The step's name doubles as the selector here, so these words must stay equal to those set in
  // ArrangeStepOf. A name that is neither "move" nor "enable" is planned as a disable.
  if (step.stepName == "move") return mods::PlanStackMove(layers, ground, index, step.to);
  return mods::PlanStackEnable(layers, ground, index, step.stepName == "enable");
}

}  // namespace

ModStackList StackActions::stackListOf(const mods::StackView& stack) const {
  const std::vector<mods::Layer> layers = mods::LayersOf(stack);
  // Filled by position, so the order must follow the struct's members. The summary is set at the
  // end of this method, while the re-apply offer and the selection are left for showMods to
  // decide.
  ModStackList list{
      "Mods applied to " + game_.gameFileName(), "", {}, {}, commands_.whyUnchangeable(), false, std::nullopt};
  // Rows keep the order of the layers, which is what lets showMods pass the row number of an
  // answer on as a layer index.
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const mods::Layer& layer = layers[i];
    LayerRow row{std::to_string(i + 1) + ". " + mods::LayerName(layer),
                 layer.author,
                 layer.fileName + ", applied " + ShownTime(view_, layer.applied) + ", " +
                     Counted(CraftCount(layer), "craft", "craft") + ", " +
                     Counted(layer.fields.size(), "field", "fields"),
                 {},
                 layer.enabled};
    if (!layer.enabled) row.name += " (disabled)";
    // A cover refers to its field by position within this layer's own field list, so the field's
    // name is looked up there, and the name of what covers it comes from the whole stack.
    for (const mods::Cover& cover : mods::CoveredFields(layers, i, stack.ground)) {
      const mods::LayerField& field = layer.fields[cover.fieldIndex];
      row.covered.push_back(
          {FieldOfCraft(game_.catalogue, field.position, field.at.field), mods::CoverName(layers, cover)});
    }
    list.layers.push_back(std::move(row));
  }
  for (const mods::OwnEdit& edit : mods::OwnEditsOf(stack)) {
    list.ownEdits.push_back(FieldOfCraft(game_.catalogue, edit.position, edit.at.field) + " " +
                            DisplayValue(edit.at.field, edit.beneath) + " -> " +
                            DisplayValue(edit.at.field, edit.value));
  }
  // A missing record is tested before an empty layer list, because both leave no layers to show
  // but mean different things: nothing was ever recorded as a layer, or a record exists with none
  // in it now.
  std::string summary = !stack.record ? "No mod file has been applied as a layer yet: any value that differs from the "
                                        "backup is your own edit."
                        : layers.empty() ? "No mods applied as layers."
                                         : Counted(layers.size(), "mod applied", "mods applied") +
                                               ", bottom to top: a higher one wins where two set the same field.";
  summary += " " + (list.ownEdits.empty() ? std::string("No own edits.")
                                          : Counted(list.ownEdits.size(), "own edit", "own edits") +
                                                " (values the mods do not explain) stand above them.");
  for (const std::string& note : stack.notes) summary += "\n" + note;
  list.summary = summary;
  return list;
}

void StackActions::showMods() {
  // Pending edits in the editor are settled before the stack is read; if the user chooses to stay,
  // the list is not opened.
  if (!editor_.readyToChange(kModsTitle, "Write them before the mods are listed, discard them, or stay?")) return;
  std::optional<std::size_t> chosen;
  // Shown again after each step, so the list says what the step did.
  for (;;) {
    auto stack = mods::ReadStack(game_.stack(fs_));
    if (!stack) return TellCommandFailed(view_, kModsTitle, "The mods applied could not be read", stack.error());
    ModStackList list = stackListOf(*stack);
    // The check for a pending re-apply makes a plan of its own, so it is skipped when the game
    // cannot be changed and the offer could not be taken up anyway.
    list.reapplyOffered = !list.unchangeable && reapplyPending();
    // The height comes from the previous round, and the stack has been read again since, so it is
    // used only if a row still exists there.
    if (chosen && *chosen < list.layers.size()) list.chosen = chosen;
    const ModStackAnswer answer = view_.showModStack(list);
    // The selection lasts for one showing. After a re-apply, a removal or an opened folder the old
    // height may name another layer, so only an arranging step sets it again.
    chosen.reset();
    // The player's own folder opens whatever the game allows.
    if (answer.kind == ModStackAnswer::Kind::OpenModsFolder) {
      commands_.openModsFolder();
      continue;
    }
    // With an unchangeable game the list is for reading: an answer other than opening the folder
    // ends the loop, before any branch that writes.
    if (answer.kind == ModStackAnswer::Kind::Close || list.unchangeable) return;
    if (answer.kind == ModStackAnswer::Kind::ApplyModFile) {
      commands_.applyModFile();
    } else if (answer.kind == ModStackAnswer::Kind::Reapply) {
      // The offer is checked again here, so an answer that arrives without it just shows the list
      // again.
      if (list.reapplyOffered) offerReapply();
    } else if (answer.layer >= list.layers.size()) {
      continue;
    } else if (answer.kind == ModStackAnswer::Kind::TakeOff) {
      takeOffLayer(answer.layer);
    } else {
      // What remains is moving up, moving down or toggling. The height returned is the old one
      // when nothing was done, so the same layer stays selected either way.
      chosen = arrangeLayer(answer.layer, answer.kind);
    }
  }
}

// The same question offerReapply asks on opening: the mods are off or an update is not yet re-applied.
bool StackActions::reapplyPending() const {
  // Without a record there is nothing to apply again, so the planning is spared.
  if (!fs_.exists(StackRecordPath(game_.file->path()))) return false;
  auto plan = mods::PlanReapply(game_.stack(fs_), mods::UtcStamp());
  // A plan that fails counts as nothing pending here, so the list just lacks the offer;
  // offerReapply is where such an error can be told.
  return plan && !plan->unchanged && !plan->layers.empty();
}

// Returns the layer's height after the step, or the index it was given whenever the step is
// refused, declined or fails. The caller needs no separate error path, since failures after the
// question are told here.
std::size_t StackActions::arrangeLayer(std::size_t index, ModStackAnswer::Kind kind) {
  auto shown = mods::ReadStack(game_.stack(fs_));
  // Left unsaid because showMods reads the stack again at once and reports the error if it
  // persists.
  if (!shown) return index;
  const std::vector<mods::Layer> layers = mods::LayersOf(*shown);
  const bool move = kind == ModStackAnswer::Kind::MoveUp || kind == ModStackAnswer::Kind::MoveDown;
  // Past the top or the bottom there is nowhere to go: the buttons say so by being off.
  if (index >= layers.size() || (kind == ModStackAnswer::Kind::MoveUp && index + 1 >= layers.size()) ||
      (kind == ModStackAnswer::Kind::MoveDown && index == 0))
    return index;
  const ArrangeStep step = ArrangeStepOf(layers, index, kind);
  const mods::StackPlan plan = ArrangePlan(layers, shown->ground, index, step);
  const std::string changes = WinnerLines(game_.catalogue, mods::WinnerChanges(layers, plan, shown->ground));
  if (!view_.confirm(step.title,
                     step.question + "?\n\n" +
                         (changes.empty() ? std::string("No field changes what it shows: no other mod sets the same "
                                                        "fields, or your own edits cover them.\n")
                                          : "What changes:\n" + changes),
                     step.yes))
    return index;
  const std::string failed = move ? "The mod was not moved" : "The mod was not changed";
  auto lock = game_.file->tryLockForWriting();
  // The comma operator shows the failure first and then yields the unchanged index as the return
  // value; the same form is used for the later failures.
  if (!lock) return TellCommandFailed(view_, step.title, failed, lock.error()), index;
  // Kept in an optional so that the lock can be given up by hand before the method ends.
  std::optional<GameFileLock> held(std::move(lock).value());
  auto now = mods::ReadStackForWriting(game_.stack(fs_), *held);
  if (!now) return TellCommandFailed(view_, step.title, failed, now.error()), index;
  // Planned again under the lock: what is written is what the question showed.
  const std::vector<mods::Layer> layersNow = mods::LayersOf(*now);
  // The index and the step were chosen for the layers shown, so they are applied only to an
  // identical list. Otherwise the index might lie outside the new one, and an empty plan stands in
  // until the comparison below rejects it.
  const mods::StackPlan again =
      layersNow == layers ? ArrangePlan(layersNow, now->ground, index, step) : mods::StackPlan{};
  // Equal layers are not enough: the plan also depends on the ground beneath them, so the writes
  // and the resulting layers are compared with the ones confirmed.
  if (layersNow != layers || again.writes != plan.writes || again.layers != plan.layers) {
    TellCommandFailed(view_, step.title, failed,
                      Error{ErrorKind::FieldChanged, DisplayPath(game_.file->path()),
                            "changed while the question was open; nothing written. Try again to see what it would "
                            "do now"});
    return index;
  }
  auto done = mods::CarryStep(game_.stack(fs_), held, *now, again, step.stepName);
  // The lock goes before the outcome is told and the editor rereads, so the file is not held while
  // a message waits for the user.
  held.reset();
  if (!done) return TellCommandFailed(view_, step.title, failed, done.error()), index;
  editor_.reread();
  TellCommandDone(view_, game_, step.done, step.title,
                  step.done + ": " + Counted(again.writes.size(), "value", "values") + " written.", done->backupMade);
  return step.to;
}

// Follows the same course as arrangeLayer but returns no height: the layer is gone and those above
// it have moved down by one, so the list is shown again without a selection.
void StackActions::takeOffLayer(std::size_t index) {
  auto shown = mods::ReadStack(game_.stack(fs_));
  if (!shown) return TellCommandFailed(view_, kTakeOffTitle, "The mods applied could not be read", shown.error());
  const std::vector<mods::Layer> layers = mods::LayersOf(*shown);
  if (index >= layers.size()) return;
  const mods::StackPlan plan = mods::PlanStackRemove(layers, shown->ground, index);
  const std::string name = NumberedLayer(layers, index);
  // The text goes to ValuesGoBack together with a sentence for the case where no value goes back,
  // as happens when the layer's fields are all covered.
  const std::string lines = WriteLines(game_.catalogue, plan.writes);
  if (!view_.confirm(kTakeOffTitle,
                     "Take " + name + " off " + game_.gameFileName() + "?\n\n" +
                         ValuesGoBack(lines,
                                      "No value goes back: a higher mod or your own edits cover every "
                                      "field it set.\n") +
                         "\nFields a higher mod or your own edit covers keep their values; the other mods stay.",
                     "Take off"))
    return;
  auto lock = game_.file->tryLockForWriting();
  if (!lock) return TellCommandFailed(view_, kTakeOffTitle, "The mod was not taken off", lock.error());
  std::optional<GameFileLock> held(std::move(lock).value());
  auto now = mods::ReadStackForWriting(game_.stack(fs_), *held);
  if (!now) return TellCommandFailed(view_, kTakeOffTitle, "The mod was not taken off", now.error());
  // Planned again under the lock: what is written is what the question showed.
  const std::vector<mods::Layer> layersNow = mods::LayersOf(*now);
  // Only the index is checked before planning, as the stack may have become shorter during the
  // question. A plan made for a changed stack does no harm, because the comparison below stops it
  // before anything is written.
  const mods::StackPlan again =
      index < layersNow.size() ? mods::PlanStackRemove(layersNow, now->ground, index) : mods::StackPlan{};
  if (layersNow != layers || again.writes != plan.writes || again.layers != plan.layers) {
    return TellCommandFailed(view_, kTakeOffTitle, "The mod was not taken off",
                             Error{ErrorKind::FieldChanged, DisplayPath(game_.file->path()),
                                   "changed while the question was open; nothing written. Take the mod off again to "
                                   "see what it would do now"});
  }
  auto done = mods::CarryStep(game_.stack(fs_), held, *now, again, "remove");
  held.reset();
  if (!done) return TellCommandFailed(view_, kTakeOffTitle, "The mod was not taken off", done.error());
  editor_.reread();
  TellCommandDone(view_, game_, "Took off " + name, "Mod taken off",
                  "Took " + name + " off: " + Counted(again.writes.size(), "value", "values") + " went back.",
                  done->backupMade);
}

namespace {

// An empty list drops its heading too, so reapplyText can append its sections without testing
// them. The leading newline sets a blank line between a section and the finished line before it.
std::string Lines(std::string_view heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  std::string text = "\n" + std::string(heading) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

namespace {

// A field the update holds the mods' value of is said once, among those, not
// also among the fields that no longer fit: the lines name the field before ": " and " holds ".
std::vector<std::string> DroppedOnly(const mods::ReapplyPlan& plan) {
  std::vector<std::string> dropped;
  for (const std::string& line : plan.dropped) {
    // For a line such as "Sparrowhawk, Pitch: ..." this takes "Sparrowhawk, Pitch". A line without
    // ": " is taken whole, since substr stops at the end of the string.
    const std::string name = line.substr(0, line.find(": "));
    const bool held = std::any_of(plan.stillHeld.begin(), plan.stillHeld.end(), [&](const std::string& heldLine) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // Including " holds " keeps a name from matching a longer one that merely begins the same
      // way.
      return heldLine.rfind(name + " holds ", 0) == 0;
    });
    if (!held) dropped.push_back(line);
  }
  return dropped;
}

}  // namespace

std::string StackActions::reapplyText(const mods::ReapplyPlan& plan) const {
  std::string text =
      plan.wiped ? game_.gameFileName() +
                       " is the original game again (a reinstall or a check of the game's files took "
                       "the mods off)."
                 : game_.gameFileName() + " was updated: " + std::to_string(plan.oldSize) + " -> " +
                       std::to_string(plan.newSize) + " bytes" +
                       (plan.firstDifference ? ", first differing at offset " + std::to_string(*plan.firstDifference)
                                             : std::string()) +
                       ". Writes stay blocked until the recorded mods are applied again.";
  // This must follow the same test as the force flag in offerReapply, so that the question and the
  // button beside it both speak of keeping the values, or both of re-applying.
  const bool keep = !plan.stillHeld.empty();
  text += keep ? "\n\nThe updated game already holds values the recorded mods wrote. Keep the mods' values? This is "
                 "what it will do:\n"
               : "\n\nRe-apply the " + Counted(plan.layers.size(), "recorded mod", "recorded mods") +
                     " from the record? This is what it will do:\n";
  // A wiped game is the original again, so no dated backup is announced for it; only an update
  // brings in a new original.
  if (!plan.wiped)
    text += "The old backup is kept as " + DisplayPath(plan.datedBackup) + " and never deleted; the updated " +
            game_.gameFileName() + " becomes the new backup.\n";
  const std::string writes = WriteLines(game_.catalogue, plan.writes);
  text += writes.empty() ? std::string("No value needs writing.\n") : "These values are written:\n" + writes;
  text += Lines("Craft the update moved:", plan.moved);
  text += Lines("These no longer fit and stay as the update has them:", DroppedOnly(plan));
  text += Lines(
      "These hold the mods' values already and keep them; the new backup takes the old original's values "
      "for them:",
      plan.stillHeld);
  text += "\n\"Not now\" writes nothing; writes stay blocked until you open the game folder again and answer.";
  return text;
}

void StackActions::offerCutBack(const Error& found) {
  // The part of the reason from the marker onwards is left out, as the question below words that
  // advice itself. If the marker is absent, find gives npos and the whole reason is shown.
  const std::string& why = found.reason;
  if (!view_.confirm("Mods applied",
                     "The record of the mods applied\n" + found.file + "\n" + why.substr(0, why.find(mods::kCutBack)) +
                         "\n\nCut it back to the record? The text after it goes; the mods and the game file stay as "
                         "they are.",
                     "Cut back"))
    return;
  // The lambda bounds the life of the lock: it is released before any message appears and before
  // offerReapply runs, which takes the lock for itself.
  const Status cut = [&]() -> Status {
    auto lock = game_.file->tryLockForWriting();
    if (!lock) return lock.error();
    return mods::CutRecordBack(fs_, game_.file->path(), game_.catalogue);
  }();
  if (!cut) return TellCommandFailed(view_, "Mods applied", "The record was not cut back", cut.error());
  view_.showMessage(MessageKind::Information, "Mods applied", "The record of the mods applied is whole again.");
  // With the record readable again, the check that led here is run afresh, so recorded mods
  // waiting to be applied are offered straight away. It is reached only after a confirmed and
  // successful cut, so declining ends the exchange.
  offerReapply();
}

void StackActions::offerReapply() {
  // The order matters: the file is looked at only once the game is known to be open.
  if (!game_.open() || !game_.file->writable()) return;
  if (!fs_.exists(StackRecordPath(game_.file->path()))) return;
  // One stamp for the question and the step, so the dated backup named is the one made.
  const std::string stamp = mods::UtcStamp();
  // Writes nothing; a record the backup does not stand for is the backup check's to say.
  auto shown = mods::PlanReapply(game_.stack(fs_), stamp);
  if (!shown) {
    // Text after the record is the one kind of bad record with a repair to offer, so it is tested
    // before the general warning. Errors of other kinds return without a message.
    if (shown.error().kind == ErrorKind::BadStackRecord &&
        mods::HasTextAfterRecord(fs_, game_.file->path(), game_.catalogue))
      return offerCutBack(shown.error());
    // An unusable record would otherwise go unsaid until a mod is applied or taken off.
    if (shown.error().kind == ErrorKind::BadStackRecord)
      view_.showMessage(MessageKind::Warning, "Mods applied",
                        Explained("The record of the mods applied cannot be used", shown.error(),
                                  "Craft values can be read and written as before."));
    return;
  }
  if (shown->unchanged || shown->layers.empty()) return;
  const std::string title = shown->wiped ? "Mods taken off" : "Game updated";
  // Where the update holds the mods' values, only the forced form succeeds, so only it is offered.
  const bool force = !shown->stillHeld.empty();
  // Declining writes nothing. The blocked state is then shown only after an update, not for a game
  // that is the original again.
  if (!view_.askNowOrLater(title, reapplyText(*shown), force ? "Keep the mods' values" : "Re-apply")) {
    if (!shown->wiped) tellWritesBlocked();
    return;
  }
  // Gathers the failures of the locked part into one result. The lock ends with the lambda, so it
  // is no longer held when the outcome is told or the editor rereads.
  auto done = [&]() -> Result<mods::StepDone> {
    auto lock = game_.file->tryLockForWriting();
    if (!lock) return lock.error();
    // Comes before the second plan, so that the plan compared and carried out describes the state
    // this step leaves behind.
    if (auto settled = mods::SettleForReapply(game_.stack(fs_), *lock); !settled) return settled.error();
    auto now = mods::PlanReapply(game_.stack(fs_), stamp);
    if (!now) return now.error();
    // Besides the writes and layers, the values still held must match, because the force flag was
    // derived from the first plan, and so must the backup's name, because the question promised
    // it.
    if (now->writes != shown->writes || now->layers != shown->layers || now->stillHeld != shown->stillHeld ||
        now->datedBackup != shown->datedBackup)
      return Error{ErrorKind::FieldChanged, DisplayPath(game_.file->path()),
                   "changed while the question was open; nothing written. Open the game folder again to see what "
                   "re-applying would do now"};
    return mods::CarryReapply(game_.stack(fs_), *lock, *now, force);
  }();
  if (!done) {
    TellCommandFailed(view_, title, "The recorded mods were not applied again", done.error());
    // A failed attempt leaves an updated game where declining would have, so the same notice is
    // given.
    if (!shown->wiped) tellWritesBlocked();
    return;
  }
  editor_.reread();
  TellCommandDone(view_, game_, "Re-applied", "Mods re-applied",
                  "Applied the " + Counted(shown->layers.size(), "recorded mod", "recorded mods") +
                      " again: " + Counted(shown->writes.size(), "value", "values") + " written.",
                  done->backupMade);
}

// The backup is the old version's until the mods are put back: the status
// and the write button say so, with the way out.
void StackActions::tellWritesBlocked() {
  // This only displays the state; the blocking itself is not done here, so calling it neither
  // starts nor lifts a block.
  view_.setPanelText(Panel::Status, "Writes blocked", Paint::Deferred);
  view_.setToolTip(Control::BtnUpdate,
                   "Writes are blocked: the game was updated, and the recorded mods are not put back yet. Open the "
                   "game folder again (Ctrl+O) to be asked again.");
}

}  // namespace vellmora
