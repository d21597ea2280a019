#pragma once
// editor/ holds the editing state machine of the window and its texts,
// behind the abstract view declared here: no widget, so every flow is tested
// with a fake view. It stands on mods/, stores/, craft/ and os/.
//
// What the ship editor needs of its window: plain display operations. The
// editor holds all state and calls these; the window never decides anything.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "craft/Attributes.h"
#include "editor/CraftTableList.h"
#include "editor/ValueEntry.h"

namespace vellmora {

// GCC's -Wshadow takes the scoped enumerator Panel::Status for a shadow of
// vellmora::Status (Result.h); it cannot shadow anything, so the warning is off here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#endif
enum class Panel { Status, Found, Offset, Prefix, TotalMissile };
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The controls and groups the editor enables and disables (and gives tips).
// SpinArrows are all the spin controls, EquipmentBoxes both equipment boxes;
// PnlStatus, the status panel, only takes tips.
enum class Control {
  MultiplierGroup,
  GameValues,
  Additional,
  UDShield,
  BtnUpdate,
  CboSelect,
  SpinArrows,
  EquipmentBoxes,
  PnlStatus
};

// AtOnce: the panel is repainted before the operation goes on (the scan that
// follows blocks the window, and "Searching..." must be visible during it).
enum class Paint { Deferred, AtOnce };

enum class MessageKind { Information, Warning, Error };

enum class TimeShown { DateAndTime, TimeOnly };

// The answers to the question asked when the window closes with edits that
// were not written: write them, drop them, or keep the window open.
enum class UnwrittenAnswer { Write, Discard, Stay };

// The commands of the window's context menu, each with its shortcut.
enum class Command {
  OpenGameFolder,
  ExportChanges,
  ApplyModFile,
  ShowMods,
  ShowCraftTable,
  RevertCraft,
  RestoreOriginal
};

// What applying would do to one field, for the preview to mark it by.
enum class PreviewVerdict { WillChange, AlreadyHolds, StartDiffers, Refused };

// One field of a mod file as it would meet this game: each text as shown.
struct ModPreviewRow {
  std::string craft;    // as the selector names it
  std::string field;    // the window's caption: "Laser 1 (Primary)"
  std::string here;     // the value in this game, in display units ("" where the craft was not found)
  std::string mod;      // the value in the mod file, in display units
  std::string verdict;  // "Will change", "Already as in the mod", "Differs: ...", "Conflicts with ...", "Refused: ..."
  PreviewVerdict kind;
  std::string covers;  // what it covers: "set by layer 2, Fighter Rebalance: 7 -> 9", "your own edit: 7 -> 9", or ""
  std::string stored = {};  // "Laser1", the name mod files store it under
  std::string file = {};    // the mod file it comes from, by its name
};

// A mod file as its own notes describe it; each "" where it says nothing.
struct PreviewFile {
  std::string name;  // the file's name
  std::string path;  // where it is, whole
  std::string title;
  std::string author;
  std::string description;
};

// What applying a mod file would do, field by field, before anything is written.
struct ModPreview {
  std::string title;    // names the mod file
  std::string summary;  // what the rows add up to
  std::vector<ModPreviewRow> rows;
  bool canApply;                        // nothing refused and no starting value differs
  bool canForce;                        // nothing refused, but starting values differ: "Apply anyway"
  std::string noApply;                  // why Apply is not offered, where it is not
  std::vector<PreviewFile> files = {};  // in the order they are applied
};

enum class PreviewAnswer { Apply, ApplyAnyway, Cancel };

// One field of a layer that something above it covers, each text as shown.
struct CoveredRow {
  std::string field;  // "Sparrowhawk, Pitch"
  std::string by;     // "layer 2, Fighter Rebalance", "your own edit"
};

// One applied mod file in the stack, as the Mods list shows it.
struct LayerRow {
  std::string name;     // "1. Fighter Rebalance": its number, then its title, else its file name
  std::string author;   // "" when the mod file names none
  std::string details;  // "fighters.json, applied 26/12/2026 00:34, 3 craft, 12 fields": local time
  std::vector<CoveredRow> covered;
  bool enabled = true;  // disabled: kept in the record, its fields show what lies beneath
};

// The stack of applied mods, bottom to top, then the player's own edits.
struct ModStackList {
  std::string title;    // names the game file
  std::string summary;  // what the list holds, or why there is no record yet
  std::vector<LayerRow> layers;
  std::vector<std::string> ownEdits;        // "Sparrowhawk, Pitch 7 -> 9"
  std::optional<std::string> unchangeable;  // why Apply and Take off are not offered now
  // The recorded mods are off (a reinstall) or an update is not yet re-applied.
  bool reapplyOffered = false;
  std::optional<std::size_t> chosen;  // the layer chosen when shown: the one the last step moved
};

// The answer to the list: closed, Apply mod file..., Open the mods folder,
// Re-apply, or a step for one layer (Take off, Move up or down, the enabled box).
struct ModStackAnswer {
  enum class Kind { Close, ApplyModFile, TakeOff, OpenModsFolder, MoveUp, MoveDown, ToggleEnabled, Reapply };
  Kind kind = Kind::Close;
  std::size_t layer = 0;  // from 0, bottom to top, for the steps of one layer
};

// Where the player's own files may go: the documents folder ("" where the
// platform names none), and the folder of a portable program's settings.
struct ModsFolderPlaces {
  std::filesystem::path documents;
  std::optional<std::filesystem::path> portable;
};

// A game folder the search found, as the list of found folders shows it.
struct FoundFolderChoice {
  std::string folder;  // the full path
  std::string where;   // "the Steam library /home/a/.local/share/Steam"
};

// The answer to that list: one of its folders, the folder picker instead, or Cancel.
struct FoundFolderAnswer {
  enum class Kind { Folder, ChooseAnother, Cancel };
  Kind kind = Kind::Cancel;
  std::size_t index = 0;  // the folder chosen, for Kind::Folder
};

// The equipment boxes' tags, as the field table numbers them: the editor
// ticks them by name.
inline constexpr int kTagShieldBox = FieldInfoOf(Field::ShieldEquipped).tag;
inline constexpr int kTagHyperdriveBox = FieldInfoOf(Field::Hyperdrive).tag;

// The field behind a control's tag; none for a tag no control has.
[[nodiscard]] constexpr std::optional<Field> FieldOfControl(EditedWith kind, int tag) {
  for (const FieldInfo& info : kFields)
    if (info.editedWith == kind && info.tag == tag) return info.field;
  return std::nullopt;
}
// How many controls of a kind the window has, so tags run from 1 to this.
[[nodiscard]] constexpr int ControlCount(EditedWith kind) {
  int count = 0;
  for (const FieldInfo& info : kFields) count += info.editedWith == kind ? 1 : 0;
  return count;
}

class ShipEditorView {
 public:
  virtual ~ShipEditorView() = default;

