#pragma once
// What both programs do first, before any file is opened. A descriptor 0, 1 or
// 2 that the caller left closed would be the number the next open takes, so
// the game file could become standard output and receive printed text: each
// closed one is opened on the null device. A write past a file-size limit must
// fail with an error the program reports, not end the process, so SIGXFSZ is
// ignored, and so is SIGPIPE: a reader that closed the pipe early must not end
// a program that made its change. Stop signals wait for a write to finish
// (os/StopSignals.h).

#include "os/Result.h"

namespace vellmora {

// Fails only when the null device itself cannot be opened; the program should
// then stop before it opens anything.
[[nodiscard]] Status PrepareProcess();

}  // namespace vellmora
