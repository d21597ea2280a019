#pragma once
// ui/ holds the drawing: the main window, its controls and dialogs in Qt 6
// Widgets, showing what the editor's view operations say and deciding
// nothing. It stands on editor/ and the folders below it.
//
// The main window, TMainFrm: every control of the four pages at its fixed
// place. The ship editor's display operations (ShipEditorView) come in here
// and change only what they name; the user's events leave through the
// controls' own signals, which the event table connects to the ship editor.

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QString>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/ShipEditorView.h"
#include "ui/Controls.h"
#include "ui/CraftTableDialog.h"
#include "ui/UpDown.h"
#include "ui/ValueRows.h"
#include "ui/ValueBox.h"

namespace vellmora::ui {

inline constexpr int kClientWidth = 371;
inline constexpr int kClientHeight = 541;
inline constexpr int kSpinControlCount = ControlCount(EditedWith::SpinControl);
inline constexpr int kEquipmentBoxCount = ControlCount(EditedWith::CheckBox);
inline constexpr char kWindowTitle[] = "Vellmora Editor";
inline constexpr int kCommandCount = 7;
// The property that holds a control's own tip, which a tip the editor set
// for a while gives way to again.
inline constexpr char kOwnToolTip[] = "ownToolTip";

// A path as Qt shows it, and back, in every platform's encoding.
[[nodiscard]] QString PathToQString(const std::filesystem::path& path);

// The setting that keeps the game folder (relative to a portable program's folder, in its ini).
inline constexpr char kGameFolderKey[] = "gameFolder";
[[nodiscard]] std::filesystem::path QStringToPath(const QString& text);

// Where a window frame of `frame` size goes on a screen's `available` area:
// centred; where it is larger than the area, against the area's top or left
// edge, so the title bar and the selector stay on the screen.
[[nodiscard]] QPoint FramePosition(QSize frame, const QRect& available);

class WindowStyle;
class ValueInput;
class CommandMenus;

class TMainFrm : public QWidget, public ShipEditorView {
  Q_OBJECT

 public:
  using MessageHandler = std::function<void(MessageKind kind, const QString& title, const QString& text)>;
  // Runs a question box and returns the button chosen.
  using QuestionHandler = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
  // Runs a file dialog and returns the names chosen, none when cancelled.
  using FileDialogHandler = std::function<QStringList(QFileDialog& dialog)>;
  // Runs the mod preview and returns its result code.
  using PreviewHandler = std::function<int(QDialog& dialog)>;
  // Runs a row's value input and returns its result code.
  using ValueInputHandler = std::function<int(ValueInput& input)>;
  // Opens a folder in the platform's file manager (tests replace it).
  using FolderOpener = std::function<void(const QString& folder)>;

  explicit TMainFrm(QWidget* parent = nullptr);

