#pragma once
// How both programs' commands name a layer of the stack: a word that is an
// existing file by that file's SHA-256 first, then an all-digit word as a
// layer's number (from 1, bottom first), then a title, then a file name as
// the list of mods shows it. A word that names several layers names none.

#include <optional>
#include <span>
#include <string>

#include "mods/ModStack.h"
#include "os/Result.h"

namespace vellmora::mods {

struct LayerWord {
  std::string word;                       // as given
  std::optional<std::string> fileSha256;  // of the file the word names, where it names an existing one
};

// The layer (index from 0), or a BadUsage Error naming `recordName`: no
// layer by that name (with how many there are), or several (each listed).
[[nodiscard]] Result<std::size_t> FindLayer(std::span<const Layer> layers, const LayerWord& name,
                                            const std::string& recordName);

// "layer 2 (Agile Sparrowhawk)", as the commands' texts name a layer.
[[nodiscard]] std::string LayerLabel(std::span<const Layer> layers, std::size_t index);

}  // namespace vellmora::mods
