/*
 * Swaps phrases in an error's reason for ones that suit a shell command. InToolWords runs through
 * one table of rewordings from top to bottom, and each row that fits the error's kind and finds
 * its phrase replaces it. The error's kind stays as it was, and a reason with no known phrase
 * comes back unchanged.
 */
#include "tools/cli/ToolWords.h"

#include <array>
#include <optional>
#include <string_view>

#include "craft/GameBackup.h"
#include "mods/StackRecord.h"

namespace vellmora::cli {

namespace {

// One phrase of the window's and the tool's own for it, for errors of
// `kind`, or of every kind where that is empty.
struct Rewording {
  std::optional<ErrorKind> kind;
  // Must match the library's wording exactly: if that changes, the row silently stops applying.
  std::string_view window;
  std::string_view tool;
};

// Starts with the semicolon because the phrase it replaces does, so the text before it still joins
// on.
constexpr std::string_view kReadAnew = "; nothing written: run the command again to work on what the file holds now";

constexpr std::array<Rewording, 9> kRewordings = {{
    {ErrorKind::BadStackRecord, mods::kCutBack,
     "'vellmora-craft cut-record' cuts it back to the record, and the stack is as it was"},
    {ErrorKind::GameOverwritten, kRestoreAnyway,
     "'vellmora-craft restore --force' keeps the game file as it is now as z_vlm__.exe.<UTC time>.replaced, then "
     "restores the original"},
    {ErrorKind::KeyMoved, "; pick the craft again", kReadAnew},
    {ErrorKind::FieldChanged, "; pick the craft again", kReadAnew},
    {ErrorKind::FileCutShort, "; pick the craft again", kReadAnew},
    {ErrorKind::FileReplaced, "since the editor opened it; start the editor again",
     "since vellmora-craft opened it; nothing written: run the command again to work on the file now at its name"},
    // The lock is the same for the editor and every vellmora-craft.
    {ErrorKind::Busy, "another editor is writing to this file",
     "another program (the editor, or another vellmora-craft) is writing to this file"},
    {std::nullopt, "run the editor on a copy", "run vellmora-craft on a copy"},
    {std::nullopt, "allow the editor in its settings", "allow vellmora-craft in its settings"},
}};

}  // namespace

// There is no early exit, so several rows can reword one reason, and later rows also search text
// put in by earlier ones. Each row replaces only the first occurrence.
Error InToolWords(Error error) {
  for (const Rewording& rewording : kRewordings) {
    if (rewording.kind && *rewording.kind != error.kind) continue;
    const std::size_t at = error.reason.find(rewording.window);
    if (at != std::string::npos) error.reason.replace(at, rewording.window.size(), rewording.tool);
  }
  return error;
}

}  // namespace vellmora::cli
