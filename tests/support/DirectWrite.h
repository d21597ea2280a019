#pragma once
// A craft's fields written straight into a file, without GameFile's backup,
// lock, sync and checks: for the tests, the benchmark and the fuzz check that
// look at the field writes alone. Free of GoogleTest, so the fuzzers can use
// it too.

#include "craft/Attributes.h"

namespace vellmora::test {

// Writes every field (one write per field, nothing else) and returns the raw
// values written; a block that runs past the end of the file is BlockPastEnd
// and nothing is written. No flush.
[[nodiscard]] Result<CraftAttributes> WriteCraftAttributes(RandomAccessFile& gameFile, RecordOffset offset,
                                                           const HeldCraft& held);

}  // namespace vellmora::test
