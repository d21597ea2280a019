/*
 * Carries out the commands that concern the whole game file: exporting changes, applying mod
 * files, reverting one craft and restoring the original. Those that write the game let the editor
 * settle unwritten edits first, show what would happen and wait for an answer, then write under
 * the game file's lock and have the editor reread. Apply and revert plan a second time under that
 * lock. checkBackup stores its findings in noBackup_ and noRestore_, and showCommands reads them
 * without looking at the disk again, so checkBackup has to come first.
 */
#include "editor/ModCommands.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "craft/GameBackup.h"
#include "craft/StackNames.h"
#include "editor/Captions.h"
#include "editor/LayerWrites.h"
#include "editor/ModPreviewText.h"
#include "os/AnsiText.h"
#include "editor/EditorMessages.h"
#include "mods/CraftWrites.h"
#include "mods/ModFiles.h"
#include "mods/Sha256.h"
#include "mods/StackReapply.h"
#include "vellmora/Version.h"

namespace vellmora {

namespace {

constexpr const char* kExported = "Exported";
constexpr const char* kReverted = "Reverted";
constexpr const char* kRestored = "Restored";

std::string AppliedStatus(std::size_t craft) { return "Applied " + std::to_string(craft) + " craft"; }

// "Sparrowhawk: Laser 1 (Primary) 3 -> 5, Roll 40 -> 41", one line per craft.
std::string ChangeLines(std::span<const mods::CraftChange> changes, const CraftCatalogue& catalogue) {
  std::string text;
  for (const mods::CraftChange& change : changes) {
    // A change may hold no fields. It gets no line, so an empty text means that no value differs,
    // and restoreOriginal hands that on to ValuesGoBack.
    if (change.fields.empty()) continue;
    text += CraftInText(catalogue, change.before.position) + ":";
    for (std::size_t i = 0; i < change.fields.size(); ++i) {
      const Field field = change.fields[i];
      text += (i == 0 ? " " : ", ") + std::string(FieldInText(field)) + " " +
              DisplayValue(field, change.before.held.raw.get(field)) + " -> " +
              DisplayValue(field, change.after.raw.get(field));
    }
    text += "\n";
  }
  return text;
}

// Counts craft by their fields and not by the length of the list: three changes with 2, 0 and 1
// fields count as 2. revertCraft takes 0 to mean that there is nothing to put back.
std::size_t ChangedCraft(std::span<const mods::CraftChange> changes) {
  std::size_t count = 0;
  for (const mods::CraftChange& change : changes) count += change.fields.empty() ? 0 : 1;
  return count;
}

}  // namespace

void ModCommands::checkBackup() {
  if (!game_.open()) {
    noBackup_ = "No game is open.";
    return;
  }
  auto backup = mods::OpenTrueBackup(game_.ref());
  if (!backup) {
    noBackup_ = backup.error().kind == ErrorKind::NoBackup
                    ? "There is no backup yet: the first write copies " + game_.gameFileName() +
                          " to its backup, which changes are compared with and put back from."
                    : "The backup cannot be used: " + backup.error().describe();
    // A game file cut short, grown or written over is what a restore is for.
    auto there = game_.file->openBackup();
    // OpenTrueBackup failed, yet the backup may still open by itself. Then noBackup_ stays set and
    // noRestore_ is cleared: export and revert are off, restore is on. If it does not open either,
    // both hold the same reason.
    noRestore_ = there ? std::nullopt : noBackup_;
    if (there) (void)(*there)->close();  // read only
    return;
  }
  (void)(*backup)->close();  // opened for reading only; a failed close loses nothing
  noBackup_.reset();
  noRestore_.reset();
}

// An open game is checked for first, since game_.file is used without a test after that. What
// comes back is the reason against changing, so an empty result means that changes are possible.
std::optional<std::string> ModCommands::whyUnchangeable() const {
  if (!game_.open()) return "No game is open.";
  if (!game_.file->writable())
    return "The game file is open for browsing only: " + game_.file->readOnlyReason()->describe();
  return std::nullopt;
}

void ModCommands::showCommands() {
  view_.setCommandAvailable(Command::OpenGameFolder, true, "");
  const bool open = game_.open();
  const std::optional<std::string> readOnly = whyUnchangeable();
  // With two reasons at once the read-only one is shown, since a backup would not help while the
  // file cannot be written.
  const std::optional<std::string> unchangeable = readOnly ? readOnly : noBackup_;
  // Export reads the game and writes elsewhere, so a game open for browsing only can still be
  // exported; it does need a backup to compare with.
  view_.setCommandAvailable(Command::ExportChanges, !noBackup_, noBackup_.value_or(""));
  view_.setCommandAvailable(Command::ApplyModFile, !readOnly, readOnly.value_or(""));
  view_.setCommandAvailable(Command::ShowMods, open, open ? "" : "No game is open.");
  view_.setCommandAvailable(Command::ShowCraftTable, open, open ? "" : "No game is open.");
  const bool craftShown = editor_.shownCraft().has_value();
  // Revert needs a writable game, a true backup and a craft shown; the reason names the first one
  // lacking, in that order.
  view_.setCommandAvailable(Command::RevertCraft, !unchangeable && craftShown,
                            unchangeable ? *unchangeable
                            : craftShown ? ""
                                         : "Pick a craft first.");
  // Goes by noRestore_ and not by noBackup_: a game file cut short cannot be compared as revert
  // needs, while its backup can still be copied back.
  const std::optional<std::string> unrestorable = readOnly ? readOnly : noRestore_;
  view_.setCommandAvailable(Command::RestoreOriginal, !unrestorable, unrestorable.value_or(""));
}

void ModCommands::exportChanges() {
  if (!editor_.readyToChange("Export changes",
                             "Write them before exporting, so the mod file holds them, discard them, "
                             "or stay?"))
    return;
  checkBackup();
  if (noBackup_) {
    showCommands();
    view_.showMessage(MessageKind::Information, "Nothing to export", *noBackup_);
    return;
  }
  // Proposed in the player's own folder: the game folder is replaced by reinstalls and checks of the game's files.
  const std::filesystem::path game = Absolute(game_.folder);
  // make yields nothing when the mods folder could not be made, and the folder above the game's is
  // proposed then. That is why the path is made absolute: a relative one such as "Skies" has an
  // empty parent_path.
  const std::filesystem::path folder = modsFolder_.make(game_.folder).value_or(game.parent_path());
  const auto file = view_.chooseExportFile("Export changes", folder, DisplayPath(game.filename()) + "-changes.json");
  if (!file || refuseGameFolderName("Export failed", *file, "no mod file was written")) return;
  auto mod =
      mods::ExportCraft(game_.ref(), mods::AllCraftPositions(), true, "vellmora-editor " + std::string(kVersion));
  if (!mod) return TellCommandFailed(view_, "Export failed", "The changes could not be read", mod.error());
  if (mod->craft.empty()) {
    view_.showMessage(MessageKind::Information, "Nothing to export",
                      "No craft value differs from the backup, so no mod file was written.");
    return;
  }
  Status written = mods::CheckNotTheGameFilesName(fs_, game_.file->path(), *file);
  if (written) written = mods::WriteNewModFile(fs_, *file, mods::FormatModFile(*mod));
  if (!written) return TellCommandFailed(view_, "Export failed", "The mod file could not be written", written.error());
  modsFolder_.used(*file);
  // Fields are added up over the craft: one with 3 and one with 1 are reported as 4 values of 2
  // craft.
  std::size_t fields = 0;
  for (const mods::ModCraft& craft : mod->craft) fields += craft.fields.size();
  TellCommandDone(view_, game_, kExported, "Changes exported",
                  "Wrote " + Counted(fields, "changed value", "changed values") + " of " +
                      std::to_string(mod->craft.size()) + " craft to\n" + DisplayPath(*file) +
                      "\n\nWhoever receives it applies it with \"Apply mod file...\".",
                  std::nullopt);
}

void ModCommands::applyModFile() {
  if (!game_.open()) return (void)editor_.readyToChange("Apply mod file", "");
  const auto file = view_.chooseModFile("Apply mod file", modsFolder_.forOpening(game_.folder));
  if (!file) return;
  modsFolder_.used(*file);
  // Unwritten edits are asked about in there, after the file is picked, so a cancelled dialog
  // raises no question about them.
  applyModFilesAt({*file});
}

void ModCommands::openModsFolder() {
  const std::optional<std::filesystem::path> folder = modsFolder_.make(game_.folder);
  if (!folder) {
    view_.showMessage(MessageKind::Warning, "Open the mods folder",
                      "No folder for mod files could be made in your documents folder.");
    return;
  }
  view_.showFolder(*folder);
}

bool ModCommands::refuseGameFolderName(std::string_view title, const std::filesystem::path& file,
                                       std::string_view nothingDone) {
  const std::optional<std::string> role = game_.file ? GameFolderRole(game_.file->path(), file) : std::nullopt;
  if (!role) return false;
  view_.showMessage(
      MessageKind::Warning, std::string(title),
      DisplayPath(file.filename()) + " is " + *role + ", not a mod file: " + std::string(nothingDone) + ".");
  return true;
}

std::optional<ModToApply> ModCommands::readAndPlan(const std::filesystem::path& file) {
  auto text = mods::ReadModText(fs_, file);
  // A failed read is carried over into the parse result, so one branch below reports both kinds of
  // failure.
  auto read = text ? mods::ParseModFile(*text, DisplayPath(file)) : Result<mods::ModFile>(text.error());
  if (!read) {
    TellCommandFailed(view_, "Not a mod file", "The mod file could not be read", read.error());
    return std::nullopt;
  }
  auto plan = mods::PlanApply(game_.ref(), *read, DisplayPath(file));
  if (!plan) {
    TellCommandFailed(view_, "Apply failed", "The game file could not be read", plan.error());
    return std::nullopt;
  }
  // Built before `read` is moved from on the next line. The hash is that of the text as read, and
  // CoverText finds the file's own layer by it.
  mods::StackFile layer = mods::StackFileOf(*read, DisplayPath(file.filename()), mods::Sha256Hex(*text));
  return ModToApply{file, std::move(read).value(), std::move(layer), std::move(plan).value()};
}

// All files go in or none: the first one that is refused by name, cannot be read or cannot be
// planned ends the command before anything is written.
void ModCommands::applyModFilesAt(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  if (!editor_.readyToChange("Apply mod file", "Write them before the mod file is applied, discard them, or stay?"))
    return;
  if (!game_.file->writable()) {
    view_.showMessage(
        MessageKind::Warning, "Apply mod file",
        Explained("The game file is open for browsing only", *game_.file->readOnlyReason(), "Nothing was written."));
    return;
  }
  std::vector<ModToApply> toApply;
  for (const std::filesystem::path& file : files) {
    if (refuseGameFolderName("Not a mod file", file, "nothing was applied")) return;
    auto one = readAndPlan(file);
    if (!one) return;
    toApply.push_back(std::move(*one));
  }
  // Each mod file becomes a layer on the stack, in the order given, as the tool's apply makes them.
  auto stack = mods::ReadStack(game_.stack(fs_));
  // This reading serves the preview and is made without the lock; ApplyAsLayers reads the stack
  // again under it.
  if (!stack) return TellCommandFailed(view_, "Apply failed", "The mods applied could not be read", stack.error());
  const bool refused =
      std::any_of(toApply.begin(), toApply.end(), [](const ModToApply& one) { return one.shown.refused; });
  // A refused file is shown with its rows as they are; the stack plans only what could be written.
  auto onStack = refused ? Result<mods::StackPlan>(mods::StackPlan{}) : PlanOnStack(*stack, toApply, true);
  // Planned as forced, so that every conflict comes back for the preview to show; ApplyAsLayers
  // plans again with the player's answer.
  if (!onStack) return TellCommandFailed(view_, "Apply failed", "The mod file was not applied", onStack.error());
  const ModPreview preview = PreviewOf(game_.catalogue, game_.file->path(), toApply, *stack, *onStack);
  const PreviewAnswer answer = view_.previewMod(preview);
  // Only the buttons the preview offered count.
  const bool force = answer == PreviewAnswer::ApplyAnyway && preview.canForce;
  // An answer whose button was not offered ends here. ApplyAnyway without canForce leaves `force`
  // false and is not Apply either, so nothing is written.
  if (!force && !(answer == PreviewAnswer::Apply && preview.canApply)) return;
  auto done = ApplyAsLayers(game_, fs_, toApply, force);
  if (!done) return TellCommandFailed(view_, "Apply failed", "The mod file was not applied", done.error());
  const std::size_t applied = ChangedCraft(done->changes);
  std::string names;
  for (const ModToApply& one : toApply) names += (names.empty() ? "" : ", ") + DisplayPath(one.path.filename());
  editor_.reread();
  TellCommandDone(view_, game_, AppliedStatus(applied), toApply.size() == 1 ? "Mod file applied" : "Mod files applied",
                  "Applied " + names + ": " + std::to_string(applied) + " craft changed.", done->backupMade);
}

void ModCommands::revertCraft() {
  if (!editor_.readyToChange("Revert this craft", "Reverting drops them. Write them first, discard them, or stay?"))
    return;
  checkBackup();
  const std::optional<int> shown = editor_.shownCraft();
  if (noBackup_ || !shown || game_.catalogue.isNonCraft(*shown)) {
    showCommands();
    view_.showMessage(MessageKind::Information, "Revert this craft",
                      noBackup_ ? *noBackup_ : std::string("Pick a craft first."));
    return;
  }
  const int position = *shown;
  // This plan serves the question alone and is made without the lock. Both ways of writing below
  // plan again.
  auto planned = mods::PlanRevert(game_.ref(), {position});
  if (!planned) return TellCommandFailed(view_, "Revert failed", "The backup could not be read", planned.error());
  const std::string label = CraftInText(game_.catalogue, position);
  if (ChangedCraft(*planned) == 0) {
    view_.showMessage(MessageKind::Information, "Revert this craft",
                      label + " already holds its values from the backup.");
    return;
  }
  if (!view_.confirm("Revert this craft",
                     "Put " + label + " back as the backup holds it?\n\n" + ChangeLines(*planned, game_.catalogue),
                     "Revert"))
    return;
  // The two ways of writing end in different result types; the lambda brings both down to an error
  // or the path of the backup that the write made, if it made one.
  const Result<std::optional<std::filesystem::path>> done = [&]() -> Result<std::optional<std::filesystem::path>> {
    // With a record of applied mods the craft must also leave the layers, or it would count as the
    // player's own edit. Without a record the craft is written directly.
    if (fs_.exists(StackRecordPath(game_.file->path()))) {
      auto reverted = RevertThroughStack(game_, fs_, position);
      if (!reverted) return reverted.error();
      return reverted->backupMade;
    }
    // The plan goes in as a lambda so that writeChanges can run it after taking the lock; passing
    // `planned` would write from values read before the question was answered.
    auto written = writeChanges([&] { return mods::PlanRevert(game_.ref(), {position}); });
    if (!written) return written.error();
    return written->backupMade;
  }();
  if (!done) return TellCommandFailed(view_, "Revert failed", "The craft was not reverted", done.error());
  editor_.reread();
  TellCommandDone(view_, game_, kReverted, "Craft reverted", label + " holds its values from the backup again.", *done);
}

void ModCommands::restoreOriginal() {
  if (!editor_.readyToChange("Restore the original game file",
                             "Restoring drops them. Write them first, discard them, or stay?"))
    return;
  checkBackup();
  if (noRestore_ || !game_.file->writable()) {
    showCommands();
    view_.showMessage(MessageKind::Information, "Restore the original game file",
                      noRestore_ ? *noRestore_ : "The game file is open for browsing only.");
    return;
  }
  // Three outcomes: success leads to the plain question, GameOverwritten to the one that offers to
  // restore anyway, and any other error ends the command.
  const Status restorable = game_.file->checkRestorable(game_.catalogue);
  if (!restorable && restorable.error().kind != ErrorKind::GameOverwritten)
    return TellCommandFailed(view_, "Restore failed", "The backup could not be read", restorable.error());
  // The name the question gives is the one the restore keeps the game file under.
  const std::optional<std::string> keepStamp = restorable ? std::nullopt : std::optional<std::string>(mods::UtcStamp());
  const std::string backup = DisplayPath(BackupPath(game_.file->path()));
  std::string question;
  if (restorable) {
    // Compared just to word the question. A failure here does not stop the restore, which copies
    // the backup whole; it selects the sentence about a game file cut short or grown.
    auto compared = mods::PlanRevert(game_.ref(), mods::AllCraftPositions());
    const std::string lines = compared ? ChangeLines(*compared, game_.catalogue) : std::string();
    question = "Copy the backup\n" + backup + "\nover " + game_.gameFileName() + "?\n\n" +
               (compared ? ValuesGoBack(lines,
                                        "No craft value differs from the backup; any other byte that "
                                        "differs is put back.\n")
                         : "The game file was cut short or grown since the backup was made; it gets the backup's "
                           "bytes and size back.\n") +
               "\nThe backup is kept.";
  } else {
    // The reason is cut off where kRestoreAnyway begins, as the question makes that offer in its
    // own words. If the text does not occur, find gives npos and substr keeps the whole reason.
    const std::string& why = restorable.error().reason;
    question = game_.gameFileName() + " " + why.substr(0, why.find(kRestoreAnyway)) +
               "\n\nRestore the original anyway? " + game_.gameFileName() + " as it is now is kept first as\n" +
               DisplayPath(FreeReplacedPath(fs_, game_.file->path(), *keepStamp)) + "\nthen the backup\n" + backup +
               "\nis copied over it. The backup is kept.";
  }
  if (!view_.confirm("Restore the original game file", question, restorable ? "Restore" : "Restore anyway")) return;
  // Through the stack, which empties its record with the copy: a record left
  // behind would take the original for a game whose mods were wiped.
  const auto restored = [&]() -> Result<std::optional<std::filesystem::path>> {
    // The lock lasts until the lambda returns, so it is released before the editor rereads the
    // game.
    auto lock = game_.file->tryLockForWriting();
    if (!lock) return lock.error();
    return mods::RestoreWithStack(game_.stack(fs_), *lock, keepStamp);
  }();
  if (!restored)
    return TellCommandFailed(view_, "Restore failed", "The original game file was not restored", restored.error());
  editor_.reread();
  const std::string kept =
      *restored ? " The game file as it was is kept as " + DisplayPath(**restored) + "." : std::string();
  TellCommandDone(view_, game_, kRestored, "Original restored",
                  game_.gameFileName() + " is the original again; the backup is kept." + kept, std::nullopt);
}

// `plan` is called after the lock is taken, so it works from the game as it is at writing and not
// as the question showed it. A failure before the last line returns with nothing written. The body
// stands in this file, so code elsewhere cannot instantiate the template.
template <class Plan>
Result<mods::CraftWritesDone> ModCommands::writeChanges(Plan plan) {
  auto lock = game_.file->tryLockForWriting();
  if (!lock) return lock.error();
  auto changes = plan();
  if (!changes) return changes.error();
  auto writes = mods::WritesOf(game_.ref(), *changes);
  if (!writes) return writes.error();
  if (Status apart = mods::CheckOtherCraftKept(game_.ref(), *writes); !apart) return apart.error();
  return mods::WriteAllOrNothing(*game_.file, *lock, *writes);
}

}  // namespace vellmora