  void setPanelText(Panel panel, const std::string& text, Paint paint) override;
  void setSpinPosition(int tag, int position) override;
  void setEquipmentTicked(int tag, bool ticked) override;
  void setEnabled(Control control, bool enabled) override;
  using QWidget::setEnabled;
  void appendSelectorItem(const std::string& text) override;
  void showUnwrittenEdits(bool unwritten) override;
  void showMessage(MessageKind kind, const std::string& title, const std::string& text) override;
  [[nodiscard]] UnwrittenAnswer askAboutUnwrittenEdits(const std::string& title, const std::string& text) override;
  [[nodiscard]] bool askRetry(MessageKind kind, const std::string& title, const std::string& text) override;
  void setToolTip(Control control, const std::string& text) override;
  using QWidget::setToolTip;
  void startLockWaitTimer(std::chrono::milliseconds interval) override;
  void stopLockWaitTimer() override;
  [[nodiscard]] std::optional<std::filesystem::path> chooseGameFolder(const std::string& title,
                                                                      const std::filesystem::path& start) override;
  [[nodiscard]] FoundFolderAnswer chooseFoundGameFolder(const std::string& title,
                                                        const std::vector<FoundFolderChoice>& found,
                                                        const std::vector<std::string>& notes) override;
  [[nodiscard]] std::optional<std::filesystem::path> rememberedGameFolder() override;
  void rememberGameFolder(const std::filesystem::path& folder) override;
  void showGameFolder(const std::string& name, const std::string& fullPath) override;
  void showBrowseOnly(const std::optional<std::string>& why) override;
  void setCommandAvailable(Command command, bool available, const std::string& reason) override;
  void clearSelector() override;
  [[nodiscard]] std::optional<std::filesystem::path> chooseExportFile(const std::string& title,
                                                                      const std::filesystem::path& folder,
                                                                      const std::string& suggested) override;
  [[nodiscard]] std::optional<std::filesystem::path> chooseModFile(const std::string& title,
                                                                   const std::filesystem::path& folder) override;
  [[nodiscard]] PreviewAnswer previewMod(const ModPreview& preview) override;
  [[nodiscard]] ModStackAnswer showModStack(const ModStackList& list) override;
  [[nodiscard]] CraftTableAnswer showCraftTable(const CraftTableList& list,
                                                const std::vector<CraftTableEdit>& held) override;
  void showSelectorItem(int position) override;
  [[nodiscard]] bool confirm(const std::string& title, const std::string& text, const std::string& yes) override;
  [[nodiscard]] std::optional<std::string> askValue(const ValueEntry& entry) override;
  [[nodiscard]] std::string digitGroupSeparator() const override;
  [[nodiscard]] bool askNowOrLater(const std::string& title, const std::string& text, const std::string& now) override;
  [[nodiscard]] ModsFolderPlaces modsFolderPlaces() override;
  void showFolder(const std::filesystem::path& folder) override;
  [[nodiscard]] std::string localTime(std::chrono::system_clock::time_point when, TimeShown shown) const override;

  // Messages go to a standard message box unless a handler replaces it (a
  // test answers them this way instead of blocking on a modal box).
  void setMessageHandler(MessageHandler handler);
  // Questions likewise: the box is built here, the handler runs it (by
  // default modally) and a test answers it instead.
  void setQuestionHandler(QuestionHandler handler);
  // File and folder dialogs likewise.
  void setFileDialogHandler(FileDialogHandler handler);
  // And the mod preview, and a row's value input.
  void setPreviewHandler(PreviewHandler handler);
  // And the list of game folders found (ui/FoundFoldersDialog.cpp).
  void setFoundFoldersHandler(PreviewHandler handler);
  // And the list of applied mods (ui/ModStackDialog.cpp).
  void setModStackHandler(PreviewHandler handler);
  // Tests drive the table of every craft through this; none: it runs modally.
  void setCraftTableHandler(PreviewHandler handler);
  // The table, once it was first opened; null before.
  [[nodiscard]] CraftTableDialog* craftTable() const { return craftTable_.get(); }
  void setValueInputHandler(ValueInputHandler handler);
  void setFolderOpener(FolderOpener opener);
  // Where the game folder is remembered between runs: the user's settings
  // (the registry on Windows, the XDG config folder elsewhere) unless the
  // program or a test gives its own. A settings file of a portable program
  // folder keeps the game folder relative to `portableFolder` where it can.
  void setSettings(std::unique_ptr<QSettings> settings,
                   std::optional<std::filesystem::path> portableFolder = std::nullopt);

  // The context menu's commands, each also reachable by its shortcut.
  [[nodiscard]] QAction* commandAction(Command command) const;
  [[nodiscard]] QMenu* contextMenu();
  // The menus the Menu key, Shift+F10 and right clicks open; a value box's.
  [[nodiscard]] CommandMenus& commandMenus() const { return *commandMenus_; }
  // Speaks the status bar's results to screen readers.
  [[nodiscard]] const Announcer& announcer() const { return announcer_; }

  // The spin controls, index = tag - 1.
  [[nodiscard]] const std::array<UpDown*, kSpinControlCount>& spinControls() const { return spins_; }
  // ChkEqShield and ChkEqHyperdrive, index = tag - 1.
  [[nodiscard]] const std::array<CheckBox*, kEquipmentBoxCount>& equipmentBoxes() const { return boxes_; }

