#include "editor/ShipEditor.h"

#include <array>
#include <string_view>
#include <utility>

#include "os/AnsiText.h"
#include "os/OsErrors.h"
#include "os/StopSignals.h"
#include "editor/EditorMessages.h"

namespace vellmora {

namespace {

constexpr int kSpinControls = ControlCount(EditedWith::SpinControl);

// The spin controls' fields in tag order, the order they are reset and filled.
constexpr std::array<Field, kSpinControls> kSpinFields = [] {
  std::array<Field, kSpinControls> fields{};
  for (int tag = 1; tag <= kSpinControls; ++tag)
    fields[static_cast<std::size_t>(tag - 1)] = *FieldOfControl(EditedWith::SpinControl, tag);
  return fields;
}();

constexpr std::array<Control, 3> kEditGroups = {Control::MultiplierGroup, Control::GameValues, Control::Additional};

// PnlStatus is narrow: its texts stay short and the messages explain.
constexpr const char* kNone = "None";
constexpr const char* kSearching = "Searching...";
constexpr const char* kSearchDone = "Search Done";
constexpr const char* kWriting = "Writing...";
constexpr const char* kWriteDone = "Write Done";
constexpr const char* kFound = "Found";
constexpr const char* kNotFound = "Not Found";
constexpr const char* kNoCatalogue = "No catalogue";
constexpr const char* kNoGameFile = "No game file";
constexpr const char* kReadOnly = "Read-only";
constexpr const char* kSearchFailed = "Search failed";
constexpr const char* kReadFailed = "Read failed";
constexpr const char* kBlockIncomplete = "Block incomplete";
constexpr const char* kWriteFailed = "Write failed";
constexpr const char* kNothingWritten = "Nothing written";
constexpr const char* kNotWrittenReadOnly = "Not written: R/O";
constexpr const char* kEditUndone = "Edit undone";
constexpr const char* kCatalogueIncomplete = "List incomplete";
constexpr const char* kWaitingForEditor = "Waiting for another editor...";

// How often a write waiting for another editor's lock tries again, and how
// many times: the same bound the craft library waits for it.
constexpr std::chrono::milliseconds kLockRetryInterval{100};
constexpr int kLockRetries = static_cast<int>(GameFile::kDefaultLockWait / kLockRetryInterval);

// "Roll", "Roll and Laser1", "Pitch, Roll and Laser1".
std::string FieldList(const std::vector<Field>& fields) {
  std::string list;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) list += i + 1 == fields.size() ? " and " : ", ";
    list += FieldInfoOf(fields[i]).name;
  }
  return list;
}

}  // namespace

ShipEditor::ShipEditor(ShipEditorView& view, FileSystem& fs, StartFolder start)
    : view_(view),
      fs_(fs),
      folders_(view, fs, std::move(start)),
      commands_(view, fs, game_, *this),
      stack_(view, fs, game_, *this, commands_),
      table_(view, fs, game_, *this, commands_) {}

ShipEditor::ShipEditor(ShipEditorView& view, FileSystem& fs, std::filesystem::path gameFolder)
    : ShipEditor(view, fs, StartFolder{std::move(gameFolder), {}}) {}

void ShipEditor::Start() {
  const auto folder = folders_.find();
  if (!folder) {
    stopped_ = true;
    view_.showMessage(MessageKind::Warning, "No game opened",
                      "Nothing was opened: no game folder was chosen. Start Vellmora Editor again to choose the "
                      "folder the game is in.");
    return;
  }
  openFolder(*folder);
}

void ShipEditor::exportChanges() { commands_.exportChanges(); }
void ShipEditor::applyModFile() { commands_.applyModFile(); }
void ShipEditor::applyModFileAt(const std::filesystem::path& file) { commands_.applyModFilesAt({file}); }
void ShipEditor::applyModFilesAt(const std::vector<std::filesystem::path>& files) { commands_.applyModFilesAt(files); }
void ShipEditor::showMods() { stack_.showMods(); }