  // Texts are UTF-8.
  virtual void setPanelText(Panel panel, const std::string& text, Paint paint) = 0;
  // Shows the position in the spin control's edit box; not a user click. The
  // position may lie outside the control's range: it is the true held value.
  virtual void setSpinPosition(int tag, int position) = 0;
  // Ticks or unticks an equipment box. A change of state must reach the
  // editor's SetEquipment for that box, as a real check box's click event does.
  virtual void setEquipmentTicked(int tag, bool ticked) = 0;
  virtual void setEnabled(Control control, bool enabled) = 0;
  virtual void appendSelectorItem(const std::string& text) = 0;
  // Whether an edit is open and not yet written: the selector is locked until
  // it is written or discarded, and the window shows it as desktop editors do.
  virtual void showUnwrittenEdits(bool unwritten) = 0;
  // A message the user must read (a standard message box in the window).
  virtual void showMessage(MessageKind kind, const std::string& title, const std::string& text) = 0;
  // A standard question with the three answers above, asked once per close.
  [[nodiscard]] virtual UnwrittenAnswer askAboutUnwrittenEdits(const std::string& title, const std::string& text) = 0;
  // A standard message with Retry and Cancel: true for Retry.
  [[nodiscard]] virtual bool askRetry(MessageKind kind, const std::string& title, const std::string& text) = 0;
  // The tip shown over a control (each control of a set), also while it is
  // disabled; an empty text puts back the control's own tip, if it has one.
  virtual void setToolTip(Control control, const std::string& text) = 0;
  // Runs the editor's RetryWrite every `interval` from the window's event
  // loop, until stopped; the window repaints and takes input in between.
  virtual void startLockWaitTimer(std::chrono::milliseconds interval) = 0;
  virtual void stopLockWaitTimer() = 0;

