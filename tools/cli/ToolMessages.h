#pragma once
// The craft library's errors say what happened, with the window's advice in
// its words ("pick the craft again"); the tool has no craft to pick and no
// window to start again. By the error's kind, the advice is put in the words
// of a command run from a shell, and a writer the tool cannot tell (the
// editor or another vellmora-craft) is named as such.

#include "os/Result.h"

namespace vellmora::cli {

[[nodiscard]] Error InToolWords(Error error);

}  // namespace vellmora::cli
