// vellmora-editor: the window over the game folder that is the working directory.

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/EventTable.h"
#include "craft/FileSystem.h"
#include "editor/ShipEditor.h"
#include "ui/Artwork.h"
#include "ui/Main.h"

namespace {

void RunEditor() {
  vellmora::ui::TMainFrm MainFrm;
  vellmora::ShipEditor editor(MainFrm, vellmora::OsFileSystem(), ".");
  vellmora::app::MainFrmEvents events(MainFrm, editor);
  events.FormCreate();
  MainFrm.show();
  QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vellmora-editor"));
  QApplication::setApplicationDisplayName(QString::fromLatin1(vellmora::ui::kWindowTitle));
  QApplication::setWindowIcon(QPixmap::fromImage(vellmora::ui::MainIcon()));
  try {
    RunEditor();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QString::fromLatin1(vellmora::ui::kWindowTitle), QString::fromLocal8Bit(error.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, QString::fromLatin1(vellmora::ui::kWindowTitle),
                          QStringLiteral("An unexpected error occurred."));
  }
  return 0;
}
