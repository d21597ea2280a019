/*
 * Carries out the command-line steps that rearrange the mod stack, swap one layer's file or keep
 * named arrangements. The steps that rearrange or replace layers follow one course: open the
 * stack, find the layer or profile, plan, work out the winner changes, carry the step, gather the
 * craft to show, close, and print last. Each stage hands its error straight back, so nothing is
 * printed until the folder has closed without one. The lock that comes with the opened stack goes
 * to the step and then to the closing call. Listing profiles takes no such lock, and saving or
 * deleting one writes without a plan.
 */
#include "tools/cli/ArrangeCommands.h"

#include "craft/StackNames.h"
#include "mods/LayerNames.h"
#include "mods/ModPlan.h"
#include "mods/StackArrange.h"
#include "mods/StackProfiles.h"
#include "os/AnsiText.h"
#include "tools/cli/StackAccess.h"
#include "tools/cli/StackReport.h"

namespace vellmora::cli {

namespace {

// The same word goes to CarryStep and into the JSON output, so both name the step alike.
[[nodiscard]] std::string StepName(Command command) {
  // Only move, disable and enable come here.
  switch (command) {
    case Command::Move: return "move";
    case Command::Disable: return "disable";
    default: return "enable";
  }
}

// The plan for the layer at `index`, or a usage error for a height past the top.
[[nodiscard]] Result<mods::StackPlan> PlanFor(const GameFolder& folder, const Invocation& invocation,
                                              std::span<const mods::Layer> layers, const mods::Ground& ground,
                                              std::size_t index) {
  // Disable and enable share one planner; its last argument is true for enable and false for
  // disable.
  if (invocation.command != Command::Move)
    return mods::PlanStackEnable(layers, ground, index, invocation.command == Command::Enable);
  // The command line could check only the lower end, since the layer count comes from the record.
  // With 3 layers, height 3 passes and height 4 is refused.
  if (invocation.height > layers.size()) {
    return Error{ErrorKind::BadUsage,
                 DisplayPath(StackRecordPath(folder.game.path())),
                 "height " + std::to_string(invocation.height) + " is past the top: the stack has " +
                     std::to_string(layers.size()) + (layers.size() == 1 ? " layer" : " layers") +
                     " (1 is the bottom); nothing written",
                 {}};
  }
  // Heights count from 1 and the planner's indexes from 0, so height 1 becomes index 0. This
  // relies on ParseHeight having refused anything below 1.
  return mods::PlanStackMove(layers, ground, index, invocation.height - 1);
}

// What the step did to the layer, as the last line says it.
[[nodiscard]] std::string DoneText(const Invocation& invocation, const std::string& label) {
  // The label goes into the text as it is, so the caller must escape its control characters first.
  switch (invocation.command) {
    case Command::Move: return "Moved " + label + " to height " + std::to_string(invocation.height) + ":";
    case Command::Disable: return "Disabled " + label + ":";
    default: return "Enabled " + label + ":";
  }
}

// Where the step changes nothing about the layer, a note says so.
[[nodiscard]] std::optional<std::string> NothingToDo(const Invocation& invocation, const mods::Layer& layer,
                                                     std::size_t index, const std::string& label) {
  // The layer at index 2 stands at height 3, so moving it to 3 asks for nothing. The answer feeds
  // a note alone: the plan is carried all the same, and the step's own result decides the effect
  // returned.
  if (invocation.command == Command::Move && invocation.height == index + 1)
    return label + " is at that height already";
  if (invocation.command == Command::Disable && !layer.enabled) return label + " is disabled already";
  if (invocation.command == Command::Enable && layer.enabled) return label + " is enabled already";
  return std::nullopt;
}

}  // namespace

Result<Effect> ArrangeLayers(GameFolder& folder, const Invocation& invocation, std::ostream& out, std::ostream& notes) {
  // The dry-run choice is made here, when the stack is opened; CarryStep is given no flag of its
  // own.
  Result<Opened> opened = OpenStack(folder, invocation.dryRun);
  if (!opened) return opened.error();
  Result<std::size_t> index = NamedLayer(folder, opened->view, invocation.layer);
  if (!index) return index.error();
  // The arrangement before the step. The index, the label and the height moved from all refer to
  // this order, not to the planned one.
  const std::vector<mods::Layer> layers = mods::LayersOf(opened->view);
  Result<mods::StackPlan> plan = PlanFor(folder, invocation, layers, opened->view.ground, *index);
  if (!plan) return plan.error();
  const std::vector<mods::WinnerChange> winners = mods::WinnerChanges(layers, *plan, opened->view.ground);
  Result<mods::StepDone> done =
      mods::CarryStep(StackOf(folder), opened->lock, opened->view, *plan, StepName(invocation.command));
  if (!done) return done.error();
  // The layer as it stood before the step is passed with the step's changes, so its craft can be
  // listed even where no value changed.
  Result<std::vector<CraftChange>> all = LayerCraft(folder, layers[*index], done->changes);
  if (!all) return all.error();
  // Closing comes before any printing: if it fails, the user gets the error and no report of
  // success.
  if (Status closed = CloseAfter(folder, opened->lock); !closed) return closed.error();
  PrintStackNotes(opened->view.notes, notes);
  const std::string label = mods::LayerLabel(layers, *index);
  if (const std::optional<std::string> nothing = NothingToDo(invocation, layers[*index], *index, label))
    PrintStackNotes(std::vector{*nothing + ": nothing to do"}, notes);
  // Where the layer stands afterwards: the height asked for in a move, otherwise its old one.
  // Moving the layer at index 0 to height 3 gives 3, so the JSON reads the moved layer from
  // plan->layers[2] and reports heights 1 and 3.
  const std::size_t height = invocation.command == Command::Move ? invocation.height : *index + 1;
  if (invocation.json) {
    PrintArrangeJson(folder.catalogue,
                     {StepName(invocation.command), invocation.dryRun, done->written, plan->layers[height - 1],
                      *index + 1, height, winners, plan->writes},
                     out);
  } else {
    PrintWinnerChanges(folder.catalogue, winners, out);
    PrintChanges(folder, *all, invocation.dryRun, "keeps its values", DoneText(invocation, EscapeControls(label)), out);
  }
  return done->written ? Effect::Written : Effect::NothingWritten;
}

Result<Effect> ReplaceLayer(GameFolder& folder, const Invocation& invocation, std::istream& in, std::ostream& out,
                            std::ostream& notes) {
  // The mod file is read and checked before the stack is opened, so a bad file ends the command
  // without touching the stack.
  Result<Loaded> loaded = Load(invocation.file, in);
  if (!loaded) return loaded.error();
  // The checks of a mod file stay as apply makes them: key, craft found, ranges, blocks.
  Result<mods::ApplyPlan> checked = mods::PlanApply(folder.ref(), loaded->mod, loaded->name);
  if (!checked) return checked.error();
  // A refusal arrives inside a plan that was otherwise made, so it needs a test of its own. The
  // rest of this apply plan is dropped; the one carried out comes from PlanStackReplace.
  if (checked->refused) return *checked->refused;
  Result<Opened> opened = OpenStack(folder, invocation.dryRun);
  if (!opened) return opened.error();
  Result<std::size_t> index = NamedLayer(folder, opened->view, invocation.layer);
  if (!index) return index.error();
  const std::vector<mods::Layer> layers = mods::LayersOf(opened->view);
  // A dry run shows the whole result, conflicts and all.
  Result<mods::StackPlan> plan = mods::PlanStackReplace(layers, opened->view.ground, *index, loaded->file,
                                                        invocation.force || invocation.dryRun, mods::UtcNow());
  if (!plan) return plan.error();
  // Without --force, conflicts refuse the replace. A real run stops on the next line, before
  // CarryStep; a dry run goes on so that it can show the whole result.
  const bool refused = !plan->conflicts.empty() && !invocation.force;
  if (refused && !invocation.dryRun) return ConflictError(folder, plan->conflicts);
  const std::vector<mods::WinnerChange> winners = mods::WinnerChanges(layers, *plan, opened->view.ground);
  Result<mods::StepDone> done = mods::CarryStep(StackOf(folder), opened->lock, opened->view, *plan, "replace");
  if (!done) return done.error();
  // Joins the fields of the old and the new version, so craft that only one of them sets are
  // listed too. If the old one sets craft 4 and 7 and the new one 7 and 9, the fields cover 4, 7
  // and 9. The same index fits the plan because a replaced layer keeps its height.
  mods::Layer both = layers[*index];
  both.fields.insert(both.fields.end(), plan->layers[*index].fields.begin(), plan->layers[*index].fields.end());
  Result<std::vector<CraftChange>> all = LayerCraft(folder, both, done->changes);
  if (!all) return all.error();
  if (Status closed = CloseAfter(folder, opened->lock); !closed) return closed.error();
  PrintStackNotes(opened->view.notes, notes);
  PrintStackNotes(plan->notes, notes);
  if (invocation.json) {
    PrintArrangeJson(folder.catalogue,
                     {"replace", invocation.dryRun, done->written, plan->layers[*index], *index + 1, *index + 1,
                      winners, plan->writes, plan->conflicts},
                     out);
  } else {
    PrintWinnerChanges(folder.catalogue, winners, out);
    for (const mods::Conflict& conflict : plan->conflicts)
      out << "Conflict: " << ConflictText(folder.catalogue, conflict) << '\n';
    if (refused) out << "replace refuses conflicts unless --force.\n";
    // Taken from the old layers, so the last line names the version that was replaced beside the
    // new file name.
    const std::string label = EscapeControls(mods::LayerLabel(layers, *index));
    PrintChanges(folder, *all, invocation.dryRun, "keeps its values",
                 "Replaced " + label + " with " + EscapeControls(loaded->file.fileName) + ":", out);
  }
  // Only a dry run gets here with `refused` set. The separate effect lets the caller tell it from
  // a dry run that would have gone through.
  if (refused) return Effect::WouldBeRefused;
  return done->written ? Effect::Written : Effect::NothingWritten;
}

namespace {

// Shared by delete and use. Saving has no need of it, since an unknown name there starts a new
// profile.
[[nodiscard]] Error NoSuchProfile(const GameFolder& folder, const std::string& name) {
  return Error{ErrorKind::BadUsage,
               DisplayPath(StackRecordPath(folder.game.path())),
               "there is no profile '" + EscapeControls(name) + "' (see 'vellmora-craft profile list')",
               {}};
}

[[nodiscard]] Result<Effect> ListProfiles(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                          std::ostream& notes) {
  // Reads the stack without OpenStack, so there is no lock to pass on and the game file is closed
  // directly instead of through CloseAfter.
  Result<mods::StackView> view = mods::ReadStack(StackOf(folder));
  if (!view) return view.error();
  if (Status closed = folder.game.close(); !closed) return closed.error();
  PrintStackNotes(view->notes, notes);
  // A folder without a record gives an empty list here, not an error as in KeepProfiles.
  const std::vector<mods::Profile> profiles = view->record ? view->record->profiles : std::vector<mods::Profile>();
  PrintProfiles(mods::LayersOf(*view), profiles, invocation.json, out);
  return Effect::NothingWritten;
}

// save and delete change the record alone.
[[nodiscard]] Result<Effect> KeepProfiles(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                          std::ostream& notes) {
  // Opened for writing without asking for the flag: ParseProfile refuses --dry-run for save and
  // delete.
  Result<Opened> opened = OpenStack(folder, false);
  if (!opened) return opened.error();
  if (!opened->view.record) {
    return Error{ErrorKind::BadUsage,
                 DisplayPath(StackRecordPath(folder.game.path())),
                 "there is no mod stack record: apply a mod file first; nothing written",
                 {}};
  }
  // A copy, because WriteProfiles takes the view as it was read together with the changed list.
  std::vector<mods::Profile> profiles = opened->view.record->profiles;
  const std::optional<std::size_t> named = mods::ProfileNamed(profiles, invocation.profileName);
  std::string said;
  if (invocation.profileAction == ProfileAction::Delete) {
    if (!named) return NoSuchProfile(folder, invocation.profileName);
    profiles.erase(profiles.begin() + static_cast<std::ptrdiff_t>(*named));
    said = "Deleted the profile '" + EscapeControls(invocation.profileName) + "'.\n";
  } else {
    mods::Profile profile = mods::ProfileOf(invocation.profileName, mods::LayersOf(opened->view));
    // The text must be built before the profile is moved into the list below, as it still counts
    // the profile's layers.
    said = (named ? "Replaced the profile '" : "Saved the profile '") + EscapeControls(invocation.profileName) +
           "': " + std::to_string(profile.layers.size()) + (profile.layers.size() == 1 ? " layer" : " layers") + ".\n";
    // A profile saved again takes its old place in the list; a new one goes to the end.
    if (named) {
      profiles[*named] = std::move(profile);
    } else {
      profiles.push_back(std::move(profile));
    }
  }
  if (Status written = mods::WriteProfiles(StackOf(folder), opened->view, std::move(profiles)); !written)
    return written.error();
  if (Status closed = CloseAfter(folder, opened->lock); !closed) return closed.error();
  PrintStackNotes(opened->view.notes, notes);
  out << said;
  return Effect::Written;
}

[[nodiscard]] Result<Effect> UseProfile(GameFolder& folder, const Invocation& invocation, std::ostream& out,
                                        std::ostream& notes) {
  Result<Opened> opened = OpenStack(folder, invocation.dryRun);
  if (!opened) return opened.error();
  // No record means no profiles, so any name then ends in the "no profile" error.
  const std::vector<mods::Profile> profiles =
      opened->view.record ? opened->view.record->profiles : std::vector<mods::Profile>();
  const std::optional<std::size_t> named = mods::ProfileNamed(profiles, invocation.profileName);
  if (!named) return NoSuchProfile(folder, invocation.profileName);
  const std::vector<mods::Layer> layers = mods::LayersOf(opened->view);
  Result<mods::StackPlan> plan = mods::PlanProfileUse(layers, opened->view.ground, profiles[*named],
                                                      DisplayPath(StackRecordPath(folder.game.path())));
  if (!plan) return plan.error();
  const std::vector<mods::WinnerChange> winners = mods::WinnerChanges(layers, *plan, opened->view.ground);
  Result<mods::StepDone> done = mods::CarryStep(StackOf(folder), opened->lock, opened->view, *plan, "profile");
  if (!done) return done.error();
  // A profile can shift many layers at once, so the craft to show come from the winner changes and
  // not from one layer's fields.
  std::vector<int> positions;
  for (const mods::WinnerChange& change : winners) positions.push_back(change.position);
  Result<std::vector<CraftChange>> all = WithUnchanged(folder, positions, done->changes);
  if (!all) return all.error();
  if (Status closed = CloseAfter(folder, opened->lock); !closed) return closed.error();
  PrintStackNotes(opened->view.notes, notes);
  if (invocation.json) {
    PrintProfileUseJson(folder.catalogue,
                        {invocation.profileName, invocation.dryRun, done->written, winners, plan->writes}, out);
  } else {
    PrintWinnerChanges(folder.catalogue, winners, out);
    PrintChanges(folder, *all, invocation.dryRun, "keeps its values",
                 "Arranged the stack as the profile '" + EscapeControls(invocation.profileName) + "':", out);
  }
  return done->written ? Effect::Written : Effect::NothingWritten;
}

}  // namespace

Result<Effect> UseProfiles(GameFolder& folder, const Invocation& invocation, std::ostream& out, std::ostream& notes) {
  switch (invocation.profileAction) {
    case ProfileAction::List: return ListProfiles(folder, invocation, out, notes);
    case ProfileAction::Use: return UseProfile(folder, invocation, out, notes);
    // Save and delete leave the switch for the shared call below it, which also gives the function
    // a return on every path.
    case ProfileAction::Save:
    case ProfileAction::Delete: break;
  }
  return KeepProfiles(folder, invocation, out, notes);
}

}  // namespace vellmora::cli
