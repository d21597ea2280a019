#pragma once
// What the preview of mod files says, before anything is written: each
// file's title, author and description, then one row per field in the
// window's words, each row that keeps Apply off saying why, and sentences
// for one file or several.

#include <filesystem>
#include <vector>

#include "craft/Catalogue.h"
#include "editor/LayerWrites.h"
#include "editor/ShipEditorView.h"

namespace vellmora {

[[nodiscard]] ModPreview PreviewOf(const CraftCatalogue& catalogue, const std::filesystem::path& gameFile,
                                   const std::vector<ModToApply>& toApply, const mods::StackView& stack,
                                   const mods::StackPlan& onStack);

}  // namespace vellmora
