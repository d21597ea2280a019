#pragma once
// Catalogue names and keys are 8-bit ANSI text. They are decoded to UTF-8 for
// display: with the system's ANSI code page on Windows, Windows-1252 elsewhere.

#include <string>
#include <string_view>

namespace vellmora {

[[nodiscard]] std::string AnsiToUtf8(std::string_view ansi);
// The same decoding with Windows-1252 on every platform.
[[nodiscard]] std::string Windows1252ToUtf8(std::string_view ansi);

}  // namespace vellmora