void ShipEditor::showCraftTable() {
  table_.showTable([this](int position) {
    view_.showSelectorItem(position);
    SelectEntry(position);
  });
}
void ShipEditor::revertCraft() { commands_.revertCraft(); }
void ShipEditor::restoreOriginal() { commands_.restoreOriginal(); }

bool ShipEditor::readyToChange(std::string_view what, std::string_view question) {
  if (!game_.open()) {
    view_.showMessage(MessageKind::Warning, std::string(what), "No game is open: open the game folder first (Ctrl+O).");
    return false;
  }
  if (!settleUnwrittenEdits(question)) return false;
  if (mode_ == Mode::Editing) discardEdit();
  return true;
}

void ShipEditor::reread() {
  commands_.checkBackup();
  if (selected_ && !game_.catalogue.isNonCraft(*selected_)) {
    ClearCraftDisplay();
    searchSelected(*selected_);
  }
  commands_.showCommands();
}

std::optional<int> ShipEditor::shownCraft() const { return record_ ? selected_ : std::nullopt; }

void ShipEditor::openGameFolder() {
  if (!settleUnwrittenEdits("Write them before another game folder is opened, discard them, or stay?")) return;
  // Near the game open now: another copy or version of it lies beside it more often than anywhere.
  const std::filesystem::path near = game_.open() ? Absolute(game_.folder).parent_path() : std::filesystem::path();
  const auto chosen = folders_.ask(near);
  if (!chosen) return;
  closeGameFolder();
  openFolder(*chosen);
}

// Unwritten edits are written or dropped, as the user says; false when the
// user stays (or the write failed, whose message says why).
bool ShipEditor::settleUnwrittenEdits(std::string_view question) {
  // The question's answer decides; a write chosen there waits anew.
  if (mode_ == Mode::Waiting) stopLockWait();
  if (!hasUnwrittenEdits()) return true;
  const std::string text = "The changed values of " + game_.craftName(*selected_) + " have not been written to " +
                           game_.gameFileName() + ".\n\n" + std::string(question);
  switch (view_.askAboutUnwrittenEdits("Unwritten changes", text)) {
    case UnwrittenAnswer::Write: return writeEdit();
    case UnwrittenAnswer::Discard: return true;
    case UnwrittenAnswer::Stay: return false;
  }
  return false;
}

// Everything of the folder in use goes, as if the window were new.
void ShipEditor::closeGameFolder() {
  CloseEditor();
  unlockControls();
  record_.reset();
  selected_.reset();
  game_.catalogueLoaded = false;
  game_.catalogue = CraftCatalogue();
  endEdit();
  view_.clearSelector();
}

void ShipEditor::openFolder(const std::filesystem::path& folder) {
  game_.folder = folder;
  const std::filesystem::path absolute = Absolute(folder);
  // Started in the game folder, the title stays the program's name alone.
  const bool working = absolute == Absolute(folders_.workingDirectory());
  const std::optional<FoundGame> found = folders_.takeFound();
  view_.showGameFolder(working ? "" : DisplayPath(absolute.filename()),
                       DisplayPath(absolute) + (found ? "\nFound in " + found->where : ""));
  ClearCraftDisplay();
  ResetAttributeControls();
  const auto catalogueProblem = loadCatalogueProblemStatus();
  const auto gameFileProblem = OpenGameFile();
  commands_.checkBackup();
  commands_.showCommands();
  if (!game_.catalogueLoaded) {
    setStatus(kNoCatalogue);
    return;
  }
  fillSelector();
  stack_.offerReapply();
  if (const auto problem = gameFileProblem ? gameFileProblem : catalogueProblem)
    setStatus(*problem);
  else if (found)
    setStatus("Found in " + found->store);
}

void ShipEditor::SelectEntry(int position) {
  if (!game_.catalogueLoaded || position < 0 || position >= kCatalogueEntries) return;
  selected_ = position;
  record_.reset();
  selectCraftOrHeading(position);
  // Reverting needs a craft shown.
  commands_.showCommands();
}

