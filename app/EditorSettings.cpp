/*
 * Decides whether the program's folder is portable and, if so, opens the settings file in it.
 * There are three outcomes: an empty result when the file does not exist, a note alone when the
 * file or its folder refuses writing, or an open QSettings together with the folder's path.
 */
#include "app/EditorSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "editor/GameFolderSetting.h"
#include "ui/Main.h"

namespace vellmora::app {

bool CanWriteIn(const QString& folder) {
  // Making a real file tests the folder itself; the probe is deleted again when it goes out of
  // scope.
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("vellmora-editor-XXXXXX.tmp")));
  return probe.open();
}

EditorSettings OpenEditorSettings(const QString& programFolder, const FolderWritable& writable) {
  EditorSettings chosen;
  const QString file = QDir(programFolder).filePath(QString::fromLatin1(kPortableSettingsName));
  if (!QFileInfo(file).isFile()) return chosen;
  const std::string shown = QDir::toNativeSeparators(file).toStdString();
  // Both are asked, since a writable folder can still hold a read-only file.
  if (!writable(programFolder) || !QFileInfo(file).isWritable()) {
    chosen.note = "The settings file " + shown +
                  " cannot be written, as its folder is read-only, so the settings are kept in the user's settings "
#ifdef _WIN32
                  "(the registry) "
#endif
                  "instead. Move the program's folder where it can be written to keep them beside it.";
    // Read only, to say which game folder it held: the user's settings may name another.
    const QString kept =
        QSettings(file, QSettings::IniFormat).value(QString::fromLatin1(ui::kGameFolderKey)).toString();
    if (!kept.isEmpty()) {
      const auto folder = GameFolderFromSetting(ui::QStringToPath(kept), ui::QStringToPath(programFolder));
      *chosen.note += "\n\nIt names the game folder " +
                      QDir::toNativeSeparators(ui::PathToQString(folder)).toStdString() +
                      "; open it with \"Open game folder...\" (Ctrl+O) if that is the one you want.";
    }
    return chosen;
  }
  chosen.settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
  // Made absolute, so it stays right if the current folder changes later.
  chosen.portableFolder = ui::QStringToPath(QDir(programFolder).absolutePath());
  return chosen;
}

}  // namespace vellmora::app
