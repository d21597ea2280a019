#pragma once
// The record locator: scans the fixed search window of the game executable for
// a catalogue key and yields the offset of the key's first byte, RecordOffset,
// from which every attribute field is addressed.

#include <cstdint>
#include <optional>
#include <string_view>

#include "os/FileSystem.h"

namespace vellmora {

using RecordOffset = std::int32_t;

inline constexpr RecordOffset SearchWindowStart = 1168856;  // 0x11D5D8
inline constexpr RecordOffset SearchWindowEnd = 1185408;    // 0x121680

// The scan over bytes already read: `fromWindowStart` holds the file from
// SearchWindowStart on, as far as the file goes or at least up to
// SearchWindowEnd + key length - 1. Returns the key's offset relative to the
// window start. The scan never steps back: after an attempt whose first byte
// matched, the bytes it read are never the start of another attempt. An empty
// key is never found.
[[nodiscard]] std::optional<std::size_t> ScanWindow(ByteView fromWindowStart, std::string_view key);

// Reads the window (and the tail a key starting at its last byte needs) and
// scans it. Nothing found is an empty optional; a read failure is an Error.
[[nodiscard]] Result<std::optional<RecordOffset>> SearchCraftRecord(RandomAccessFile& gameFile, std::string_view key);

}  // namespace vellmora