void ShipEditor::selectCraftOrHeading(int position) {
  if (game_.catalogue.isNonCraft(position)) {
    setEditGroupsEnabled(true);
    clearSelection();
    return;
  }
  if (!game_.file) {
    // Searching a file that is not open would call every craft "Not Found".
    clearSelection();
    setStatus(kNoGameFile);
    return;
  }
  setEditGroupsEnabled(true);
  ClearCraftDisplay();
  searchSelected(position);
}

void ShipEditor::SetSpinValue(int tag, int position) {
  if (mode_ == Mode::Waiting) return;
  BeginEdit();
  const auto field = FieldOfControl(EditedWith::SpinControl, tag);
  if (!field) return;
  held_.display.set(*field, position);
  if (field == Field::MissileCapacity || field == Field::MissileMultiplier)
    view_.setPanelText(Panel::TotalMissile, std::to_string(held_.display.totalMissiles()), Paint::Deferred);
}

void ShipEditor::SetEquipment(int tag, bool ticked) {
  // The focus enters a box before the user can change it, which begins the
  // edit; but after Escape the focus may still be in the box.
  if (!tickingBoxes_ && mode_ == Mode::Browsing) BeginEdit();
  const auto field = FieldOfControl(EditedWith::CheckBox, tag);
  if (!field) return;
  held_.display.set(*field, ticked ? 1 : 0);
  // A file that can only be read keeps every spin arrow disabled.
  if (field == Field::ShieldEquipped) view_.setEnabled(Control::UDShield, ticked && editable());
}

void ShipEditor::BeginEdit() {
  if (mode_ == Mode::Waiting) return;
  if (mode_ == Mode::Browsing) unedited_ = held_;
  resumeEdit();
}

// Editing again, with Esc still going back to the values held before the edit.
void ShipEditor::resumeEdit() {
  view_.setEnabled(Control::BtnUpdate, true);
  view_.setEnabled(Control::CboSelect, false);
  view_.showUnwrittenEdits(true);
  mode_ = Mode::Editing;
  // "Write Done" stays, as the design has it; its tip says it is no longer the whole story.
  if (writtenAt_)
    view_.setToolTip(Control::PnlStatus, "Written at " + view_.localTime(*writtenAt_, TimeShown::TimeOnly) +
                                             "; changed since, not written");
}

void ShipEditor::Write() { (void)writeEdit(); }

bool ShipEditor::writeEdit() {
  if (mode_ == Mode::Waiting) return false;
  if (!record_ || !game_.file || !selected_) {
    endEdit();
    setStatus(kNothingWritten, Paint::AtOnce);
    return false;
  }
  // Why the file is read-only was told once at start; the status repeats it briefly.
  if (!game_.file->writable()) {
    endEdit();
    setStatus(kNotWrittenReadOnly, Paint::AtOnce);
    return false;
  }
  auto lock = game_.file->tryLockForWriting();
  if (!lock && lock.error().kind == ErrorKind::Busy) {
    startLockWait();
    return false;
  }
  return writeUnder(std::move(lock));
}

void ShipEditor::endEdit() {
  view_.setEnabled(Control::BtnUpdate, false);
  view_.setEnabled(Control::CboSelect, true);
  view_.showUnwrittenEdits(false);
  mode_ = Mode::Browsing;
  if (writtenAt_) view_.setToolTip(Control::PnlStatus, "");
}

// The lock is held until the craft is written and read back.
bool ShipEditor::writeUnder(Result<GameFileLock> lock) {
  endEdit();
  setStatus(kWriting, Paint::AtOnce);
  if (!lock) {
    reportWriteFailure(lock.error(), *selected_);
    return false;
  }
  return writeHeld(*record_, *selected_);
}

// Another editor is writing: the window's timer tries again, so the window
// repaints and takes input meanwhile. The values wait with the write.
void ShipEditor::startLockWait() {
  mode_ = Mode::Waiting;
  lockTriesLeft_ = kLockRetries;
  view_.setEnabled(Control::BtnUpdate, false);
  setEditGroupsEnabled(false);
  setStatus(kWaitingForEditor, Paint::AtOnce);
  view_.startLockWaitTimer(kLockRetryInterval);
}

