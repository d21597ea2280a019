#pragma once
// The ship editor: the editing state machine behind the window. Window events
// come in as the operations below; every visible effect goes out through
// ShipEditorView; every byte of the game folder goes through the craft and mod
// libraries. Finding the folder, the mod commands and the stack's actions are
// parts of their own that it owns.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Locator.h"
#include "editor/GameFolderChooser.h"
#include "editor/ModCommands.h"
#include "editor/OpenGame.h"
#include "editor/ShipEditorView.h"
#include "editor/CraftTableActions.h"
#include "editor/StackActions.h"
#include "os/FileSystem.h"

namespace vellmora {

// What a failed write of `kind` advises: whether the game file may hold part
// of the new values, what to do, and where the backup lies if it may.
[[nodiscard]] std::string WriteFailureAdvice(ErrorKind kind, const std::optional<std::filesystem::path>& backup);

class ShipEditor : private EditorSteps {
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
  void ShowCraftTable();                       // All craft... (Ctrl+T): every craft side by side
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
  [[nodiscard]] const std::filesystem::path& gameFolder() const { return game_.folder; }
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
  OpenGame game_;
  GameFolderChooser folders_;
  ModCommands commands_;
  StackActions stack_;
  CraftTableActions table_;
  std::optional<RecordOffset> record_;
  HeldCraft held_;
  HeldCraft unedited_;  // held_ as it was when the edit began
  Mode mode_ = Mode::Browsing;
  bool tickingBoxes_ = false;  // the editor itself is setting the equipment boxes
  bool editGroupsEnabled_ = false;
  bool controlsLocked_ = false;  // the game file can only be browsed, and the controls say so
  std::optional<int> selected_;  // the catalogue position last picked
  int lockTriesLeft_ = 0;  // while Waiting: timer ticks until the write gives up
  bool stopped_ = false;

  [[nodiscard]] bool readyToChange(std::string_view what, std::string_view question) override;
  void reread() override;
  [[nodiscard]] std::optional<int> shownCraft() const override;

  void OpenFolder(const std::filesystem::path& folder);
  [[nodiscard]] bool SettleUnwrittenEdits(std::string_view question);
  void CloseGameFolder();
  void SelectCraftOrHeading(int position);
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
  [[nodiscard]] bool Editable() const;
};

}  // namespace vellmora
