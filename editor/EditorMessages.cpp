/*
 * Words the editor's messages: stored values, times and paths as the player sees them, and errors
 * with advice. Explained joins a headline, an error and advice such as WriteFailureAdvice picks by
 * error kind. ShownTime relies on ParseUtcStamp and falls back to the stamp's own text. The
 * functions keep no state.
 */
#include "editor/EditorMessages.h"

#include <cstdio>

#include "editor/ShipEditorView.h"

namespace vellmora {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string ValuesGoBack(const std::string& lines, std::string_view none) {
  return lines.empty() ? std::string(none) : "These values go back:\n" + lines;
}

std::string DisplayValue(Field field, int raw) { return std::to_string(ToDisplay(FieldInfoOf(field).scale, raw)); }

std::optional<std::chrono::system_clock::time_point> ParseUtcStamp(std::string_view stamp) {
  using namespace std::chrono;  // NOLINT(google-build-using-namespace): the calendar types, in one function
  int y = 0;
  unsigned mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  char end = 0;
  // A string_view need not end in a null character, which sscanf needs.
  const std::string text(stamp);
  // The full form is 20 characters long. The widths are only upper limits, so the length is
  // checked apart, and all seven conversions must succeed, the last one taking the Z.
  if (text.size() != 20 ||
      std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &sec, &end) != 7 || end != 'Z')
    return std::nullopt;
  const year_month_day date{year{y}, month{mo}, day{d}};
  // ok() refuses days such as 30 February. Second 60 is let through for leap seconds: 23:59:60
  // comes out as 00:00:00 of the next day.
  if (!date.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  return sys_days{date} + hours{h} + minutes{mi} + seconds{sec};
}

std::string ShownTime(const ShipEditorView& view, const std::string& utcStamp) {
  const auto when = ParseUtcStamp(utcStamp);
  return when ? view.localTime(*when, TimeShown::DateAndTime) : utcStamp;
}

std::string Explained(std::string_view headline, const Error& error, std::string_view advice) {
  std::string text(headline);
  text += ":\n";
  // The test for an empty file name is needed: an empty string is found in every headline, and the
  // error would pass as named.
  const bool named = !error.file.empty() && headline.find(error.file) != std::string_view::npos;
  text += named ? error.reason : error.describe();
  if (!advice.empty()) {
    text += "\n\n";
    text += advice;
  }
  return text;
}

std::filesystem::path Absolute(const std::filesystem::path& folder) {
  std::error_code ignored;
  // On failure the path comes back empty instead of throwing, and the folder is then returned as
  // given.
  std::filesystem::path absolute = std::filesystem::absolute(folder, ignored).lexically_normal();
  // Normalising "/games/." gives "/games/", whose file name is empty, so the parent "/games" is
  // taken. A bare root has no relative part and keeps its separator.
  if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();
  return absolute.empty() ? folder : absolute;
}

// A failed write leaves the edit open, so the values stay until written or
// discarded with Esc.
std::string WriteFailureAdvice(ErrorKind kind, const std::optional<std::filesystem::path>& backup) {
  // There is no default: a kind without a case of its own ends at the cautious text below, which
  // says the file may hold part of the values.
  switch (kind) {
    case ErrorKind::BackupFailed:
      return "No backup could be made, so the game file was not changed. Your values are kept: press the "
             "write button to retry, or Esc to discard them.";
    case ErrorKind::Busy:
      return "The game file was not changed. Your values are kept: once the other editor has finished, press "
             "the write button again, or Esc to discard them.";
    case ErrorKind::InUse:
      // The reason already says that nothing was written and to close the game.
      return "Your values are kept until you write them with the write button or discard them with Esc.";
    // Each of these stops the write before its first byte.
    case ErrorKind::OpenFailed:
    case ErrorKind::BadBackup:
    case ErrorKind::BadStackRecord:
    case ErrorKind::BackupUnreadable:
    case ErrorKind::GameResized:
    case ErrorKind::CraftsOverlap:
    case ErrorKind::ReadOnly:
    case ErrorKind::NoBackup:
    case ErrorKind::ValuesDiffer:
    case ErrorKind::GameOverwritten:
    case ErrorKind::NameTaken:
    case ErrorKind::BadUsage:
    case ErrorKind::BadModFile:
    case ErrorKind::BadSheet:
    case ErrorKind::ModDoesNotFit:
    case ErrorKind::CraftNotFound:
      return "The game file was not changed. Your values are kept: press the write button to retry, or Esc to "
             "discard them.";
    // Retrying is not advised here, because the craft must first be read again.
    case ErrorKind::KeyMoved:
    case ErrorKind::FieldChanged:
    case ErrorKind::FileCutShort:
    case ErrorKind::BlockPastEnd:
      return "The game file was not changed. Your values are kept until you press Esc; then pick the craft "
             "again to read what the file holds now.";
    case ErrorKind::FileReplaced:
      return "The game file was not changed. Your values are kept until you press Esc; then open the game "
             "folder again to read the file that now has its name.";
    // These kinds leave the switch, as the file cannot be called unchanged after them.
    case ErrorKind::ReadFailed:
    case ErrorKind::WriteFailed:
    case ErrorKind::CloseFailed:
    case ErrorKind::VerifyFailed: break;
  }
  std::string advice =
      "The game file may hold part of the new values. Your values are kept: press the "
      "write button to retry, or Esc to discard them.";
  if (backup) advice += "\n\nThe file as it was before the first change is saved as:\n" + DisplayPath(*backup);
  return advice;
}

}  // namespace vellmora
