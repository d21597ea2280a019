#pragma once
// app/ holds the window program itself: its entry point, the event table
// that wires the window's controls to the editor, its settings and what gets
// installed. It stands on ui/ and every folder below it.
//
// The event table: which window event runs which ship editor operation. It is
// the one place where the window's controls and the ship editor meet. Each
// handler catches whatever its operation throws and shows it in a standard
// error box, because Qt lets no exception cross its event loop.

#include <QObject>
#include <QSessionManager>

#include "editor/ShipEditor.h"
#include "ui/Main.h"

namespace vellmora::app {

// The handlers of TMainFrm, named after the control and event that raise them;
// a handler shared by several controls tells them apart by the sender's tag.
class MainFrmEvents : public QObject {
  Q_OBJECT

 public:
  // Connects every row of the table except the creation event: the caller
  // runs FormCreate once the window and the ship editor both exist.
  MainFrmEvents(ui::TMainFrm& form, ShipEditor& editor);

  void FormCreate();
  void FormCloseQuery(bool& canClose);
  void FormClose();
  // The desktop session ends (WM_QUERYENDSESSION on Windows, the session
  // manager elsewhere).
  void SessionEndQuery(QSessionManager& manager);
  void FormKeyDown();
  void CboSelectChange(int index);
  void UDMiss1Click(int position);
  void PnlMissCapSetValue(int tag);
  void ChkEqShieldClick(bool ticked);
  void ChkEqShieldEnter();
  void BtnUpdateClick();
  void TmrLockWaitTimer();
  void OpenGameFolderClick();
  void ExportChangesClick();
  void ApplyModFileClick();
  void ModsClick();
  void AllCraftClick();
  void RevertCraftClick();
  void RestoreOriginalClick();
  // A file dropped onto the window, or named on the command line.
  void FormDragDrop(const QStringList& files);

 private:
  template <class Operation>
  void run(Operation operation);

  ui::TMainFrm& form_;
  ShipEditor& editor_;
};

}  // namespace vellmora::app