 signals:
  // The window is asked to close (system menu, close button, Alt+F4 or
  // close()); a handler that clears canClose keeps it open.
  void closeQuery(bool& canClose);
  // The window is closing.
  void closing();
  // The Escape key, wherever the focus is in the window.
  void escapePressed();
  // A file dropped onto the window: a mod file to apply.
  void filesDropped(const QStringList& paths);
  // F2 or a double click on a value box, or "Set value..." in its menu:
  // the row of the spin control with this tag is to take a typed value.
  void valueAsked(int tag);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildWindow();
  void checkSpinSlots() const;
  void fillShownPage();
  void buildShipPage();
  void buildSelectorRow();
  void buildNamesColumn();
  void buildMultiplierColumn();
  void buildValuesColumn();
  void buildAdditionalGroup();
  void buildRowParts(Column column, QWidget* parent);
  void buildStatusBar();
  BevelPanel* buildAboutPage();
  void chainTabOrder();
  void describeForScreenReaders();
  void buildCommands();
  void watchValueBoxes();
  void addRowEntries(QMenu& menu, ValueBox& box);
  void showFolderAndWritability();
  void placeOnScreen();
  void placeAgainOnceFramed();
  [[nodiscard]] QMargins frameMargins() const;
  [[nodiscard]] BevelPanel* panelFor(Panel panel) const;
  [[nodiscard]] QString resultToSpeak(const QString& status) const;
  [[nodiscard]] bool isCommandKey(const QKeyEvent& key) const;
  void focusAfterWrite();
  [[nodiscard]] std::vector<QWidget*> widgetsFor(Control control) const;
  [[nodiscard]] QWidget* addPage(const char* name, const char* caption);
  [[nodiscard]] std::optional<std::filesystem::path> runFileDialog(QFileDialog& dialog);
  [[nodiscard]] QSettings& settings();
  UpDown* addSpin(QWidget* parent, const char* name, QRect geometry, Field field, QLineEdit* buddy);

  MessageHandler messageHandler_;
  QuestionHandler questionHandler_;
  FolderOpener folderOpener_ = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  FileDialogHandler fileDialogHandler_;
  PreviewHandler previewHandler_;
  PreviewHandler foundFoldersHandler_;            // none: the list runs modally
  PreviewHandler modStackHandler_;                // none: the list runs modally
  PreviewHandler craftTableHandler_;              // none: the table runs modally
  std::unique_ptr<CraftTableDialog> craftTable_;  // made when first opened
  ValueInputHandler valueInputHandler_;
  std::unique_ptr<QSettings> settings_;
  std::optional<std::filesystem::path> portableFolder_;
  WindowStyle* windowStyle_ = nullptr;
  std::array<QAction*, kCommandCount> commands_{};
  QMenu* contextMenu_ = nullptr;
  std::array<UpDown*, kSpinControlCount> spins_{};
  std::array<CheckBox*, kEquipmentBoxCount> boxes_{};
  CommandMenus* commandMenus_ = nullptr;
  Announcer announcer_{*this};
  QPointer<QWidget> lastValueBox_;  // the value box that had the focus last
  // The frame margins the window was last placed with; a window manager may
  // tell the real ones only after the window is shown.
  std::optional<QMargins> placedWith_;
  bool placedWithFrame_ = false;
  // What the title and the status bar's tip say of the game folder.
  QString folderName_;
  QString folderPath_;
  std::optional<QString> browseOnlyBecause_;

 public:
  // The controls, under the names the handlers and the layout use.
  // Ticks while a write waits for another editor's lock.
  QTimer* TmrLockWait = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  // The controls of the Pilot, Mission and About pages are made when their
  // page is first opened; until then they are null.
  BevelPanel* Panel3 = nullptr;
  QWidget* TbShipEd = nullptr;
  QWidget* TbMissionEd = nullptr;
  BevelPanel* Panel2 = nullptr;
  QWidget* TabSheet1 = nullptr;