  // The platform's folder picker under `title`, starting in `start` ("": where
  // the platform likes); none when the user cancels.
  [[nodiscard]] virtual std::optional<std::filesystem::path> chooseGameFolder(const std::string& title,
                                                                              const std::filesystem::path& start) = 0;
  // In the picker's place when the search found several game folders: a
  // short list of them under `title`, with "Choose another folder..." for
  // the picker; `notes` say what could not be searched.
  [[nodiscard]] virtual FoundFolderAnswer chooseFoundGameFolder(const std::string& title,
                                                                const std::vector<FoundFolderChoice>& found,
                                                                const std::vector<std::string>& notes) = 0;
  // The game folder kept from the last run, if any; and the one to keep.
  [[nodiscard]] virtual std::optional<std::filesystem::path> rememberedGameFolder() = 0;
  virtual void rememberGameFolder(const std::filesystem::path& folder) = 0;
  // The folder the editor works on: its name where the user sees it at a
  // glance, the full path nearby (with where the search found it, if it did).
  virtual void showGameFolder(const std::string& name, const std::string& fullPath) = 0;
  // The game file can only be browsed, and why; none once it can be written.
  // Said in the title and beside the folder's path.
  virtual void showBrowseOnly(const std::optional<std::string>& why) = 0;
  // A command can be chosen, or not and why (said where the command is offered).
  virtual void setCommandAvailable(Command command, bool available, const std::string& reason) = 0;
  // The craft selector's items all go (before another folder's catalogue fills it).
  virtual void clearSelector() = 0;
  // The platform's save dialog for a mod file, offering `suggested` (a file
  // name) in `folder`; none when the user cancels.
  [[nodiscard]] virtual std::optional<std::filesystem::path> chooseExportFile(const std::string& title,
                                                                              const std::filesystem::path& folder,
                                                                              const std::string& suggested) = 0;
  // Where the player's mod files may be kept.
  [[nodiscard]] virtual ModsFolderPlaces modsFolderPlaces() = 0;
  // The folder in the platform's file manager.
  virtual void showFolder(const std::filesystem::path& folder) = 0;
  // The platform's open dialog for a mod file; none when the user cancels.
  [[nodiscard]] virtual std::optional<std::filesystem::path> chooseModFile(const std::string& title,
                                                                           const std::filesystem::path& folder) = 0;
  // Shows the preview and returns the button chosen; Apply and Apply anyway
  // are offered only as the preview allows.
  [[nodiscard]] virtual PreviewAnswer previewMod(const ModPreview& preview) = 0;
  // The list of applied mods; Apply mod file... and Take off are offered
  // only when `list.unchangeable` is empty, Take off only with a layer chosen.
  [[nodiscard]] virtual ModStackAnswer showModStack(const ModStackList& list) = 0;
  // The table of every craft, with `held` typed into its cells again; the
  // cells take what the "Set value..." input takes. Made when first shown.
  [[nodiscard]] virtual CraftTableAnswer showCraftTable(const CraftTableList& list,
                                                        const std::vector<CraftTableEdit>& held) = 0;
  // The selector shows the entry at `position`, as if picked; no change event.
  virtual void showSelectorItem(int position) = 0;
  // A yes-or-no question whose yes button says what it does ("Revert").
  [[nodiscard]] virtual bool confirm(const std::string& title, const std::string& text, const std::string& yes) = 0;
  // A question whose answers are `now` (what it does: "Re-apply") and "Not
  // now", which is the default and Esc's: true for `now`.
  [[nodiscard]] virtual bool askNowOrLater(const std::string& title, const std::string& text,
                                           const std::string& now) = 0;
  // The input for the value of the row with `entry`'s tag, saying its range
  // and holding its current value, selected; what the user typed, none when
  // cancelled. The focus then goes back to the row's box.
  [[nodiscard]] virtual std::optional<std::string> askValue(const ValueEntry& entry) = 0;
  // The text the value boxes group thousands with (UTF-8).
  [[nodiscard]] virtual std::string digitGroupSeparator() const = 0;
  // A moment in the system's short format and local time: its date and time, or the time alone.
  [[nodiscard]] virtual std::string localTime(std::chrono::system_clock::time_point when, TimeShown shown) const = 0;
};

}  // namespace vellmora
