/*
 * Looks up string values and subkey names, from a map in memory or, on Windows, from the live
 * registry. ReadWineRegistry goes through a hive's text line by line, remembers the current key
 * while it lies below a wanted path, and stores its quoted strings with RegistryText::set; text
 * and subkeys then answer from that map. The map is sorted by ASCII lower-case path, which makes
 * lookups blind to case and keeps a key's descendants together. A key enters it only with a value.
 * WindowsRegistry instead splits off the root name and asks the system on each call.
 */
#include "os/Registry.h"

#include <algorithm>
#include <set>
#include <utility>

#include "os/CharacterCodes.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmora {

namespace {

// Wine's escapes inside a quoted text or a key name, up to `end` (a closing
// quote or bracket, not itself escaped). `at` is left after it; none if the
// line ends first.
[[nodiscard]] std::optional<std::string> Unescape(std::string_view line, std::size_t& at, char end) {
  std::string out;
  while (at < line.size()) {
    const char c = line[at++];
    if (c == end) return out;
    if (c != '\\' || at >= line.size()) {
      out += c;
      continue;
    }
    const char escaped = line[at++];
    switch (escaped) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case 'x': {
        unsigned unit = 0;
        int digits = 0;
        // At most four hex digits are taken: "\x41" gives 4 * 16 + 1 = 65, the letter A, and in
        // "\x00e91" the last 1 is left for the outer loop.
        for (; digits < 4 && at < line.size() && HexDigitValue(line[at]) >= 0; ++digits, ++at)
          unit = unit * 16 + static_cast<unsigned>(HexDigitValue(line[at]));
        if (digits == 0)
          out += 'x';
        else
          AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD
        break;
      }
      default: out += escaped; break;
    }
  }
  return std::nullopt;
}

// The prefix must end at a path boundary: a wanted "HKLM\Software\GOG" matches itself and
// "hklm\software\gog\games", but not "HKLM\Software\GOGX". The index is in range because a key
// that starts with the prefix and differs in size is longer.
[[nodiscard]] bool Below(std::string_view key, const std::vector<std::string>& wanted) {
  const std::string lower = AsciiLowerCase(key);
  return std::any_of(wanted.begin(), wanted.end(), [&lower](const std::string& prefix) {
    const std::string want = AsciiLowerCase(prefix);
    return lower.starts_with(want) && (lower.size() == want.size() || lower[want.size()] == '\\');
  });
}

}  // namespace

void RegistryText::set(std::string_view key, std::string_view name, std::string value) {
  Key& entry = keys_[AsciiLowerCase(key)];
  // The first spelling of the key stays for subkeys to show; a later value of the same name
  // replaces the earlier one.
  if (entry.name.empty()) entry.name = key;
  entry.values[AsciiLowerCase(name)] = std::move(value);
}

std::optional<std::string> RegistryText::text(std::string_view key, std::string_view name) {
  const auto found = keys_.find(AsciiLowerCase(key));
  if (found == keys_.end()) return std::nullopt;
  const auto value = found->second.values.find(AsciiLowerCase(name));
  if (value == found->second.values.end()) return std::nullopt;
  return value->second;
}

std::vector<std::string> RegistryText::subkeys(std::string_view key) {
  const std::string prefix = AsciiLowerCase(key) + '\\';
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it) {
    // Lower-casing ASCII keeps the length, so the prefix's size cuts the original spelling at the
    // same place.
    const std::string_view rest = std::string_view(it->second.name).substr(prefix.size());
    const std::string_view child = rest.substr(0, rest.find('\\'));
    // A child can come up again after others: a space sorts before a backslash, so "a\x", "a\x y"
    // and "a\x\z" give x, "x y", x. Comparing with the previous name alone would list x twice.
    if (seen.insert(AsciiLowerCase(child)).second) names.emplace_back(child);
  }
  return names;
}

