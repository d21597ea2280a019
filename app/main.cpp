// vellmora-editor: the window over the game folder that is the working directory.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>

#include "app/EventTable.h"
#include "craft/Console.h"
#include "craft/FileSystem.h"
#include "craft/ProcessStart.h"
#include "editor/ShipEditor.h"
#include "ui/Artwork.h"
#include "ui/Main.h"
#include "vellmora/Version.h"

namespace {

void RunEditor() {
  vellmora::ui::TMainFrm MainFrm;
  // Messages name every file with its whole folder.
  std::error_code unknown;
  std::filesystem::path folder = std::filesystem::current_path(unknown);
  if (unknown) folder = ".";
  vellmora::ShipEditor editor(MainFrm, vellmora::OsFileSystem(), folder);
  vellmora::app::MainFrmEvents events(MainFrm, editor);
  events.FormCreate();
  MainFrm.show();
  QApplication::exec();
}

constexpr std::string_view kHelp =
    "Usage: vellmora-editor [--help | --version]\n"
    "\n"
    "Opens the editor window on the game in the current folder, where the game\n"
    "executable z_vlm__.exe and the craft catalogue data/Ship.dat lie. Before its\n"
    "first write it copies z_vlm__.exe to z_vlm__.exe.bak there.\n"
    "\n"
    "  --help     print this text\n"
    "  --version  print the release\n"
    "\n"
    "vellmora-craft does the same from the command line (vellmora-craft --help).\n";

bool IsTextRequest(std::string_view arg) { return arg == "--version" || arg == "--help" || arg == "/?"; }

// A window program: on Windows the text goes to the console it was started
// from, if any.
int PrintText(std::string_view arg) {
  vellmora::AttachToParentConsole();
  vellmora::UseWideConsoleOutput();
  const std::string text =
      arg == "--version" ? "vellmora-editor " + std::string(vellmora::kVersion) + '\n' : std::string(kHelp);
  return vellmora::PrintOut(text) ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before Qt or the editor opens any file.
  if (const vellmora::Status ready = vellmora::PrepareProcess(); !ready) {
    std::fprintf(stderr, "vellmora-editor: %s\n", ready.error().describe().c_str());
    return 1;
  }
  // Answered before any window or display is needed, so scripts and packages can ask.
  if (argc == 2 && IsTextRequest(argv[1])) return PrintText(argv[1]);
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
