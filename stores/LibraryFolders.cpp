#include "stores/LibraryFolders.h"

#include "os/CharacterCodes.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace vellmora {

namespace {

// Nesting past this is refused: the list needs three levels, and recursion
// on a hostile file must stay shallow.
constexpr int kMaxDepth = 16;

enum class TokenKind { Text, Open, Close, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  int line = 1;
};

// A stop in the reading: the line and what was wrong there.
struct Stop {
  int line;
  std::string what;
};

class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token; a damaged one sets `stop` and ends the reading.
  [[nodiscard]] Token next(std::optional<Stop>& stop) {
    skipSpaceAndComments();
    Token token{TokenKind::End, {}, line_};
    if (at_ >= text_.size()) return token;
    const char c = text_[at_];
    if (c == '{' || c == '}') {
      ++at_;
      token.kind = c == '{' ? TokenKind::Open : TokenKind::Close;
      return token;
    }
    token.kind = TokenKind::Text;
    if (c == '"') {
      if (!quoted(token.text)) stop = Stop{token.line, "a quoted text never ends"};
    } else {
      bare(token.text);
    }
    return token;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;

  void skipSpaceAndComments() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') ++line_;
      if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\0') {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  // After the opening quote: up to the closing one, with \\ \" \n \t as
  // escapes. Any other backslash stays, so a path written with single
  // backslashes keeps them.
  [[nodiscard]] bool quoted(std::string& out) {
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\n') ++line_;
      if (c != '\\' || at_ >= text_.size()) {
        out += c;
        continue;
      }
      const char escaped = text_[at_];
      switch (escaped) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        default: out += '\\'; continue;
      }
      ++at_;
    }
    return false;
  }

  void bare(std::string& out) {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == '{' || c == '}' || c == '"') return;
      out += c;
      ++at_;
    }
  }
};

struct Node {
  std::string key;
  std::optional<std::string> value;  // none for a block
  std::vector<Node> children;
};

[[nodiscard]] bool SameKey(std::string_view a, std::string_view b) { return SameIgnoringAsciiCase(a, b); }

[[nodiscard]] bool IsNumber(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class Reader {
 public:
  explicit Reader(std::string_view text) : tokens_(text) {}

  // The pairs of one level, up to its closing brace (or the end, at the top).
  void block(std::vector<Node>& into, int depth) {
    while (!stop_) {
      Token key = tokens_.next(stop_);
      if (stop_) return;
      if (key.kind == TokenKind::End) {
        if (depth > 0) stop_ = Stop{key.line, "a list opened with { never closes"};
        return;
      }
      if (key.kind == TokenKind::Close) {
        if (depth == 0) stop_ = Stop{key.line, "a } closes nothing"};
        return;
      }
      if (key.kind == TokenKind::Open) {
        stop_ = Stop{key.line, "a { stands where a name should"};
        return;
      }
      pair(into, std::move(key), depth);
    }
  }

  [[nodiscard]] const std::optional<Stop>& stop() const { return stop_; }

 private:
  Tokens tokens_;
  std::optional<Stop> stop_;

  void pair(std::vector<Node>& into, Token key, int depth) {
    Token value = tokens_.next(stop_);
    if (stop_) return;
    Node node{std::move(key.text), std::nullopt, {}};
    if (value.kind == TokenKind::Text) {
      node.value = std::move(value.text);
    } else if (value.kind == TokenKind::Open) {
      if (depth + 1 >= kMaxDepth) {
        stop_ = Stop{value.line, "lists nested too deep"};
        return;
      }
      block(node.children, depth + 1);
    } else {
      stop_ = Stop{value.line, "\"" + node.key + "\" has no value"};
      return;
    }
    // Only the list, its entries and their fields are kept: deeper levels
    // (each library's apps) cost nothing.
    if (depth < 3) into.push_back(std::move(node));
  }
};

// The path of one numbered entry, in either form; none if it has none.
[[nodiscard]] std::optional<std::string> EntryPath(const Node& entry) {
  if (entry.value) return entry.value;
  for (const Node& field : entry.children)
    if (SameKey(field.key, "path") && field.value) return field.value;
  return std::nullopt;
}

}  // namespace

LibraryList ReadLibraryFolders(std::string_view text) {
  Reader reader(text);
  std::vector<Node> top;
  reader.block(top, 0);
  LibraryList list;
  const auto root =
      std::find_if(top.begin(), top.end(), [](const Node& node) { return SameKey(node.key, "libraryfolders"); });
  if (root != top.end()) {
    for (const Node& entry : root->children) {
      if (!IsNumber(entry.key)) continue;
      const std::optional<std::string> path = EntryPath(entry);
      // A NUL would cut the path short where the OS reads it.
      if (!path || path->empty() || path->find('\0') != std::string::npos) continue;
      if (list.paths.size() == kMaxLibraries) {
        list.problem = "more than " + std::to_string(kMaxLibraries) + " libraries; the rest were not searched";
        break;
      }
      list.paths.push_back(*path);
    }
  }
  if (const auto& stop = reader.stop()) {
    // A damaged file's earlier entries are still worth searching.
    list.problem = "line " + std::to_string(stop->line) + ": " + stop->what +
                   (list.paths.empty() ? "; no library read" : "; the libraries before it are searched");
  } else if (root == top.end()) {
    list.problem = "no \"libraryfolders\" list in it";
  }
  return list;
}

}  // namespace vellmora
