#pragma once
// Fuzz checks: each takes arbitrary bytes, drives one part of the craft
// library with them and reports the first broken invariant. The same
// functions run under libFuzzer and in the normal test run, which replays the
// inputs kept in tests/fuzz/corpus/<target>/.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "os/FileSystem.h"

namespace vellmora::fuzz {

// What a check found wrong with an input, or nothing.
using Finding = std::optional<std::string>;

// The catalogue reader over arbitrary file bytes: field limits, no NUL inside
// a name or key, agreement with the raw record bytes, and the
// serialize/parse round trip.
[[nodiscard]] Finding CheckCatalogueBytes(ByteView input);

// Locating and reading keys of the demo catalogue (those the input picks, or
// all of them) and keys taken from the input, over a game file of any length
// shaped by the input.
[[nodiscard]] Finding CheckLocateAndRead(ByteView input);

// Writing a craft into such a game file: outside the fields of the
// block nothing changes, the file never grows, a refused write changes nothing.
[[nodiscard]] Finding CheckWriteOverCopy(ByteView input);

// The mod-file reader over arbitrary text: never an exception, a refusal
// names the file, what it takes fits the fields' bytes and once each, and
// its own output of what it took reads back the same.
[[nodiscard]] Finding CheckModFileText(ByteView input);

// The stack record reader over arbitrary text: never an exception, a refusal
// names the file, and a record it took is written and read back the same.
[[nodiscard]] Finding CheckStackRecordText(ByteView input);

// Steam's libraryfolders.vdf reader over arbitrary text: never a crash or a
// hang, the bound on libraries kept (with a note), no empty or NUL-bearing
// path taken, and what it took, written back as Steam writes it, reads the same.
[[nodiscard]] Finding CheckLibraryFoldersText(ByteView input);

// Heroic's installed.json and Lutris's game file readers over arbitrary text:
// never a crash or a hang, the bound on games kept (with a note), no empty,
// NUL-bearing or (Lutris) relative path taken, and Heroic's list of what was
// read, written back as JSON, reads the same.
[[nodiscard]] Finding CheckLauncherFilesText(ByteView input);

struct FuzzTarget {
  std::string_view name;  // also the corpus folder's name
  Finding (*check)(ByteView);
};

inline constexpr auto kFuzzTargets = std::to_array<FuzzTarget>({
    {"catalogue", CheckCatalogueBytes},
    {"locate", CheckLocateAndRead},
    {"write", CheckWriteOverCopy},
    {"modfile", CheckModFileText},
    {"stackrecord", CheckStackRecordText},
    {"libraryfolders", CheckLibraryFoldersText},
    {"launcherfiles", CheckLauncherFilesText},
});

// The body of a libFuzzer entry: a finding is printed and becomes a crash,
// so libFuzzer keeps the input.
int RunUnderFuzzer(Finding (*check)(ByteView), const std::uint8_t* data, std::size_t size);

}  // namespace vellmora::fuzz
