// vellmora-editor [FOLDER]: the window over a game folder.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/EditorSettings.h"
#include "app/EventTable.h"
#include "os/Console.h"
#include "os/FileSystem.h"
#include "craft/OwnFiles.h"
#include "stores/GameSearch.h"
#include "os/ProcessStart.h"
#include "editor/ShipEditor.h"
#include "ui/Artwork.h"
#include "ui/Main.h"
#include "vellmora/Commit.h"

namespace {

// The window program's exit statuses, as the tool's: done, a problem
// before the window opened. Every argument is a folder or a mod file, so
// there is no bad usage. A failure shown in the window's message box still
// ends with kExitDone.
enum ExitStatus : int { kExitDone = 0, kExitProblem = 1 };

void RunEditor(const vellmora::StartRequest& start) {
  vellmora::ui::TMainFrm MainFrm;
  vellmora::app::EditorSettings settings = vellmora::app::OpenEditorSettings(QApplication::applicationDirPath());
  if (settings.settings) MainFrm.setSettings(std::move(settings.settings), settings.portableFolder);
  if (settings.note) MainFrm.showMessage(vellmora::MessageKind::Information, "Settings", *settings.note);
  vellmora::StartFolder folder = start.folder;
  folder.findGames = vellmora::FindGamesHere;
  vellmora::ShipEditor editor(MainFrm, vellmora::OsFileSystem(), std::move(folder));
  vellmora::app::MainFrmEvents events(MainFrm, editor);
  events.FormCreate();
  if (editor.stopped()) return;
  MainFrm.show();
  // A mod file on the command line comes as a drop does, once the window is up.
  if (!start.modFiles.empty()) {
    QStringList files;
    for (const std::filesystem::path& file : start.modFiles) files << vellmora::ui::PathToQString(file);
    QTimer::singleShot(0, &events, [&events, files] { events.FormDragDrop(files); });
  }
  QApplication::exec();
}

constexpr std::string_view kHelp =
    "Usage: vellmora-editor [FOLDER] [MODFILE...]\n"
    "       vellmora-editor --help | --version\n"
    "\n"
    "Opens the editor window on the game in FOLDER, where the game executable\n"
    "z_vlm__.exe and the craft catalogue data/Ship.dat lie. Without FOLDER it\n"
    "opens the game in the current folder; if there is none there, the game\n"
    "folder chosen last time; if that is gone too, the game it finds in the\n"
    "libraries of Steam, GOG, Heroic, Lutris and Bottles and the Wine and\n"
    "Proton prefixes (a list when it finds several); else it asks for the\n"
    "folder. A vellmora-editor.ini beside the program keeps its settings there\n"
    "instead of the user's settings.\n"
    "With MODFILE (alone, or after FOLDER) it then shows what that mod file would\n"
    "change and asks whether to apply it; several are shown and applied as one\n"
    "stack of mods, in their order. Before its first write it copies\n"
    "z_vlm__.exe to z_vlm__.exe.bak there.\n"
    "\n"
    "The window's context menu (right click) holds the other commands:\n"
    "  Open game folder...               Ctrl+O\n"
    "  Export changes...                 Ctrl+E\n"
    "  Apply mod file...                 Ctrl+M (or drop the file on the window)\n"
    "  Mods...                           Ctrl+L\n"
    "  Revert this craft\n"
    "  Restore the original game file...\n"
    "\n"
    "  --help     print this text\n"
    "  --version  print the release\n"
    "\n"
    "vellmora-craft does the same from the command line (vellmora-craft --help).\n";

// The arguments after the program's name, each with its whole folder, since
// messages name every file so.
vellmora::StartRequest StartRequestOf(const QStringList& arguments) {
  std::error_code unknown;
  std::filesystem::path working = std::filesystem::current_path(unknown);
  if (unknown) working = ".";
  std::vector<std::filesystem::path> paths;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const std::filesystem::path given = vellmora::ui::QStringToPath(arguments.at(i));
    const std::filesystem::path whole = std::filesystem::absolute(given, unknown);
    paths.push_back(unknown ? given : whole);
  }
  return vellmora::ReadStartArguments(vellmora::OsFileSystem(), paths, working);
}

bool IsTextRequest(std::string_view arg) { return arg == "--version" || arg == "--help" || arg == "/?"; }

// A window program: on Windows the text goes to the console it was started
// from, if any.
int PrintText(std::string_view arg) {
  vellmora::AttachToParentConsole();
  vellmora::UseWideConsoleOutput();
  const std::string text = arg == "--version" ? vellmora::VersionLine("vellmora-editor") + '\n' : std::string(kHelp);
  return vellmora::PrintOut(text) ? kExitDone : kExitProblem;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before Qt or the editor opens any file.
  if (const vellmora::Status ready = vellmora::PrepareProcess(); !ready) {
    std::fprintf(stderr, "vellmora-editor: %s\n", ready.error().describe().c_str());
    return kExitProblem;
  }
  // Nothing printed, Qt's own warnings included, may reach a game folder's
  // files that the shell aimed standard output or error at: the current
  // folder's, or those of a folder an argument names.
  std::vector<std::filesystem::path> folders(argv + 1, argv + argc);
  folders.emplace_back(".");
  vellmora::DivertStreamsFromOwnFiles(vellmora::OsFileSystem(), folders);
  // Answered before any window or display is needed, so scripts and packages can ask.
  if (argc == 2 && IsTextRequest(argv[1])) return PrintText(argv[1]);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vellmora-editor"));
  QApplication::setApplicationDisplayName(QString::fromLatin1(vellmora::ui::kWindowTitle));
  QApplication::setWindowIcon(QPixmap::fromImage(vellmora::ui::MainIcon()));
  // Qt's arguments: the wide command line on Windows, whatever the ANSI code page.
  const vellmora::StartRequest start = StartRequestOf(QApplication::arguments());
  try {
    RunEditor(start);
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QString::fromLatin1(vellmora::ui::kWindowTitle),
                          QString::fromLocal8Bit(error.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, QString::fromLatin1(vellmora::ui::kWindowTitle),
                          QStringLiteral("An unexpected error occurred."));
  }
  return kExitDone;
}
