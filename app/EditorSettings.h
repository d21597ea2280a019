#pragma once
// Where the editor keeps its settings: a vellmora-editor.ini beside the
// program makes the program's folder portable (the file itself is the mark),
// and the settings live in it; otherwise, or when that folder cannot be
// written, in the user's settings (the registry on Windows, the XDG config
// folder elsewhere).

#include <QSettings>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellmora::app {

inline constexpr char kPortableSettingsName[] = "vellmora-editor.ini";

struct EditorSettings {
  std::unique_ptr<QSettings> settings;
  // The program's folder, when the settings file beside it is used.
  std::optional<std::filesystem::path> portableFolder;
  // What the user should know: the portable file could not be used.
  std::optional<std::string> note;
};

// Whether a file can be made in `folder` (QSettings writes a new file beside
// the old and renames it).
using FolderWritable = std::function<bool(const QString& folder)>;
[[nodiscard]] bool CanWriteIn(const QString& folder);

// The settings for a program in `programFolder`; none when it is not
// portable, so the window opens the user's settings once it needs them.
[[nodiscard]] EditorSettings OpenEditorSettings(const QString& programFolder,
                                                const FolderWritable& writable = CanWriteIn);

}  // namespace vellmora::app
