/*
 * Turns the text of two launchers' files into the folders their games stand in: a JSON list is
 * scanned character by character for install paths, a YAML game file is read line by line for a
 * few keys of one section. Neither reader touches the disk, so a folder given back is only a claim
 * that the caller still has to check. Damaged JSON stops the scan with a problem naming the byte,
 * while the folders found before it are kept. The YAML reader reports no problem and passes over
 * lines it does not understand.
 */
#include "stores/LauncherFiles.h"

#include <algorithm>
#include <utility>

#include "os/CharacterCodes.h"

namespace vellmora {

namespace {

// Nesting past this is refused: the list needs three levels.
constexpr std::size_t kMaxJsonDepth = 64;

// Reads just enough JSON to follow the nesting and the keys: strings with
// their escapes, brackets, and every other value passed over.
class JsonScan {
 public:
  explicit JsonScan(std::string_view text) : text_(text) {}

  // Each turn of the loop either moves at_ forward or sets problem_, so it ends on any input.
  // Commas and colons are not checked for their place; they only tell keys from values.
  [[nodiscard]] LauncherList installPaths() {
    LauncherList list;
    while (!problem_) {
      skipSpace();
      if (at_ >= text_.size()) break;
      const char c = text_[at_];
      if (c == '{' || c == '[') {
        open(c);
      } else if (c == '}' || c == ']') {
        close(c);
      } else if (c == ':' || c == ',') {
        afterKey_ = c == ':';
        ++at_;
      } else if (c == '"') {
        string(list);
      } else {
        scalar();
      }
      // Checked after one folder too many, so a list of exactly the limit raises no problem.
      if (list.folders.size() > kMaxLauncherEntries) {
        list.folders.resize(kMaxLauncherEntries);
        list.problem = "more than " + std::to_string(kMaxLauncherEntries) + " games; the rest were not searched";
        return list;
      }
    }
    if (!problem_ && !levels_.empty()) problem_ = "it ends before its lists close";
    if (problem_) {
      list.problem = "byte " + std::to_string(at_) + ": " + *problem_ +
                     (list.folders.empty() ? "; no game read" : "; the games before it are searched");
    }
    return list;
  }

 private:
  // One open bracket. In {"installed":[{ the levels are '{' with no key, '[' with "installed" and
  // '{' with no key.
  struct Level {
    char kind;        // '{' or '['
    std::string key;  // the key it stands under in its object
  };
  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<Level> levels_;
  std::string key_;        // the last key read in the innermost object
  bool afterKey_ = false;  // the next string is a value
  std::optional<std::string> problem_;

  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  void open(char kind) {
    if (levels_.size() == kMaxJsonDepth) {
      problem_ = "lists nested too deep";
      return;
    }
    // The key is copied here because strings inside the new level overwrite key_.
    levels_.push_back({kind, afterKey_ ? key_ : std::string()});
    afterKey_ = false;
    ++at_;
  }

  void close(char kind) {
    // Both sides must agree on being an object or not, so ']' cannot close '{'. On a mismatch at_
    // stays on the bracket, which is the byte the problem names.
    if (levels_.empty() || (levels_.back().kind == '{') != (kind == '}')) {
      problem_ = std::string("a ") + kind + " closes nothing";
      return;
    }
    levels_.pop_back();
    afterKey_ = false;
    ++at_;
  }

  // Passes over numbers, true, false and null without checking them. It moves at least one byte,
  // since the caller has already dealt with every character that stops it.
  void scalar() {
    while (at_ < text_.size() && std::string_view(" \t\r\n,:{}[]\"").find(text_[at_]) == std::string_view::npos) ++at_;
    afterKey_ = false;
  }

  // A game entry: an object in the array "installed" of the top object, or
  // in a top array (the form older versions wrote).
  [[nodiscard]] bool inEntry() const {
    // The exact depth matters: an "install_path" in an object nested inside an entry lies deeper
    // and is not taken.
    const std::size_t n = levels_.size();
    if (n == 0 || levels_.back().kind != '{') return false;
    if (n == 2) return levels_[0].kind == '[';
    return n == 3 && levels_[0].kind == '{' && levels_[1].kind == '[' && levels_[1].key == "installed";
  }

  void string(LauncherList& list) {
    std::optional<std::string> text = quoted();
    if (!text) return;
    // Within an object a string is a key unless a colon came just before it; in an array or
    // outside all brackets it can only be a value.
    const bool isValue = afterKey_ || levels_.empty() || levels_.back().kind == '[';
    afterKey_ = false;
    if (!isValue) {
      key_ = std::move(*text);
      return;
    }
    // A NUL would cut the path short where the OS reads it.
    if (inEntry() && key_ == "install_path" && !text->empty() && text->find('\0') == std::string::npos)
      list.folders.push_back(std::move(*text));
  }

