/*
 * Builds the wording of the editor's messages from plain values, holding no state; Absolute does
 * the same for folder paths.
 */
#include "editor/Texts.h"

namespace vellmora {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Zero takes the plural: 0 gives "0 values", 1 gives "1 value".
std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string ValuesGoBack(const std::string& lines, std::string_view none) {
  return lines.empty() ? std::string(none) : "These values go back:\n" + lines;
}

std::string DisplayValue(Field field, int raw) { return std::to_string(ToDisplay(fieldInfo(field).scale, raw)); }

std::string Explained(std::string_view headline, const Error& error, std::string_view advice) {
  std::string text(headline);
  text += ":\n";
  // An empty file name would be found in any headline, so it is ruled out first.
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
  std::filesystem::path absolute = std::filesystem::absolute(folder, ignored).lexically_normal();
  // Normalizing "/games/x/." leaves "/games/x/", whose file name is empty; the parent is
  // "/games/x". A bare root has no relative path and stays whole.
  if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();
  return absolute.empty() ? folder : absolute;
}

}  // namespace vellmora
