/*
 * Checks that the block fits, converts the held values to raw units and writes field by field; a
 * failed write ends the loop with earlier fields already written.
 */
#include "tests/support/DirectWrite.h"

namespace vellmora::test {

Result<CraftAttributes> WriteCraftAttributes(RandomAccessFile& gameFile, RecordOffset offset, const HeldCraft& held) {
  if (auto fits = CheckBlockFits(gameFile, offset); !fits) return fits.error();
  const CraftAttributes raw = ToRawUnits(held);
  for (const auto& info : kFields)
    if (auto written = WriteField(gameFile, offset, info, raw); !written) return written.error();
  return raw;
}

}  // namespace vellmora::test
