#pragma once
// The ship editor: the editing state machine behind the window. Window events
// come in as the operations below; every visible effect goes out through
// ShipEditorView; every byte of the game folder goes through the craft and mod
// libraries. Finding the folder, the mod commands and the stack's actions are
// parts of their own that it owns.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Locator.h"
#include "editor/EditorMessages.h"
#include "editor/GameFolderChooser.h"
#include "editor/ModCommands.h"
#include "editor/OpenGame.h"
#include "editor/ShipEditorView.h"
#include "editor/CraftTableActions.h"
#include "editor/StackActions.h"
#include "os/FileSystem.h"

namespace vellmora {

class ShipEditor : private EditorSteps {
 public:
  // Waiting: a write waits for another editor's lock; nothing can be edited
  // or picked until it is written, given up, or undone with Esc.
  enum class Mode { Browsing, Editing, Waiting };

  ShipEditor(ShipEditorView& view, FileSystem& fs, StartFolder start);
  // gameFolder holds data/Ship.dat and z_vlm__.exe, and is used as it is.
  ShipEditor(ShipEditorView& view, FileSystem& fs, std::filesystem::path gameFolder);

  void Start();           // FormCreate
  void openGameFolder();  // the Open game folder command (Ctrl+O)
  void exportChanges();   // Export changes... (Ctrl+E)
  void applyModFile();    // Apply mod file... (Ctrl+M)
  void applyModFileAt(const std::filesystem::path& file);
  // FormDragDrop, and MODFILE... at start: several files are previewed and applied as one stack, in order.
  void applyModFilesAt(const std::vector<std::filesystem::path>& files);
  void showMods();                           // Mods... (Ctrl+L): the stack of applied mods
  void showCraftTable();                     // All craft... (Ctrl+T): every craft side by side
  void revertCraft();                        // Revert this craft
  void restoreOriginal();                    // Restore the original game file...
  void SelectEntry(int position);            // CboSelectChange
  void SetSpinValue(int tag, int position);  // UDMiss1Click
  void enterValue(int tag);                  // PnlMissCapSetValue: F2, a double click or "Set value..."
  void SetEquipment(int tag, bool ticked);   // ChkEqShieldClick
  void BeginEdit();                          // ChkEqShieldEnter
  void Write();                              // BtnUpdateClick
  void retryWrite();                         // TmrLockWaitTimer
  void discardEdit();                        // FormKeyDown: the Escape key
  [[nodiscard]] bool closeQuery();           // FormCloseQuery: whether the window may close
  void CloseEditor();                        // FormClose
  // The desktop session ends (log-off, shut-down): whether it may go ahead.
  // `mayAsk` is whether the session lets the program ask its question.
  [[nodiscard]] bool sessionEndQuery(bool mayAsk);

  [[nodiscard]] Mode mode() const { return mode_; }
  // The user cancelled the choice of a game folder at start: the program ends.
  [[nodiscard]] bool stopped() const { return stopped_; }
  [[nodiscard]] const std::filesystem::path& gameFolder() const { return game_.folder; }
  [[nodiscard]] const std::optional<RecordOffset>& record() const { return record_; }
  [[nodiscard]] const CraftAttributes& values() const { return held_.display; }
  // The row of this spin control's tag, where its arrows could be clicked
  // now (a game file that can be written, no write waiting, the edit groups
  // enabled, the shield's row only while its box is ticked); none elsewhere.
  [[nodiscard]] std::optional<ValueEntry> valueEntryFor(int tag) const;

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
  // When the status last said "Write Done"; none once it says anything else.
  std::optional<std::chrono::system_clock::time_point> writtenAt_;
  int lockTriesLeft_ = 0;  // while Waiting: timer ticks until the write gives up
  bool stopped_ = false;

  [[nodiscard]] bool readyToChange(std::string_view what, std::string_view question) override;
  void reread() override;
  [[nodiscard]] std::optional<int> shownCraft() const override;

  void openFolder(const std::filesystem::path& folder);
  [[nodiscard]] bool settleUnwrittenEdits(std::string_view question);
  void closeGameFolder();
  void selectCraftOrHeading(int position);
  void ClearCraftDisplay();
  void ResetAttributeControls();
  void tickBox(int tag, bool ticked);
  void resumeEdit();
  // Loads the catalogue, telling the user of a problem with it; returns that
  // problem's status text, if any.
  [[nodiscard]] std::optional<std::string_view> loadCatalogueProblemStatus();
  // The status text of a start-up problem with the game file, if any.
  [[nodiscard]] std::optional<std::string_view> OpenGameFile();
  [[nodiscard]] bool retryOpenInUse(const Error& error, bool openedForReading);
  [[nodiscard]] std::optional<std::string_view> reportUnopened(const Error& error);
  [[nodiscard]] bool retryReadOnly(const Error& why);
  void lockReadOnlyControls();
  void unlockControls();
  void fillSelector();
  void setEditGroupsEnabled(bool enabled);
  void showSpinPositions();
  void clearSelection();
  void searchSelected(int position);
  void showFound(RecordOffset offset, const HeldCraft& craft);
  void showUnreadBlock(int position, RecordOffset offset, const Error& error);
  void showNoBlock(std::string_view status);
  [[nodiscard]] bool writeEdit();
  void endEdit();
  [[nodiscard]] bool writeUnder(Result<GameFileLock> lock);
  void startLockWait();
  void stopLockWait();
  [[nodiscard]] bool writeHeld(RecordOffset offset, int position);
  void showWritten(RecordOffset offset, const CraftAttributes& rawWritten);
  void showHeld(const HeldCraft& craft);
  [[nodiscard]] bool hasUnwrittenEdits() const;
  void reportWriteFailure(const Error& error, int position);
  void setStatus(std::string_view text, Paint paint = Paint::Deferred);
  [[nodiscard]] bool editable() const;
};

}  // namespace vellmora