void ShipEditor::stopLockWait() {
  view_.stopLockWaitTimer();
  setEditGroupsEnabled(true);
  mode_ = Mode::Editing;
}

void ShipEditor::retryWrite() {
  if (mode_ != Mode::Waiting) return;  // a tick queued before the wait ended
  auto lock = game_.file->tryLockForWriting();
  if (!lock && lock.error().kind == ErrorKind::Busy && --lockTriesLeft_ > 0) return;
  stopLockWait();
  (void)writeUnder(std::move(lock));
}

// Back to the values held when the edit began: those last read from the
// file, or last written to it. Nothing is written.
void ShipEditor::discardEdit() {
  if (mode_ == Mode::Waiting) stopLockWait();
  if (mode_ != Mode::Editing) return;
  showHeld(unedited_);
  endEdit();
  setStatus(kEditUndone);
}

// A write that fails keeps the window open: its message says why, and the values are kept.
bool ShipEditor::closeQuery() { return settleUnwrittenEdits("Write them now, discard them, or stay in the editor?"); }

// A session that ends takes the program with it: the close question where the
// session allows one; where it does not, values not yet written keep the
// session waiting rather than vanish with it, and so does a write under way.
bool ShipEditor::sessionEndQuery(bool mayAsk) {
  if (StopsDeferred()) return false;
  if (!mayAsk) return !hasUnwrittenEdits();
  return closeQuery();
}

// Values a write would change in the file: edited and not written, or left
// by a write that failed. Nothing counts that could not be written anyway.
bool ShipEditor::hasUnwrittenEdits() const {
  if (!record_ || !selected_ || !game_.file || !game_.file->writable()) return false;
  return ToRawUnits(held_) != held_.raw;
}

void ShipEditor::CloseEditor() {
  if (mode_ == Mode::Waiting) stopLockWait();
  if (!game_.file) return;
  const Status closed = game_.file->close();
  game_.file.reset();
  record_.reset();
  if (!closed)
    view_.showMessage(MessageKind::Error, "Game file not closed cleanly",
                      Explained("Closing " + game_.gameFileName() + " reported an error", closed.error(),
                                "The last change may not have reached the disk."));
}

void ShipEditor::ClearCraftDisplay() {
  view_.setPanelText(Panel::Status, kNone, Paint::Deferred);
  view_.setPanelText(Panel::Found, kNone, Paint::Deferred);
  view_.setPanelText(Panel::Offset, kNone, Paint::Deferred);
  view_.setPanelText(Panel::TotalMissile, "", Paint::Deferred);
  view_.setPanelText(Panel::Prefix, "", Paint::Deferred);
  tickBox(kTagShieldBox, false);
  tickBox(kTagHyperdriveBox, false);
}

void ShipEditor::ResetAttributeControls() {
  for (int tag = 1; tag <= kSpinControls; ++tag) view_.setSpinPosition(tag, 0);
  setEditGroupsEnabled(false);
}

void ShipEditor::tickBox(int tag, bool ticked) {
  tickingBoxes_ = true;
  view_.setEquipmentTicked(tag, ticked);
  tickingBoxes_ = false;
}

