/*
 * Builds the craft and field names that the editor's texts use.
 */
#include "editor/Captions.h"

#include "os/AnsiText.h"

namespace vellmora {

std::string CraftInText(const CraftCatalogue& catalogue, int position) {
  std::string name = AnsiToUtf8(catalogue.name(position));
  // An empty name counts as blank too: neither holds a character other than a space.
  return name.find_first_not_of(' ') == std::string::npos ? "craft " + std::to_string(position) : name;
}

std::string FieldOfCraft(const CraftCatalogue& catalogue, int position, Field field) {
  return CraftInText(catalogue, position) + ", " + std::string(FieldInText(field));
}

}  // namespace vellmora
