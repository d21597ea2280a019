#pragma once
// The demo game folder: an invented catalogue and a synthetic game executable
// with every craft block placed inside the search window, so the editor and
// the tools can be tried and tested without the real game.

#include <filesystem>
#include <string>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "os/FileSystem.h"
#include "craft/Locator.h"

namespace vellmora {

struct DemoCraft {
  int position;
  RecordOffset offset;  // where the key stands in the demo executable
  CraftAttributes raw;  // the stored values of its block
};

struct DemoGame {
  CraftCatalogue catalogue;
  Bytes gameFile;                 // the synthetic z_vlm__.exe
  std::vector<DemoCraft> crafts;  // one per catalogue position that is not a heading
};

// Deterministic: the same bytes every time.
[[nodiscard]] const DemoGame& BuildDemoGame();

// Writes data/Ship.dat and z_vlm__.exe into `folder` (created if missing).
// Refuses to replace either file if it exists: it may be a real game.
[[nodiscard]] Status WriteDemoGame(FileSystem& fs, const std::filesystem::path& folder);

}  // namespace vellmora