  // Starts on the opening quote and leaves at_ just past the closing one. Each failure sets
  // problem_, which ends the main loop.
  [[nodiscard]] std::optional<std::string> quoted() {
    std::string out;
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) break;
      const char escaped = text_[at_++];
      switch (escaped) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<char32_t> point = codePoint();
          if (!point) return std::nullopt;
          AppendUtf8(out, *point);
          break;
        }
        // Covers the escaped quote, backslash and slash, which stand for themselves; an unknown
        // escape is kept the same way.
        default: out += escaped; break;
      }
    }
    problem_ = "a quoted text never ends";
    return std::nullopt;
  }

  [[nodiscard]] std::optional<char16_t> hex4() {
    // at_ never passes the end of the text, so this subtraction cannot wrap.
    if (text_.size() - at_ < 4) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const unsigned digit = (c >= '0' && c <= '9')   ? c - '0'
                             : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                             : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                      : 16;
      if (digit == 16) return std::nullopt;
      value = value * 16 + digit;
    }
    return static_cast<char16_t>(value);
  }

  // After "\u": one code point, joining a surrogate pair.
  [[nodiscard]] std::optional<char32_t> codePoint() {
    const std::optional<char16_t> first = hex4();
    if (!first) {
      problem_ = "a \\u escape without four hex digits";
      return std::nullopt;
    }
    if (*first < 0xD800 || *first > 0xDBFF || text_.substr(at_, 2) != "\\u") return *first;
    const std::size_t before = at_;
    at_ += 2;
    const std::optional<char16_t> second = hex4();
    if (!second || *second < 0xDC00 || *second > 0xDFFF) {
      // Goes back to the second backslash, so that an escape which is no low surrogate is read
      // again as a character of its own.
      at_ = before;
      return *first;
    }
    return 0x10000 + ((static_cast<char32_t>(*first) - 0xD800) << 10U) + (*second - 0xDC00);
  }
};

// Dropping '\r' too lets files with Windows line ends read the same.
[[nodiscard]] std::string_view Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// A YAML scalar as one line writes it: 'single' (with '' for a quote),
// "double" (with backslash escapes) or plain (up to a comment).
[[nodiscard]] std::string Scalar(std::string_view text) {
  // Whatever follows a closing quote is ignored, and a quote left open gives an empty text.
  text = Trimmed(text);
  std::string out;
  if (text.starts_with('\'')) {
    for (std::size_t at = 1; at < text.size(); ++at) {
      if (text[at] != '\'') {
        out += text[at];
      } else if (at + 1 < text.size() && text[at + 1] == '\'') {
        out += '\'';
        ++at;
      } else {
        return out;
      }
    }
    return {};  // never closed
  }
  if (text.starts_with('"')) {
    for (std::size_t at = 1; at < text.size(); ++at) {
      if (text[at] == '"') return out;
      // Stepping over the backslash first makes an escaped quote part of the text instead of its
      // end.
      if (text[at] == '\\' && at + 1 < text.size()) ++at;
      out += text[at];
    }
    return {};
  }
  // The space is required, so a '#' inside a folder name, as in /games/a#b, stays.
  const std::size_t comment = text.find(" #");
  return std::string(Trimmed(text.substr(0, comment)));
}

[[nodiscard]] std::size_t Indent(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

}  // namespace

LauncherList ReadHeroicInstalled(std::string_view json) { return JsonScan(json).installPaths(); }

// Only keys directly under "game:" count, and the last of a repeated key wins.
LutrisGame ReadLutrisGame(std::string_view yaml) {
  std::string prefix;
  std::string exe;
  std::string workingDir;
  bool inGame = false;
  std::size_t childIndent = 0;  // 0 until the section's first key
  while (!yaml.empty()) {
    const std::size_t end = yaml.find('\n');
    const std::string_view line = yaml.substr(0, end);
    yaml = end == std::string_view::npos ? std::string_view() : yaml.substr(end + 1);
    const std::string_view content = Trimmed(line);
    if (content.empty() || content.starts_with('#')) continue;
    const std::size_t indent = Indent(line);
    if (indent == 0) {
      // Any other unindented line ends the section.
      inGame = content == "game:" || content.starts_with("game: #");
      childIndent = 0;
      continue;
    }
    if (!inGame) continue;
    // The first key sets the depth: if it stands at two spaces, a "prefix" at four belongs to a
    // nested section and is skipped.
    if (childIndent == 0) childIndent = indent;
    if (indent != childIndent) continue;
    // The line is already trimmed, so a key without a value has no ": " and is passed over.
    const std::size_t colon = content.find(": ");
    const std::string_view key = content.substr(0, colon);
    if (colon == std::string_view::npos) continue;
    const std::string value = Scalar(content.substr(colon + 2));
    if (key == "prefix") prefix = value;
    if (key == "exe") exe = value;
    if (key == "working_dir") workingDir = value;
  }
  // Cuts the program's name off: /games/x/run.exe becomes /games/x. Keeping at least one character
  // makes /run.exe give "/" and not an empty path.
  if (const std::size_t slash = exe.rfind('/'); slash != std::string::npos) exe.resize(std::max<std::size_t>(slash, 1));
  // Only absolute paths are taken; this also drops keys that were missing or empty.
  const auto usable = [](const std::string& path) {
    return path.starts_with('/') && path.find('\0') == std::string::npos;
  };
  LutrisGame game;
  if (usable(prefix)) game.prefix = prefix;
  // Compared as text, so one folder named by both keys is listed once.
  for (const std::string& folder : {exe, workingDir})
    if (usable(folder) && std::find(game.folders.begin(), game.folders.end(), folder) == game.folders.end())
      game.folders.push_back(folder);
  return game;
}

}  // namespace vellmora
