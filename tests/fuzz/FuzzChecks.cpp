/*
 * Turns a check's finding into a message on stderr and an abort, and returns 0 when there is none.
 */
#include "tests/fuzz/FuzzChecks.h"

#include <cstdio>
#include <cstdlib>

namespace vellmora::fuzz {

int RunUnderFuzzer(Finding (*check)(ByteView), const std::uint8_t* data, std::size_t size) {
  if (const Finding finding = check(ByteView(data, size))) {
    std::fprintf(stderr, "Invariant broken: %s\n", finding->c_str());
    std::abort();
  }
  return 0;
}

}  // namespace vellmora::fuzz
