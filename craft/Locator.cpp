#include "craft/Locator.h"

namespace vellmora {

namespace {
constexpr std::size_t kWindowLength = SearchWindowEnd - SearchWindowStart;  // 16552
}  // namespace

std::optional<std::size_t> ScanWindow(ByteView bytes, std::string_view key) {
  const std::size_t len = key.size();
  if (len == 0) return std::nullopt;
  const auto keyByte = [&](std::size_t i) { return static_cast<std::uint8_t>(key[i]); };
  std::size_t position = 0;  // file position relative to the window start
  while (position < kWindowLength) {
    if (position >= bytes.size()) return std::nullopt;  // end of file
    const std::size_t attempt = position++;
    if (bytes[attempt] != keyByte(0)) continue;
    // The rest of the key is read whatever it holds, and never re-examined.
    if (position + (len - 1) > bytes.size()) return std::nullopt;
    position += len - 1;
    bool all = true;
    for (std::size_t i = 1; i < len; ++i) all = all && bytes[attempt + i] == keyByte(i);
    if (all) return attempt;
  }
  return std::nullopt;
}

Result<std::optional<RecordOffset>> SearchCraftRecord(RandomAccessFile& gameFile, std::string_view key) {
  if (key.empty()) return std::optional<RecordOffset>{};
  // An attempt starting at the window's last byte reads up to len - 1 beyond it.
  Bytes window(kWindowLength + key.size() - 1);
  auto got = gameFile.readAt(SearchWindowStart, window);
  if (!got) return got.error();
  window.resize(*got);
  const auto found = ScanWindow(window, key);
  if (!found) return std::optional<RecordOffset>{};
  return std::optional<RecordOffset>{SearchWindowStart + static_cast<RecordOffset>(*found)};
}

}  // namespace vellmora