std::size_t ReadWineRegistry(std::string_view text, std::string_view hive, const std::vector<std::string>& wanted,
                             RegistryText& into) {
  std::size_t read = 0;
  std::optional<std::string> key;  // the key being read, if it is wanted
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t at = 1;
    if (line.starts_with('[')) {
      // Cleared before the header is parsed, so values under an unwanted or broken header are not
      // credited to the key before it.
      key.reset();
      const std::optional<std::string> name = Unescape(line, at, ']');
      if (name && Below(std::string(hive) + '\\' + *name, wanted)) key = std::string(hive) + '\\' + *name;
    } else if (key && line.starts_with('"')) {
      const std::optional<std::string> name = Unescape(line, at, '"');
      // Only a quoted value counts; a line such as "size"=dword:00000001 is passed over.
      if (!name || line.substr(at, 2) != "=\"") continue;
      at += 2;
      if (std::optional<std::string> value = Unescape(line, at, '"')) {
        into.set(*key, *name, std::move(*value));
        ++read;
      }
    }
  }
  return read;
}

#ifdef _WIN32

namespace {

[[nodiscard]] std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

[[nodiscard]] std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// "HKLM\\SOFTWARE\\X" as the root key and the path below it.
[[nodiscard]] std::optional<std::pair<HKEY, std::wstring>> Split(std::string_view key) {
  // Without a backslash the whole text is the root and the path below it is empty. Roots other
  // than the two short names, HKEY_LOCAL_MACHINE written out included, give none.
  const std::size_t slash = key.find('\\');
  const std::string root = AsciiLowerCase(key.substr(0, slash));
  const std::wstring below = slash == std::string_view::npos ? std::wstring() : Wide(key.substr(slash + 1));
  if (root == "hklm") return std::pair{HKEY_LOCAL_MACHINE, below};
  if (root == "hkcu") return std::pair{HKEY_CURRENT_USER, below};
  return std::nullopt;
}

class WindowsRegistry final : public Registry {
 public:
  std::optional<std::string> text(std::string_view key, std::string_view name) override {
    const auto split = Split(key);
    if (!split) return std::nullopt;
    const std::wstring value = Wide(name);
    DWORD bytes = 0;
    // REG_EXPAND_SZ comes back expanded, as REG_SZ: asking for it by its own
    // type would need RRF_NOEXPAND.
    constexpr DWORD kStrings = RRF_RT_REG_SZ;
    if (RegGetValueW(split->first, split->second.c_str(), value.c_str(), kStrings, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
      return std::nullopt;
    // The first call only asked for the size. For 10 bytes this makes 6 units and offers 12 bytes;
    // a value that has outgrown that by the second call fails, and none is returned.
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegGetValueW(split->first, split->second.c_str(), value.c_str(), kStrings, nullptr, data.data(), &bytes) !=
        ERROR_SUCCESS)
      return std::nullopt;
    data.resize(wcsnlen(data.c_str(), data.size()));
    return Utf8(data);
  }

  std::vector<std::string> subkeys(std::string_view key) override {
    std::vector<std::string> names;
    const auto split = Split(key);
    HKEY opened = nullptr;
    if (!split || RegOpenKeyExW(split->first, split->second.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
      return names;
    // Key names are at most 255 characters.
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
      DWORD length = 256;
      // Any error ends the list, the normal end of the keys included, and the names found so far
      // are returned.
      if (RegEnumKeyExW(opened, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.push_back(Utf8(std::wstring_view(name, length)));
    }
    RegCloseKey(opened);
    return names;
  }
};

}  // namespace

Registry& OsRegistry() {
  static WindowsRegistry registry;
  return registry;
}

std::shared_ptr<Registry> NewOsRegistry() { return std::make_shared<WindowsRegistry>(); }

#else

Registry& OsRegistry() {
  static RegistryText empty;
  return empty;
}

std::shared_ptr<Registry> NewOsRegistry() { return std::make_shared<RegistryText>(); }

#endif

}  // namespace vellmora