std::optional<std::string_view> ShipEditor::loadCatalogueProblemStatus() {
  auto loaded = LoadCatalogue(fs_, CataloguePath(game_.folder));
  game_.catalogueLoaded = loaded.ok();
  if (!loaded) {
    const bool missing = IsMissing(loaded.error().os) || !fs_.exists(CataloguePath(game_.folder));
    view_.showMessage(MessageKind::Error, missing ? "Craft catalogue not found" : "Craft catalogue could not be read",
                      Explained(R"(The craft catalogue ".\data\Ship.dat" could not be read)", loaded.error(),
                                missing ? "The craft list stays empty. Start the editor in the game's folder, "
                                          "with the catalogue in its data folder."
                                        : "The craft list stays empty. Remove the cause, then start the "
                                          "editor again."));
    return kNoCatalogue;
  }
  game_.catalogue = std::move(loaded->catalogue);
  if (!loaded->readError) return std::nullopt;
  // The file was there but the disk failed: the folder is right, the file or the disk is not.
  view_.showMessage(
      MessageKind::Error, "Craft catalogue incomplete",
      Explained(R"(The craft catalogue ".\data\Ship.dat" could not be read to the end)", *loaded->readError,
                "The craft list holds the " + std::to_string(loaded->entriesRead) + " of " +
                    std::to_string(kCatalogueEntries) +
                    " entries read before the error; the others are blank. The disk or the file may be "
                    "damaged: check the disk, or copy Ship.dat again from where it came, then start the "
                    "editor again."));
  return kCatalogueIncomplete;
}

std::optional<std::string_view> ShipEditor::OpenGameFile() {
  for (;;) {
    auto opened = GameFile::open(fs_, GameFilePath(game_.folder));
    if (!opened) {
      if (!IsInUse(opened.error().os)) return reportUnopened(opened.error());
      if (retryOpenInUse(opened.error(), false)) continue;
      return kNoGameFile;  // the question said what happened
    }
    game_.file.emplace(std::move(opened).value());
    game_.file->setCatalogue(game_.catalogue);
    if (game_.file->writable()) return std::nullopt;
    const Error why = *game_.file->readOnlyReason();
    if (!(IsInUse(why.os) ? retryOpenInUse(why, true) : retryReadOnly(why))) break;
    // Let go before opening again, or the file would hold itself in use.
    (void)game_.file->close();
    game_.file.reset();
  }
  lockReadOnlyControls();
  return kReadOnly;
}

// Another program holds the game file: once it lets go, opening again works.
bool ShipEditor::retryOpenInUse(const Error& error, bool openedForReading) {
  const std::string headline = "The game file " + game_.gameFileName() +
                               (openedForReading ? " could not be opened for writing" : " could not be opened");
  const std::string advice =
      openedForReading
          ? "Close the game or the program holding the file, then press Retry. Cancel lets you browse the craft "
            "values without changing them."
          : "Close the game or the program holding the file, then press Retry. With Cancel no craft values can be "
            "shown or changed until the editor is started again.";
  return view_.askRetry(MessageKind::Warning, "Game file in use", Explained(headline, error, advice));
}

std::optional<std::string_view> ShipEditor::reportUnopened(const Error& error) {
  const bool missing = IsMissing(error.os) || !fs_.exists(GameFilePath(game_.folder));
  const std::string headline = "The game file " + game_.gameFileName() + " could not be opened";
  if (missing)
    view_.showMessage(MessageKind::Error, "Game file not found",
                      Explained(headline, error,
                                "The editor must be started in the game's folder, where z_vlm__.exe lies. "
                                "Until then no craft values can be shown or changed."));
  else
    view_.showMessage(MessageKind::Error, "Game file could not be opened",
                      Explained(headline, error,
                                "No craft values can be shown or changed. Remove the cause, then start the "
                                "editor again."));
  return kNoGameFile;
}

// Made writable meanwhile (its rights, its folder's, a disk mounted for
// writing), the file opens for writing on Retry.
bool ShipEditor::retryReadOnly(const Error& why) {
  return view_.askRetry(MessageKind::Warning, "Game file cannot be changed",
                        Explained("The game file " + game_.gameFileName() + " could not be opened for writing", why,
                                  "Remove the cause, then press Retry. With Cancel the craft values can be "
                                  "browsed, but nothing will be written until the game folder is opened again."));
}

// Browsing only: every control that would change a value is disabled, and
// says why.
void ShipEditor::lockReadOnlyControls() {
  const std::string why = game_.file->readOnlyReason()->describe();
  const std::string tip = "Values can only be browsed: " + why;
  for (const Control control : {Control::SpinArrows, Control::EquipmentBoxes}) view_.setEnabled(control, false);
  for (const Control control : {Control::SpinArrows, Control::EquipmentBoxes, Control::BtnUpdate})
    view_.setToolTip(control, tip);
  view_.showBrowseOnly(why);
  controlsLocked_ = true;
}

