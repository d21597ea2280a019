#pragma once
// How the ship editor's messages put things: shared by its operations.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "craft/Attributes.h"
#include "mods/Counts.h"
#include "os/Result.h"

namespace vellmora {

// The title of the folder picker and of the list of found game folders in its place.
inline constexpr const char* kChooseGameFolder = "Choose the game folder";

[[nodiscard]] std::string Quoted(std::string_view text);

using mods::Counted;

// What a question says goes back: "These values go back:" and `lines`, else `none`.
[[nodiscard]] std::string ValuesGoBack(const std::string& lines, std::string_view none);

// A stored value as the window's boxes show it.
[[nodiscard]] std::string DisplayValue(Field field, int raw);

// "2026-12-26T00:34:31Z", as records stamp their times; none for any other text.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> ParseUtcStamp(std::string_view stamp);

class ShipEditorView;

// A record's UTC stamp as the player's dates read (the window's short format,
// local time); the stamp itself if it is no stamp.
[[nodiscard]] std::string ShownTime(const ShipEditorView& view, const std::string& utcStamp);

// "headline:", the file (unless the headline names it) and the reason, then
// what it means for the user.
[[nodiscard]] std::string Explained(std::string_view headline, const Error& error, std::string_view advice);

// The folder as the user knows it, whole: "." is the folder the program was started in.
[[nodiscard]] std::filesystem::path Absolute(const std::filesystem::path& folder);

// What a failed write of `kind` advises: whether the game file may hold part
// of the new values, what to do, and where the backup lies if it may.
[[nodiscard]] std::string WriteFailureAdvice(ErrorKind kind, const std::optional<std::filesystem::path>& backup);

}  // namespace vellmora
