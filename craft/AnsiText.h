#pragma once
// Catalogue names and keys are 8-bit ANSI text. They are decoded to UTF-8 for
// display: with the system's ANSI code page on Windows, Windows-1252 elsewhere;
// text bound for a terminal is then escaped.

#include <string>
#include <string_view>

namespace vellmora {

[[nodiscard]] std::string AnsiToUtf8(std::string_view ansi);
// The same decoding with Windows-1252 on every platform.
[[nodiscard]] std::string Windows1252ToUtf8(std::string_view ansi);

// UTF-8 text made safe to print on a terminal: control characters (C0, DEL,
// and C1 such as CSI), newlines included, become escapes ("\x1b", "\u009b"),
// and so does every byte that is not part of valid UTF-8 ("\xff"). Everything
// else, backslashes too, is left as it is.
[[nodiscard]] std::string EscapeControls(std::string_view utf8);

}  // namespace vellmora
