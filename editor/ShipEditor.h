#pragma once
// The ship editor: all of the program's state and behaviour. Window events come
// in as the operations below; every visible effect goes out through
// ShipEditorView; every byte of the game folder goes through the craft library.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "os/FileSystem.h"
#include "craft/GameFile.h"
#include "craft/Locator.h"
#include "stores/SearchSteps.h"
#include "editor/ShipEditorView.h"
#include "mods/CraftChanges.h"
#include "mods/ModPlan.h"
#include "mods/StackReapply.h"
#include "mods/StackSteps.h"

namespace vellmora {

// Where Start looks for the game: a folder the user named (on the command
// line) is used as it is; otherwise the working directory if the game is
// there, then the folder remembered from the last run, then the stores'
// libraries `findGames` searches (one game found is opened, several are
// offered in a list), then the user is asked.
struct StartFolder {
  std::optional<std::filesystem::path> given;
  std::filesystem::path workingDirectory;
  std::function<GameSearchResult()> findGames = nullptr;  // none: no search
};

// The command line `[FOLDER] [MODFILE...]` (the arguments after the program's
// name): the first argument is the folder if it is one, else the first mod
// file, so mod files dropped onto the program's icon open the game as usual
// and are applied, as one stack in their order.
struct StartRequest {
  StartFolder folder;
  std::vector<std::filesystem::path> modFiles;
};
[[nodiscard]] StartRequest ReadStartArguments(FileSystem& fs,
                                                            const std::vector<std::filesystem::path>& arguments,
                                                            const std::filesystem::path& workingDirectory);

// What keeps `folder` from being a game folder ("no data/Ship.dat", ...), if anything.
[[nodiscard]] std::optional<std::string> MissingGameFiles(FileSystem& fs, const std::filesystem::path& folder);

// What a failed write of `kind` advises: whether the game file may hold part
// of the new values, what to do, and where the backup lies if it may.
[[nodiscard]] std::string WriteFailureAdvice(ErrorKind kind, const std::optional<std::filesystem::path>& backup);

class ShipEditor {
 public:
  // Waiting: a write waits for another editor's lock; nothing can be edited
  // or picked until it is written, given up, or undone with Esc.
  enum class Mode { Browsing, Editing, Waiting };

  ShipEditor(ShipEditorView& view, FileSystem& fs, StartFolder start);
  // gameFolder holds data/Ship.dat and z_vlm__.exe, and is used as it is.
  ShipEditor(ShipEditorView& view, FileSystem& fs, std::filesystem::path gameFolder);

  void Start();                                // FormCreate
  void OpenGameFolder();                       // the Open game folder command (Ctrl+O)
  void ExportChanges();                        // Export changes... (Ctrl+E)
  void ApplyModFile();                         // Apply mod file... (Ctrl+M)
  void ApplyModFileAt(const std::filesystem::path& file);
  // FormDragDrop, and MODFILE... at start: several files are previewed and applied as one stack, in order.
  void ApplyModFilesAt(const std::vector<std::filesystem::path>& files);
  void ShowMods();                             // Mods... (Ctrl+L): the stack of applied mods
  void RevertCraft();                          // Revert this craft
  void RestoreOriginal();                      // Restore the original game file...
  void SelectEntry(int position);              // CboSelectChange
  void SetSpinValue(int tag, int position);    // UDMiss1Click
  void EnterValue(int tag);                    // PnlMissCapSetValue: F2, a double click or "Set value..."
  void SetEquipment(int tag, bool ticked);     // ChkEqShieldClick
  void BeginEdit();                            // ChkEqShieldEnter
  void Write();                                // BtnUpdateClick
  void RetryWrite();                           // TmrLockWaitTimer
  void DiscardEdit();                          // FormKeyDown: the Escape key
  [[nodiscard]] bool CloseQuery();             // FormCloseQuery: whether the window may close
  void CloseEditor();                          // FormClose
  // The desktop session ends (log-off, shut-down): whether it may go ahead.
  // `mayAsk` is whether the session lets the program ask its question.
  [[nodiscard]] bool SessionEndQuery(bool mayAsk);

  [[nodiscard]] Mode mode() const { return mode_; }
  // The user cancelled the choice of a game folder at start: the program ends.
  [[nodiscard]] bool stopped() const { return stopped_; }
  [[nodiscard]] const std::filesystem::path& gameFolder() const { return gameFolder_; }
  [[nodiscard]] const std::optional<RecordOffset>& record() const { return record_; }
  [[nodiscard]] const CraftAttributes& values() const { return held_.display; }
  // The row of this spin control's tag, where its arrows could be clicked
  // now (a game file that can be written, no write waiting, the edit groups
  // enabled, the shield's row only while its box is ticked); none elsewhere.
  [[nodiscard]] std::optional<ValueEntry> ValueEntryFor(int tag) const;

 private:
  // Members and helpers are the implementation's; see ShipEditor.cpp.
  ShipEditorView& view_;
  FileSystem& fs_;
  StartFolder start_;
  std::filesystem::path gameFolder_;
  CraftCatalogue catalogue_;
  std::optional<GameFile> gameFile_;
  std::optional<RecordOffset> record_;
  HeldCraft held_;
  HeldCraft unedited_;  // held_ as it was when the edit began
  Mode mode_ = Mode::Browsing;
  bool tickingBoxes_ = false;
  bool editGroupsEnabled_ = false;
  bool controlsLocked_ = false;  // the game file can only be browsed, and the controls say so  // the editor itself is setting the equipment boxes
  std::optional<int> selected_;  // the catalogue position last picked
  bool catalogueLoaded_ = false;
  int lockTriesLeft_ = 0;  // while Waiting: timer ticks until the write gives up
  bool stopped_ = false;
  // Where the search found the folder about to be opened, to be told once.
  std::optional<FoundGame> foundAt_;
  // Why there is no true backup to compare with and put back from; none while there is one.
  std::optional<std::string> noBackup_ = std::string();

