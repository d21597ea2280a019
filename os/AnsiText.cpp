#include "os/AnsiText.h"

#include "os/CharacterCodes.h"

#include <array>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmora {

namespace {

// Windows-1252 code points for 0x80-0x9F; the five undefined bytes map to the
// C1 controls of the same value, as Windows itself does.
constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Decoded {
  std::size_t length;  // 0: no valid sequence starts here
  char32_t codePoint;
};

// The valid UTF-8 sequence at the start of `text`, refusing overlong forms,
// surrogates and code points past U+10FFFF.
Decoded DecodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1FU, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0FU, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07U, minimum = 0x10000;
  } else {
    return {0, 0};
  }
  if (text.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(i) & 0x3FU);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {length, cp};
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

void AppendEscape(std::string& out, const char* prefix, unsigned value) {
  out += prefix;
  out += kLowerHexDigits[(value >> 4) & 0xF];
  out += kLowerHexDigits[value & 0xF];
}

// Hex digits of `value`, at least four, upper case for marks, lower for escapes.
std::string Hex(char32_t value, bool upper) {
  const std::string_view digits = upper ? kUpperHexDigits : kLowerHexDigits;
  std::string text;
  for (int shift = value > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

// Calls `each` with every code point of valid UTF-8 and its bytes; a byte of
// no valid sequence comes as code point 0xFFFFFFFF.
template <class Each>
void ForEachCodePoint(std::string_view utf8, Each each) {
  while (!utf8.empty()) {
    const Decoded next = DecodeUtf8(utf8);
    const std::size_t length = next.length == 0 ? 1 : next.length;
    each(next.length == 0 ? char32_t{0xFFFFFFFF} : next.codePoint, utf8.substr(0, length));
    utf8.remove_prefix(length);
  }
}

// Escapes for a terminal; `backslash` also doubles backslashes.
std::string Escaped(std::string_view utf8, bool backslash) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCodePoint(utf8, [&](char32_t cp, std::string_view bytes) {
    if (cp == 0xFFFFFFFF) {
      AppendEscape(out, "\\x", static_cast<std::uint8_t>(bytes.front()));
    } else if (IsControl(cp)) {
      AppendEscape(out, cp < 0x80 ? "\\x" : "\\u00", static_cast<unsigned>(cp));
    } else if (IsInvisibleFormat(cp)) {
      out += "\\u" + Hex(cp, false);
    } else if (backslash && cp == '\\') {
      out += "\\\\";
    } else {
      out.append(bytes);
    }
  });
  return out;
}

}  // namespace

bool IsInvisibleFormat(char32_t cp) {
  return cp == 0x061C || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

std::string EscapeControls(std::string_view utf8) { return Escaped(utf8, false); }

std::string EscapeForeignText(std::string_view utf8) { return Escaped(utf8, true); }

std::string EscapeInvisibleInJson(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  ForEachCodePoint(json, [&](char32_t cp, std::string_view bytes) {
    // Outside strings JSON holds ASCII only, so every such character is inside
    // one; C0 controls the serializer escaped already, and line breaks between
    // members are its own.
    if (cp != 0xFFFFFFFF && ((cp >= 0x7F && IsControl(cp)) || IsInvisibleFormat(cp)))
      out += "\\u" + Hex(cp, false);
    else
      out.append(bytes);
  });
  return out;
}

std::string MarkInvisible(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCodePoint(utf8, [&](char32_t cp, std::string_view bytes) {
    if (cp == 0xFFFFFFFF)
      out += "\xEF\xBF\xBD";  // U+FFFD, as Qt shows such a byte
    else if ((IsControl(cp) && cp != '\n' && cp != '\t') || IsInvisibleFormat(cp))
      out += "<U+" + Hex(cp, true) + ">";
    else
      out.append(bytes);
  });
  return out;
}

std::string Windows1252ToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (const char c : ansi) {
    const auto byte = static_cast<std::uint8_t>(c);
    const char32_t cp = (byte >= 0x80 && byte < 0xA0) ? kHighControls[byte - 0x80] : char32_t{byte};
    AppendUtf8(out, cp);
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
#ifdef _WIN32
  if (ansi.empty()) return {};
  const int n = static_cast<int>(ansi.size());
  const int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, nullptr, 0);
  if (wide <= 0) return Windows1252ToUtf8(ansi);
  std::wstring w(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, w.data(), wide);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
#else
  return Windows1252ToUtf8(ansi);
#endif
}

}  // namespace vellmora