// The game file that could only be browsed is let go: the controls come back
// as they are for a file that can be written.
void ShipEditor::unlockControls() {
  if (!controlsLocked_) return;
  controlsLocked_ = false;
  for (const Control control : {Control::SpinArrows, Control::EquipmentBoxes}) view_.setEnabled(control, true);
  view_.setEnabled(Control::UDShield, held_.display.get(Field::ShieldEquipped) == 1);
  for (const Control control : {Control::SpinArrows, Control::EquipmentBoxes, Control::BtnUpdate})
    view_.setToolTip(control, "");
  view_.showBrowseOnly(std::nullopt);
}

void ShipEditor::fillSelector() {
  for (int position = 0; position < kCatalogueEntries; ++position)
    view_.appendSelectorItem(AnsiToUtf8(game_.catalogue.name(position)));
}

void ShipEditor::setEditGroupsEnabled(bool enabled) {
  editGroupsEnabled_ = enabled;
  for (const Control group : kEditGroups) view_.setEnabled(group, enabled);
}

void ShipEditor::showSpinPositions() {
  for (int tag = 1; tag <= kSpinControls; ++tag)
    view_.setSpinPosition(tag, held_.display.get(kSpinFields[static_cast<std::size_t>(tag - 1)]));
}

void ShipEditor::clearSelection() {
  ClearCraftDisplay();
  ResetAttributeControls();
}

void ShipEditor::searchSelected(int position) {
  view_.setPanelText(Panel::Status, kSearching, Paint::AtOnce);
  view_.setPanelText(Panel::Found, "", Paint::AtOnce);
  view_.setPanelText(Panel::Offset, "", Paint::AtOnce);
  const std::string& key = game_.catalogue.key(position);
  view_.setPanelText(Panel::Prefix, AnsiToUtf8(key), Paint::Deferred);

  auto found = game_.file->search(key);
  if (!found) {
    showNoBlock(kSearchFailed);
    view_.showMessage(
        MessageKind::Error, "Search failed",
        Explained(game_.gameFileName() + " could not be searched for " + game_.craftName(position), found.error(), ""));
    return;
  }
  if (!found->has_value()) {
    showNoBlock(kSearchDone);
    return;
  }
  const RecordOffset offset = **found;
  auto craft = game_.file->read(offset);
  if (!craft) {
    showUnreadBlock(position, offset, craft.error());
    return;
  }
  showFound(offset, *craft);
}

// The key was found, but its block cannot be read, above all one cut short
// by the end of the file: the offset is shown, and nothing is held, shown as
// the craft's values, edited or written.
void ShipEditor::showUnreadBlock(int position, RecordOffset offset, const Error& error) {
  const bool pastEnd = error.kind == ErrorKind::BlockPastEnd;
  view_.setPanelText(Panel::Found, kFound, Paint::AtOnce);
  view_.setPanelText(Panel::Offset, std::to_string(offset), Paint::AtOnce);
  record_.reset();
  ResetAttributeControls();
  setStatus(pastEnd ? kBlockIncomplete : kReadFailed);
  const std::string headline = "The attribute block of " + game_.craftName(position) + " at offset " +
                               std::to_string(offset) + (pastEnd ? " is incomplete" : " could not be read");
  view_.showMessage(pastEnd ? MessageKind::Warning : MessageKind::Error,
                    pastEnd ? "Craft block incomplete" : "Read failed",
                    Explained(headline, error, "Its values cannot be shown, and nothing can be written there."));
}

