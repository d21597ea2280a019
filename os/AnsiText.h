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
// and so do the invisible characters that change how text around them reads
// (IsInvisibleFormat: "\u202e") and every byte that is not part of valid UTF-8
// ("\xff"). Everything else, backslashes too, is left as it is, so paths read
// as they are.
[[nodiscard]] std::string EscapeControls(std::string_view utf8);

// The same for text of another's making, such as a mod file's: a backslash
// becomes "\\" as well, so that no text can pass for an escape.
[[nodiscard]] std::string EscapeForeignText(std::string_view utf8);

// Direction marks, embeddings, overrides and isolates, zero-width characters,
// line and paragraph separators and the byte order mark: characters that show
// as nothing, or reorder what follows, so that text reads as other than it is.
[[nodiscard]] bool IsInvisibleFormat(char32_t codePoint);

// JSON text, as a JSON serializer wrote it (valid UTF-8), with DEL, the C1
// controls and the invisible characters written as "\u" escapes: the same
// strings to a JSON reader, and nothing a terminal obeys or hides.
[[nodiscard]] std::string EscapeInvisibleInJson(std::string_view json);

// Text for a label of a window: controls other than line breaks and tabs,
// and the invisible characters, replaced by an ASCII mark such as "<U+202E>".
// For widgets showing it as plain text.
[[nodiscard]] std::string MarkInvisible(std::string_view utf8);

}  // namespace vellmora
