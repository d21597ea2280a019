// The libFuzzer entry, built once per check; VELLMORA_FUZZ_TARGET names it.
#include <algorithm>
#include <cstdlib>

#include "tests/fuzz/FuzzChecks.h"

namespace {

vellmora::fuzz::Finding (*TheCheck())(vellmora::ByteView) {
  const auto& targets = vellmora::fuzz::kFuzzTargets;
  const auto it = std::find_if(targets.begin(), targets.end(),
                               [](const auto& target) { return target.name == VELLMORA_FUZZ_TARGET; });
  // A target name that is not in kFuzzTargets stops the program at the first input.
  if (it == targets.end()) std::abort();
  return it->check;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Being static, this searches the table on the first input only; later inputs reuse the pointer.
  static const auto check = TheCheck();
  return vellmora::fuzz::RunUnderFuzzer(check, data, size);
}
