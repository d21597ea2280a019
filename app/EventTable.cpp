/*
 * Connects the window's signals to handlers that pass the work on to the ship editor. The editor
 * calls go through run(), which turns an exception into an error box, so nothing the editor throws
 * reaches Qt's event loop. The form and the editor are held by reference, so both must outlive
 * this object. No signal is connected to FormCreate: the owner calls it after construction.
 */
#include "app/EventTable.h"

#include <QGuiApplication>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

namespace vellmora::app {

MainFrmEvents::MainFrmEvents(ui::TMainFrm& form, ShipEditor& editor) : form_(form), editor_(editor) {
  // The answer travels back through the bool reference, so this relies on the handler running
  // directly inside the emit, as it does for objects of one thread.
  connect(&form, &ui::TMainFrm::closeQuery, this, &MainFrmEvents::FormCloseQuery);
  connect(&form, &ui::TMainFrm::closing, this, &MainFrmEvents::FormClose);
  // The signal comes from the application object, so QApplication must exist before this
  // constructor runs.
  connect(qApp, &QGuiApplication::commitDataRequest, this, &MainFrmEvents::SessionEndQuery);
  connect(&form, &ui::TMainFrm::escapePressed, this, &MainFrmEvents::FormKeyDown);
  // activated() is the user's choice only, by mouse or by any keyboard step;
  // items the program appends raise nothing.
  connect(form.CboSelect, &QComboBox::activated, this, &MainFrmEvents::CboSelectChange);
  for (ui::UpDown* spin : form.spinControls()) connect(spin, &ui::UpDown::clicked, this, &MainFrmEvents::UDMiss1Click);
  // F2, a double click or "Set value..." on any of the value boxes.
  connect(&form, &ui::TMainFrm::valueAsked, this, &MainFrmEvents::PnlMissCapSetValue);
  for (ui::CheckBox* box : form.equipmentBoxes()) {
    // toggled(), unlike clicked(), also follows the program's changes of state.
    connect(box, &ui::CheckBox::toggled, this, &MainFrmEvents::ChkEqShieldClick);
    connect(box, &ui::CheckBox::entered, this, &MainFrmEvents::ChkEqShieldEnter);
  }
  connect(form.BtnUpdate, &QPushButton::clicked, this, &MainFrmEvents::BtnUpdateClick);
  connect(form.TmrLockWait, &QTimer::timeout, this, &MainFrmEvents::TmrLockWaitTimer);
  // A new menu command needs a row here as well as its handler. The handlers take no argument; Qt
  // drops the checked state that triggered() carries.
  const std::pair<Command, void (MainFrmEvents::*)()> commands[] = {
      {Command::OpenGameFolder, &MainFrmEvents::OpenGameFolderClick},
      {Command::ExportChanges, &MainFrmEvents::ExportChangesClick},
      {Command::ApplyModFile, &MainFrmEvents::ApplyModFileClick},
      {Command::ShowMods, &MainFrmEvents::ModsClick},
      {Command::ShowCraftTable, &MainFrmEvents::AllCraftClick},
      {Command::RevertCraft, &MainFrmEvents::RevertCraftClick},
      {Command::RestoreOriginal, &MainFrmEvents::RestoreOriginalClick},
  };
  for (const auto& [command, handler] : commands)
    connect(form.commandAction(command), &QAction::triggered, this, handler);
  connect(&form, &ui::TMainFrm::filesDropped, this, &MainFrmEvents::FormDragDrop);
}

// Runs the operation before returning, so the handlers' lambdas may capture locals by reference
// and read results from them afterwards.
template <class Operation>
void MainFrmEvents::run(Operation operation) {
  try {
    operation();
  } catch (const std::exception& error) {
    form_.showMessage(MessageKind::Error, ui::kWindowTitle, error.what());
  } catch (...) {
    // Something thrown that is not a std::exception carries no text to show, hence the fixed
    // message.
    form_.showMessage(MessageKind::Error, ui::kWindowTitle, "An unexpected error occurred.");
  }
}

void MainFrmEvents::FormCreate() {
  // An exception from Start() ends in the error box and does not reach the caller; RunEditor asks
  // editor.stopped() next to learn whether to go on.
  run([this] { editor_.Start(); });
}

// Stays open if the question itself fails: the user can close again and discard.
void MainFrmEvents::FormCloseQuery(bool& canClose) {
  canClose = false;
  run([this, &canClose] { canClose = editor_.closeQuery(); });
}

// Refused, the session waits (Windows names the program as holding it up)
// and the values stay to be written.
void MainFrmEvents::SessionEndQuery(QSessionManager& manager) {
  // Starts as a refusal, so an operation that throws leads to cancel() below.
  bool mayEnd = false;
  run([this, &manager, &mayEnd] {
    // A program may show a dialog at session end only with the session manager's leave, so the
    // editor is told whether it has it.
    const bool mayAsk = manager.allowsInteraction();
    mayEnd = editor_.sessionEndQuery(mayAsk);
    if (mayAsk) manager.release();
  });
  if (!mayEnd) manager.cancel();
}

void MainFrmEvents::FormClose() {
  run([this] { editor_.CloseEditor(); });
}

void MainFrmEvents::FormKeyDown() {
  run([this] { editor_.discardEdit(); });
}

void MainFrmEvents::CboSelectChange(int index) {
  run([this, index] { editor_.SelectEntry(index); });
}

void MainFrmEvents::UDMiss1Click(int position) {
  // sender() is set only while a signal is being delivered, so a direct call to this handler would
  // find no control to take the tag from.
  const int tag = ui::TagOf(sender());
  run([this, tag, position] { editor_.SetSpinValue(tag, position); });
}

void MainFrmEvents::PnlMissCapSetValue(int tag) {
  run([this, tag] { editor_.enterValue(tag); });
}

void MainFrmEvents::ChkEqShieldClick(bool ticked) {
  // Check boxes and spin controls number their tags separately: in kFields, tag 1 is
  // ShieldEquipped among the boxes but MissileCapacity among the spins. A tag from one kind must
  // not go to the other's setter.
  const int tag = ui::TagOf(sender());
  run([this, tag, ticked] { editor_.SetEquipment(tag, ticked); });
}

void MainFrmEvents::ChkEqShieldEnter() {
  run([this] { editor_.BeginEdit(); });
}

void MainFrmEvents::BtnUpdateClick() {
  run([this] { editor_.Write(); });
}

void MainFrmEvents::TmrLockWaitTimer() {
  run([this] { editor_.retryWrite(); });
}

void MainFrmEvents::OpenGameFolderClick() {
  run([this] { editor_.openGameFolder(); });
}

void MainFrmEvents::ExportChangesClick() {
  run([this] { editor_.exportChanges(); });
}

void MainFrmEvents::ApplyModFileClick() {
  run([this] { editor_.applyModFile(); });
}

void MainFrmEvents::ModsClick() {
  run([this] { editor_.showMods(); });
}

void MainFrmEvents::AllCraftClick() {
  run([this] { editor_.showCraftTable(); });
}

void MainFrmEvents::RevertCraftClick() {
  run([this] { editor_.revertCraft(); });
}

void MainFrmEvents::RestoreOriginalClick() {
  run([this] { editor_.restoreOriginal(); });
}

void MainFrmEvents::FormDragDrop(const QStringList& files) {
  std::vector<std::filesystem::path> paths;
  // The order of the list is kept and the files go over in one call, since several mods are
  // applied as one stack in their order.
  for (const QString& file : files) paths.push_back(ui::QStringToPath(file));
  run([this, &paths] { editor_.applyModFilesAt(paths); });
}

}  // namespace vellmora::app
