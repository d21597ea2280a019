// The ship editor's list of applied mods: the stack as the mod library reads
// it, layer by layer with what covers each field, then the own edits; and
// one layer taken off on the library's write path (lock, backup check,
// record written durably around an all-or-nothing write), as the tool's
// `remove` does.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "os/AnsiText.h"
#include "craft/CraftPlacement.h"
#include "editor/ShipEditor.h"
#include "craft/StackNames.h"
#include "editor/Texts.h"
#include "mods/StackArrange.h"
#include "mods/StackReapply.h"
#include "vellmora/Version.h"

namespace vellmora {

namespace {

constexpr const char* kModsTitle = "Mods";
constexpr const char* kTakeOffTitle = "Take off a mod";

std::string FieldText(const CraftCatalogue& catalogue, int position, Field field) {
  return CraftLabel(catalogue, position) + " " + std::string(fieldInfo(field).name);
}

// A layer holds one entry per field set, so its distinct craft keys are what is counted: fields
// keyed A, A, B make 2 craft and 3 fields.
std::size_t CraftCount(const mods::Layer& layer) {
  std::vector<std::string> keys;
  for (const mods::LayerField& field : layer.fields) {
    if (std::find(keys.begin(), keys.end(), field.at.key) == keys.end()) keys.push_back(field.at.key);
  }
  return keys.size();
}

// The index counts from 0 and the text from 1: index 1 reads "layer 2 (...)". The index must lie
// within the layers, which TakeOffLayer checks before it calls this.
std::string NumberedLayer(std::span<const mods::Layer> layers, std::size_t index) {
  return "layer " + std::to_string(index + 1) + " (" + mods::LayerName(layers[index]) + ")";
}

// "craft 2 (Sparrowhawk) Pitch 9 -> 7", one line per field written.
std::string WriteLines(const CraftCatalogue& catalogue, std::span<const mods::StepWrite> writes) {
  // No writes give an empty text, which ReapplyText tests for to say that nothing needs writing.
  std::string text;
  for (const mods::StepWrite& write : writes) {
    text += FieldText(catalogue, write.position, write.at.field) + " " + DisplayValue(write.at.field, write.from) +
            " -> " + DisplayValue(write.at.field, write.to) + "\n";
  }
  return text;
}

}  // namespace

mods::StackGame ShipEditor::Stack() { return {Game(), fs_, "vellmora-editor " + std::string(kVersion)}; }

// Turns a stack already read into display texts and writes nothing. The labels come from the
// loaded catalogue, the covers and own edits from the mod library.
ModStackList ShipEditor::StackListOf(const mods::StackView& stack) const {
  const std::vector<mods::Layer> layers = mods::LayersOf(stack);
  // The summary stays empty here because its wording depends on the own edits gathered further
  // down.
  ModStackList list{"Mods applied to " + GameFileName(), "", {}, {}, WhyUnchangeable()};
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const mods::Layer& layer = layers[i];
    LayerRow row{std::to_string(i + 1) + ". " + mods::LayerName(layer), layer.author,
                 layer.fileName + ", applied " + layer.applied + ", " + Counted(CraftCount(layer), "craft", "craft") +
                     ", " + Counted(layer.fields.size(), "field", "fields"),
                 {}};
    // Each cover names a field by its index within this layer, so it must be looked up in the same
    // layer it was computed for.
    for (const mods::Cover& cover : mods::CoveredFields(layers, i, stack.ground)) {
      const mods::LayerField& field = layer.fields[cover.fieldIndex];
      row.covered.push_back({FieldText(catalogue_, field.position, field.at.field), mods::CoverName(layers, cover)});
    }
    // One row per layer, in the library's order: ShowMods hands a row's index straight to
    // TakeOffLayer, so skipping or sorting rows would take off the wrong mod.
    list.layers.push_back(std::move(row));
  }
  // An own edit is shown as the value beneath it, then the value the game holds: "Pitch 7 -> 9"
  // where 7 lies beneath and the player set 9.
  for (const mods::OwnEdit& edit : mods::OwnEdits(layers, stack.ground, stack.positions)) {
    list.ownEdits.push_back(FieldText(catalogue_, edit.position, edit.at.field) + " " +
                            DisplayValue(edit.at.field, edit.beneath) + " -> " + DisplayValue(edit.at.field, edit.value));
  }
  // Three cases: no record at all, a record whose layers are all gone, and layers present. The
  // first must be told apart from the second, since without a record every difference from the
  // backup counts as an own edit.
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

// Lists the stack and carries out the chosen steps until the user closes the list, a read fails,
// or the list turns out to be unchangeable.
void ShipEditor::ShowMods() {
  // Unwritten edits are settled once, before the first list; if the user stays with them, no list
  // is shown.
  if (!ReadyToChange(kModsTitle, "Write them before the mods are listed, discard them, or stay?")) return;
  // Shown again after each step, so the list says what the step did.
  for (;;) {
    // Read anew on every turn, because the step just taken may have changed both the layers and
    // their numbers.
    auto stack = mods::ReadStack(Stack());
    if (!stack) return TellCommandFailed(kModsTitle, "The mods applied could not be read", stack.error());
    const ModStackList list = StackListOf(*stack);
    const ModStackAnswer answer = view_.showModStack(list);
    // An unchangeable list ends the command whatever the answer was, so no step is started from it
    // even if the view returned one.
    if (answer.kind == ModStackAnswer::Kind::Close || list.unchangeable) return;
    if (answer.kind == ModStackAnswer::Kind::ApplyModFile) {
      ApplyModFile();
    } else if (answer.layer < list.layers.size()) {
      TakeOffLayer(answer.layer);
    }
  }
}

// Works in two passes: plan and ask without the lock, then lock, read and plan again, and write
// only if both plans agree. The game file is thus not locked while the question is open.
void ShipEditor::TakeOffLayer(std::size_t index) {
  auto shown = mods::ReadStack(Stack());
  if (!shown) return TellCommandFailed(kTakeOffTitle, "The mods applied could not be read", shown.error());
  const std::vector<mods::Layer> layers = mods::LayersOf(*shown);
  // The stack was read again since the list was shown, so the index may be past its end; ShowMods
  // then simply lists what is there.
  if (index >= layers.size()) return;
  const mods::StackPlan plan = mods::PlanStackRemove(layers, shown->ground, index);
  const std::string name = NumberedLayer(layers, index);
  // Empty when every field of the layer is covered from above; the question then says that no
  // value goes back.
  const std::string lines = WriteLines(catalogue_, plan.writes);
  if (!view_.confirm(kTakeOffTitle,
                     "Take " + name + " off " + GameFileName() + "?\n\n" +
                         ValuesGoBack(lines, "No value goes back: a higher mod or your own edits cover every "
                                             "field it set.\n") +
                         "\nFields a higher mod or your own edit covers keep their values; the other mods stay.",
                     "Take off"))
    return;
  // A lock that cannot be had ends the command with a message; nothing is retried here.
  auto lock = gameFile_->tryLockForWriting();
  if (!lock) return TellCommandFailed(kTakeOffTitle, "The mod was not taken off", lock.error());
  // Kept in an optional so that the lock can be let go before the function ends.
  std::optional<GameFileLock> held(std::move(lock).value());
  auto now = mods::ReadStackForWriting(Stack(), *held);
  if (!now) return TellCommandFailed(kTakeOffTitle, "The mod was not taken off", now.error());
  // Planned again under the lock: what is written is what the question showed.
  const std::vector<mods::Layer> layersNow = mods::LayersOf(*now);
  // The stack may have shrunk meanwhile: with index 2 of 3 layers shown and only 2 left, planning
  // would reach past the end. The empty plan stands in, and the comparison below refuses it
  // because the layers differ.
  const mods::StackPlan again = index < layersNow.size() ? mods::PlanStackRemove(layersNow, now->ground, index)
                                                         : mods::StackPlan{};
  // The layers alone are not enough: a value edited meanwhile can change the writes while the
  // layers stay equal, so the writes and the resulting layers are compared too.
  if (layersNow != layers || again.writes != plan.writes || again.layers != plan.layers) {
    return TellCommandFailed(kTakeOffTitle, "The mod was not taken off",
                             Error{ErrorKind::FieldChanged, DisplayPath(gameFile_->path()),
                                   "changed while the question was open; nothing written. Take the mod off again to "
                                   "see what it would do now"});
  }
  auto done = mods::CarryStep(Stack(), held, *now, again, "remove");
  // Released before the reread and the closing message, so the game file is not kept locked during
  // either.
  held.reset();
  if (!done) return TellCommandFailed(kTakeOffTitle, "The mod was not taken off", done.error());
  // Only after success: the window's values are then older than the file.
  Reread();
  TellCommandDone("Took off " + name, "Mod taken off",
                  "Took " + name + " off: " + Counted(again.writes.size(), "value", "values") + " went back.",
                  done->backupMade);
}

// Plans the files as new layers in the order given, so a later file stands above an earlier one.
// Writes nothing; with force false, conflicts come back in the plan for the caller to judge.
Result<mods::StackPlan> ShipEditor::PlanOnStack(const mods::StackView& stack, const std::vector<ModToApply>& toApply,
                                                bool force) const {
  std::vector<mods::StackFile> files;
  for (const ModToApply& one : toApply) files.push_back(one.layer);
  return mods::PlanStackApply(mods::LayersOf(stack), stack.ground, files, force, mods::UtcNow());
}

// Says what the mod's value would cover, tried in this order: an earlier file of the same batch,
// the player's own edit, an applied layer. Empty when none of them applies.
std::string ShipEditor::CoverText(const mods::StackView& stack, const mods::StackPlan& onStack, const ModToApply& file,
                                  const mods::PlannedField& field) const {
  // A field without a value in this game has nothing to cover; the check also guards the
  // dereference of the value below.
  if (!field.here || catalogue_.isNonCraft(field.position)) return "";
  const mods::FieldKey at{AnsiToUtf8(catalogue_.key(field.position)), field.field};
  const std::string values = ": " + DisplayValue(field.field, *field.here) + " -> " + DisplayValue(field.field, field.mod);
  const std::vector<mods::Layer> before = mods::LayersOf(stack);
  // The layers as they will stand, and this file's place among them; the stack as it is when none was planned.
  const std::optional<std::size_t> own = mods::LayerOfFile(onStack.layers, file.layer.sha256);
  // The span only refers to one of the two lists, so the local copy of the present layers must
  // live as long as the span is used.
  const std::span<const mods::Layer> layers = own ? std::span(onStack.layers) : std::span(before);
  const std::optional<std::size_t> top = mods::TopLayer(layers, at, own.value_or(SIZE_MAX));
  // An earlier file of these covers what stood there; else an own edit, above every layer.
  if (top && *top >= before.size()) return "set by " + mods::CoverName(layers, {0, *top}) + values;
  const auto ground = stack.ground.find(at);
  // With an original value of 5 and a layer setting 7, a game value of 9 is an own edit, while 7
  // is explained by the layer. This must come before the layer test below, which would otherwise
  // credit the layer with the 9.
  if (ground != stack.ground.end() && ground->second.game != mods::Explained(before, at, ground->second.original))
    return "your own edit" + values;
  if (top) return "set by " + mods::CoverName(layers, {0, *top}) + values;
  return "";
}

// Applies all the files as a single step under one lock. Each check comes before the write, so a
// failure in any file leaves every one of them unapplied.
Result<mods::StepDone> ShipEditor::ApplyAsLayers(const std::vector<ModToApply>& toApply, bool force) {
  auto lock = gameFile_->tryLockForWriting();
  if (!lock) return lock.error();
  std::optional<GameFileLock> held(std::move(lock).value());
  auto stack = mods::ReadStackForWriting(Stack(), *held);
  if (!stack) return stack.error();
  // Checked again under the lock: what is written is what the preview showed.
  for (const ModToApply& one : toApply) {
    auto now = mods::PlanApply(Game(), one.mod, DisplayPath(one.path));
    if (!now) return now.error();
    // Compared file by file with the fields the preview showed; this comes before the refusal
    // test, so a changed game is reported as changed.
    if (now->fields != one.shown.fields)
      return Error{ErrorKind::FieldChanged, DisplayPath(gameFile_->path()),
                   "changed while the preview was open; nothing written. Apply the mod file again to see what it "
                   "would do now"};
    if (now->refused) return *now->refused;
  }
  auto plan = PlanOnStack(*stack, toApply, force);
  if (!plan) return plan.error();
  // Conflicts with other layers or own edits are known only from the stack plan, not from the
  // per-file plans above. Force lets them through.
  if (!plan->conflicts.empty() && !force)
    return Error{ErrorKind::ValuesDiffer, DisplayPath(gameFile_->path()),
                 "values other mods or your own edits set differ from those the mod file was made against; nothing "
                 "written"};
  auto done = mods::CarryStep(Stack(), held, *stack, *plan, "apply");
  held.reset();
  return done;
}

// A craft put back under layers that still name it would count as the
// player's own edit: taken out of every layer, as the tool's revert does.
Result<mods::StepDone> ShipEditor::RevertThroughStack(int position) {
  auto lock = gameFile_->tryLockForWriting();
  if (!lock) return lock.error();
  std::optional<GameFileLock> held(std::move(lock).value());
  auto stack = mods::ReadStackForWriting(Stack(), *held);
  if (!stack) return stack.error();
  // The planner takes a set of craft by UTF-8 key; here it holds just the one to revert.
  const std::map<std::string, int> craft = {{AnsiToUtf8(catalogue_.key(position)), position}};
  auto done = mods::CarryStep(Stack(), held, *stack, mods::PlanStackRevert(mods::LayersOf(*stack), stack->ground, craft),
                              "revert");
  held.reset();
  return done;
}

namespace {

// An empty list yields no text at all, so its heading never stands alone.
std::string Lines(std::string_view heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  std::string text = "\n" + std::string(heading) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

std::string ShipEditor::ReapplyText(const mods::ReapplyPlan& plan) const {
  std::string text =
      plan.wiped ? GameFileName() + " is the original game again (a reinstall or a check of the game's files took "
                                    "the mods off)."
                 : GameFileName() + " was updated: " + std::to_string(plan.oldSize) + " -> " +
                       std::to_string(plan.newSize) + " bytes" +
                       (plan.firstDifference ? ", first differing at offset " + std::to_string(*plan.firstDifference)
                                             : std::string()) +
                       ". Writes stay blocked until the recorded mods are applied again.";
  text += "\n\nRe-apply the " + Counted(plan.layers.size(), "recorded mod", "recorded mods") +
          " from the record? This is what it will do:\n";
  // Only an update changes the backup; after a wipe the file is the original again, so nothing is
  // said of it.
  if (!plan.wiped)
    text += "The old backup is kept as " + DisplayPath(plan.datedBackup) + "; the updated " + GameFileName() +
            " becomes the new backup.\n";
  const std::string writes = WriteLines(catalogue_, plan.writes);
  text += writes.empty() ? std::string("No value needs writing.\n") : "These values are written:\n" + writes;
  text += Lines("Craft the update moved:", plan.moved);
  text += Lines("These no longer fit and stay as the update has them:", plan.dropped);
  text += Lines("The update already holds these written values, so re-apply refuses them; "
                "'vellmora-craft reapply --force' takes them:",
                plan.stillHeld);
  return text;
}

// Offers to put the recorded mods back after the game file was reset or updated. Like
// TakeOffLayer, it plans, asks, then plans again under the lock before writing.
void ShipEditor::OfferReapply() {
  if (!gameFile_ || !catalogueLoaded_ || !gameFile_->writable()) return;
  // Without a record there is nothing to re-apply, so the planning is skipped.
  if (!fs_.exists(StackRecordPath(gameFile_->path()))) return;
  // Writes nothing; a record the backup does not stand for is the backup check's to say.
  auto shown = mods::PlanReapply(Stack(), mods::UtcStamp());
  if (!shown) {
    // An unusable record would otherwise go unsaid until a mod is applied or taken off.
    if (shown.error().kind == ErrorKind::BadStackRecord)
      view_.showMessage(MessageKind::Warning, "Mods applied",
                        Explained("The record of the mods applied cannot be used", shown.error(),
                                  "Craft values can be read and written as before."));
    return;
  }
  if (shown->unchanged || shown->layers.empty()) return;
  const std::string title = shown->wiped ? "Mods taken off" : "Game updated";
  if (!view_.confirm(title, ReapplyText(*shown), "Re-apply")) return;
  // Gathers every failure into one result for a single message below. The lock is local to it, so
  // it is released before the reread.
  auto done = [&]() -> Result<mods::StepDone> {
    auto lock = gameFile_->tryLockForWriting();
    if (!lock) return lock.error();
    // Must succeed before the second plan, which is made from the settled state.
    if (auto settled = mods::SettleForReapply(Stack(), *lock); !settled) return settled.error();
    auto now = mods::PlanReapply(Stack(), mods::UtcStamp());
    if (!now) return now.error();
    // Only the writes and the layers are compared: each plan gets its own time stamp, so the two
    // need not be equal throughout.
    if (now->writes != shown->writes || now->layers != shown->layers)
      return Error{ErrorKind::FieldChanged, DisplayPath(gameFile_->path()),
                   "changed while the question was open; nothing written. Open the game folder again to see what "
                   "re-applying would do now"};
    return mods::CarryReapply(Stack(), *lock, *now, false);
  }();
  if (!done) return TellCommandFailed(title, "The recorded mods were not applied again", done.error());
  Reread();
  // The counts come from the plan the user saw; the comparison above made sure the one carried out
  // has the same writes and layers.
  TellCommandDone("Re-applied", "Mods re-applied",
                  "Applied the " + Counted(shown->layers.size(), "recorded mod", "recorded mods") + " again: " +
                      Counted(shown->writes.size(), "value", "values") + " written.",
                  done->backupMade);
}

}  // namespace vellmora