  QGroupBox* GroupBox1 = nullptr;
  QComboBox* CboSelect = nullptr;
  BevelPanel* Panel14 = nullptr;
  BevelPanel* PnlPrefix = nullptr;
  BevelPanel* Panel11 = nullptr;
  BevelPanel* Panel12 = nullptr;
  BevelPanel* Panel13 = nullptr;
  BevelPanel* Panel1 = nullptr;
  BevelPanel* PnlMultiplierGroup = nullptr;
  BevelPanel* PnlGameValues = nullptr;
  QGroupBox* GBAdditional = nullptr;
  GlyphButton* BtnUpdate = nullptr;
  BevelPanel* Panel30 = nullptr;

  BevelPanel* Panel4 = nullptr;
  BevelPanel* Panel5 = nullptr;
  BevelPanel* Panel20 = nullptr;
  BevelPanel* Panel6 = nullptr;
  BevelPanel* Panel7 = nullptr;
  BevelPanel* Panel21 = nullptr;
  QLabel* Label4 = nullptr;
  BevelPanel* Panel8 = nullptr;
  BevelPanel* Panel9 = nullptr;
  BevelPanel* Panel22 = nullptr;
  BevelPanel* Panel24 = nullptr;
  BevelPanel* Panel28 = nullptr;

  UpDown* UDMiss1 = nullptr;
  QLineEdit* PnlMissCap = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* PnlMissMult = nullptr;
  UpDown* UDMiss2 = nullptr;
  BevelPanel* Panel15 = nullptr;
  BevelPanel* Panel16 = nullptr;
  BevelPanel* Panel17 = nullptr;
  BevelPanel* Panel18 = nullptr;
  BevelPanel* Panel19 = nullptr;
  BevelPanel* Panel23 = nullptr;
  BevelPanel* Panel27 = nullptr;
  BevelPanel* Panel26 = nullptr;
  BevelPanel* Panel29 = nullptr;

  BevelPanel* PnlTotalMissile = nullptr;
  QLineEdit* PnlSpeedRate = nullptr;
  UpDown* UDSpeed = nullptr;
  QLineEdit* PnlAccelerate = nullptr;
  UpDown* UDAccel = nullptr;
  QLineEdit* PnlHullRate = nullptr;
  UpDown* UDHull = nullptr;
  QLineEdit* PnlPower = nullptr;
  UpDown* UDPower = nullptr;
  QLineEdit* PnlPitch = nullptr;
  UpDown* UDPitch = nullptr;
  QLineEdit* PnlRoll = nullptr;
  UpDown* UDRoll = nullptr;
  QLineEdit* PnlLaser1 = nullptr;
  UpDown* UDLaser1 = nullptr;
  QLineEdit* PnlLaser2 = nullptr;
  UpDown* UDLaser2 = nullptr;
  QLineEdit* PnlCounter = nullptr;
  UpDown* UDCounter = nullptr;

  CheckBox* ChkEqShield = nullptr;
  BevelPanel* Panel10 = nullptr;
  BevelPanel* PnlShldMult = nullptr;
  QLineEdit* PnlShield = nullptr;
  UpDown* UDShield = nullptr;
  CheckBox* ChkEqHyperdrive = nullptr;

  BevelPanel* Panel31 = nullptr;
  BevelPanel* PnlOffset = nullptr;
  BevelPanel* PnlFound = nullptr;
  BevelPanel* Panel33 = nullptr;
  BevelPanel* PnlStatus = nullptr;

  BevelPanel* Panel25 = nullptr;
  BevelPanel* Panel32 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  BevelPanel* Panel34 = nullptr;
  BevelPanel* Panel36 = nullptr;
  BevelPanel* Panel35 = nullptr;
  BevelPanel* Panel37 = nullptr;
  QLabel* Label5 = nullptr;
  BevelPanel* Panel40 = nullptr;
  BevelPanel* Panel41 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label6 = nullptr;
  BevelPanel* Panel38 = nullptr;
  BevelPanel* Panel39 = nullptr;
  QLabel* Label1 = nullptr;
};

}  // namespace vellmora::ui
