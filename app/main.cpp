// vellmora-editor: the window over the game folder that is the working directory.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string_view>

#include "app/EventTable.h"
#include "craft/FileSystem.h"
#include "craft/ProcessStart.h"
#include "editor/ShipEditor.h"
#include "ui/Artwork.h"
#include "ui/Main.h"
#include "vellmora/Version.h"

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
  // Before Qt or the editor opens any file.
  if (const vellmora::Status ready = vellmora::PrepareProcess(); !ready) {
    std::fprintf(stderr, "vellmora-editor: %s\n", ready.error().describe().c_str());
    return 1;
  }
  // Answered before any window or display is needed, so scripts and packages can ask.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("vellmora-editor %.*s\n", static_cast<int>(vellmora::kVersion.size()), vellmora::kVersion.data());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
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