  [[nodiscard]] std::optional<std::filesystem::path> FindGameFolder();
  [[nodiscard]] std::optional<std::filesystem::path> AskForGameFolder();
  [[nodiscard]] std::optional<std::filesystem::path> SearchOrAsk(const std::optional<std::string>& gone);
  [[nodiscard]] std::optional<std::filesystem::path> ChooseFoundFolder(const GameSearchResult& search);
  void OpenFolder(const std::filesystem::path& folder);
  [[nodiscard]] bool SettleUnwrittenEdits(std::string_view question);
  void CloseGameFolder();
  void SelectCraftOrHeading(int position);
  [[nodiscard]] mods::GameRef Game();
  [[nodiscard]] bool ReadyToChange(std::string_view what, std::string_view question);
  void CheckBackup();
  void ShowCommands();
  void Reread();
  // A mod file read and checked against the game, to become one layer.
  struct ModToApply {
    std::filesystem::path path;
    mods::ModFile mod;
    mods::StackFile layer;
    mods::ApplyPlan shown;  // what the preview showed of it
  };
  [[nodiscard]] std::optional<ModToApply> ReadAndPlan(const std::filesystem::path& file);
  [[nodiscard]] mods::StackGame Stack();
  // A record's UTC stamp as the player's dates read; the stamp itself if it is no stamp.
  [[nodiscard]] std::string ShownTime(const std::string& utcStamp) const;
  [[nodiscard]] std::optional<std::string> WhyUnchangeable() const;
  [[nodiscard]] ModStackList StackListOf(const mods::StackView& stack) const;
  // Asks first, with what goes back; then writes as the tool's remove does.
  void TakeOffLayer(std::size_t index);
  // After a game update, or a game that is the original again, under a
  // record: asks, showing the library's plan, then applies the record again.
  void OfferReapply();
  [[nodiscard]] std::string ReapplyText(const mods::ReapplyPlan& plan) const;
  // The files as layers on the stack, in order, with every conflict when forced.
  [[nodiscard]] Result<mods::StackPlan> PlanOnStack(const mods::StackView& stack, const std::vector<ModToApply>& toApply,
                                                    bool force) const;
  // Under the lock, planned again: refused unless the game still is as the preview showed.
  [[nodiscard]] Result<mods::StepDone> ApplyAsLayers(const std::vector<ModToApply>& toApply, bool force);
  // The craft at `position` back as the backup holds it, out of every layer.
  [[nodiscard]] Result<mods::StepDone> RevertThroughStack(int position);
  // What a field of `file` covers: "set by layer 2, Fighters: 7 -> 9", "your own edit: 7 -> 9", or "".
  [[nodiscard]] std::string CoverText(const mods::StackView& stack, const mods::StackPlan& onStack, const ModToApply& file,
                                      const mods::PlannedField& field) const;
  [[nodiscard]] ModPreview PreviewOf(const std::vector<ModToApply>& toApply, const mods::StackView& stack,
                                     const mods::StackPlan& onStack) const;
  // Takes the lock, plans again under it, and writes all of the changes or none.
  template <class Plan>
  [[nodiscard]] Result<mods::CraftWritesDone> WriteChanges(Plan plan);
  // A command's end, in the status bar and a message (which names the backup it made, if any).
  void TellCommandDone(std::string_view status, std::string_view title, std::string text,
                       const std::optional<std::filesystem::path>& backupMade);
  void TellCommandFailed(std::string_view title, const std::string& headline, const Error& error);
  void ClearCraftDisplay();
  void ResetAttributeControls();
  void TickBox(int tag, bool ticked);
  void ResumeEdit();
  // Loads the catalogue, telling the user of a problem with it; returns that
  // problem's status text, if any.
  [[nodiscard]] std::optional<std::string_view> LoadCatalogueProblemStatus();
  // The status text of a start-up problem with the game file, if any.
  [[nodiscard]] std::optional<std::string_view> OpenGameFile();
  [[nodiscard]] bool RetryOpenInUse(const Error& error, bool openedForReading);
  [[nodiscard]] std::optional<std::string_view> ReportUnopened(const Error& error);
  [[nodiscard]] bool RetryReadOnly(const Error& why);
  void LockReadOnlyControls();
  void UnlockControls();
  void FillSelector();
  void SetEditGroupsEnabled(bool enabled);
  void ShowSpinPositions();
  void ClearSelection();
  void SearchSelected(int position);
  void ShowFound(RecordOffset offset, const HeldCraft& craft);
  void ShowUnreadBlock(int position, RecordOffset offset, const Error& error);
  void ShowNoBlock(std::string_view status);
  [[nodiscard]] bool WriteEdit();
  void EndEdit();
  [[nodiscard]] bool WriteUnder(Result<GameFileLock> lock);
  void StartLockWait();
  void StopLockWait();
  [[nodiscard]] bool WriteHeld(RecordOffset offset, int position);
  void ShowWritten(RecordOffset offset, const CraftAttributes& rawWritten);
  void ShowHeld(const HeldCraft& craft);
  [[nodiscard]] bool HasUnwrittenEdits() const;
  void ReportWriteFailure(const Error& error, int position);
  void SetStatus(std::string_view text, Paint paint = Paint::Deferred);
  [[nodiscard]] std::string CraftName(int position) const;
  [[nodiscard]] std::string GameFileName() const;
  [[nodiscard]] bool Editable() const;
};

}  // namespace vellmora