void ShipEditor::showFound(RecordOffset offset, const HeldCraft& craft) {
  view_.setPanelText(Panel::Found, kFound, Paint::AtOnce);
  view_.setPanelText(Panel::Offset, std::to_string(offset), Paint::AtOnce);
  record_ = offset;
  held_ = craft;
  view_.setPanelText(Panel::TotalMissile, std::to_string(held_.display.totalMissiles()), Paint::Deferred);
  // Both boxes are unticked here, so only a flag of 1 changes a box; any
  // other flag value stays held as read.
  tickBox(kTagHyperdriveBox, held_.display.get(Field::Hyperdrive) == 1);
  tickBox(kTagShieldBox, held_.display.get(Field::ShieldEquipped) == 1);
  setStatus(kSearchDone);
  showSpinPositions();
}

// The boxes first: a box that changes state stores 0 or 1, and a flag held
// as read (say 2) must come back as it was.
void ShipEditor::showHeld(const HeldCraft& craft) {
  tickBox(kTagHyperdriveBox, craft.display.get(Field::Hyperdrive) == 1);
  tickBox(kTagShieldBox, craft.display.get(Field::ShieldEquipped) == 1);
  held_ = craft;
  view_.setPanelText(Panel::TotalMissile, record_ ? std::to_string(held_.display.totalMissiles()) : "",
                     Paint::Deferred);
  showSpinPositions();
}

void ShipEditor::showNoBlock(std::string_view status) {
  view_.setPanelText(Panel::Found, kNotFound, Paint::Deferred);
  setStatus(status);
  record_.reset();
}

bool ShipEditor::writeHeld(RecordOffset offset, int position) {
  auto report = game_.file->write(offset, game_.catalogue.key(position), held_);
  if (!report) {
    reportWriteFailure(report.error(), position);
    return false;
  }
  setStatus(kWriteDone, Paint::AtOnce);
  showWritten(offset, report->rawWritten);
  // The game file makes a backup only while none exists, so this is told once.
  if (report->backupMade) {
    commands_.checkBackup();
    commands_.showCommands();
  }
  if (report->backupMade)
    view_.showMessage(MessageKind::Information, "Backup made", BackupMadeText(game_, *report->backupMade));
  return true;
}

// What the file holds now, read under the write's lock: the write kept the
// fields it did not change, which another program may have changed meanwhile.
void ShipEditor::showWritten(RecordOffset offset, const CraftAttributes& rawWritten) {
  auto inFile = game_.file->read(offset);
  if (!inFile) {
    // The written fields were read back by the write itself; later writes
    // compare against them.
    held_.raw = rawWritten;
    return;
  }
  showHeld(*inFile);
  const std::vector<Field> changed = DifferingFields(inFile->raw, rawWritten);
  if (changed.empty()) return;
  view_.showMessage(MessageKind::Warning, "Changed by another program",
                    FieldList(changed) + (changed.size() == 1 ? " was" : " were") +
                        " changed by another program while the craft was shown. Your changes were written "
                        "beside theirs; the window now shows what " +
                        game_.gameFileName() + " holds.");
}

// Back to Editing before the message, whose advice (press the write button
// to retry, or Esc) holds while it is open; a pick in a free selector would
// drop the values unasked.
void ShipEditor::reportWriteFailure(const Error& error, int position) {
  setStatus(kWriteFailed, Paint::AtOnce);
  resumeEdit();
  // Only a backup that still counts as one may be named as the saved original.
  std::optional<std::filesystem::path> backup;
  if (auto opened = game_.file->openBackup(); opened) {
    (void)(*opened)->close();  // opened for reading only; a failed close loses nothing
    backup = BackupPath(game_.file->path());
  }
  const std::string headline =
      "The values of " + game_.craftName(position) + " could not be written to " + game_.gameFileName();
  view_.showMessage(MessageKind::Error, "Write failed",
                    Explained(headline, error, WriteFailureAdvice(error.kind, backup)));
}

void ShipEditor::setStatus(std::string_view text, Paint paint) {
  view_.setPanelText(Panel::Status, std::string(text), paint);
  if (text == kWriteDone)
    writtenAt_ = std::chrono::system_clock::now();
  else
    writtenAt_.reset();
}

bool ShipEditor::editable() const { return game_.file && game_.file->writable(); }

}  // namespace vellmora
