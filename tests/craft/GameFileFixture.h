#pragma once
// The game file of one craft that the GameFile tests write, back up and
// restore, and the fixture that holds it in a temporary folder.

#include "craft/GameFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "os/StopSignals.h"
#include "tests/support/TestFiles.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#else
#include <windows.h>
#endif

namespace vellmora {

namespace fs = std::filesystem;
using test::PrintTo;  // rows print as their names

inline constexpr RecordOffset kOffset = SearchWindowStart + 40;
inline constexpr std::string_view kKey = "CRAFTKEY";

// The temporary backup copies in a folder.
inline std::vector<fs::path> Temporaries(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (IsBackupTemporary(GameFilePath(folder), entry.path())) found.push_back(entry.path());
  return found;
}

// The catalogue of that game: one craft, at position 1.
inline CraftCatalogue OneCraftCatalogue() {
  CraftCatalogue catalogue;
  catalogue.setEntry(1, {"Test craft", std::string(kKey)});
  return catalogue;
}

// A game file with one craft block inside the search window.
inline Bytes SmallGame() {
  Bytes bytes(SearchWindowEnd + 300, 0x11);
  std::copy(kKey.begin(), kKey.end(), bytes.begin() + kOffset);
  CraftAttributes raw;
  raw.set(Field::SpeedRating, 100);
  raw.set(Field::HullRating, 1050);
  raw.set(Field::Laser1, 2);
  EncodeFields(raw, std::span(bytes).subspan(kOffset, kBlockSize));
  return bytes;
}

class GameFileTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteFileBytes(game(), original_); }
  [[nodiscard]] fs::path game() const { return GameFilePath(dir_.path()); }
  [[nodiscard]] fs::path backup() const { return BackupPath(game()); }
  [[nodiscard]] Bytes gameBytes() const { return test::ReadFileBytes(game()); }

  GameFile openGame() {
    auto opened = GameFile::open(fs_, game());
    EXPECT_TRUE(opened.ok()) << opened.error().describe();
    opened->setCatalogue(OneCraftCatalogue());
    return std::move(opened).value();
  }

  // Locates and reads the craft, changes one value, writes.
  Result<WriteReport> editAndWrite(GameFile& file, int laser1) {
    auto found = file.search(kKey);
    EXPECT_TRUE(found.ok() && found->has_value());
    auto held = file.read(**found);
    EXPECT_TRUE(held.ok());
    held->display.set(Field::Laser1, static_cast<std::uint8_t>(laser1));
    return file.write(**found, kKey, *held);
  }

  [[nodiscard]] bool noTemporaryLeft() const { return Temporaries(dir_.path()).empty(); }

  // Puts a second craft's key at `offset` of the game file; the catalogue of both.
  CraftCatalogue addOtherCraftAt(RecordOffset offset) {
    constexpr std::string_view kOtherKey = "OTHERKEY";
    std::copy(kOtherKey.begin(), kOtherKey.end(), original_.begin() + offset);
    test::WriteFileBytes(game(), original_);
    CraftCatalogue catalogue = OneCraftCatalogue();
    catalogue.setEntry(2, {"Other craft", std::string(kOtherKey)});
    return catalogue;
  }

  test::TempDir dir_;
  test::FaultyFileSystem fs_;
  Bytes original_ = SmallGame();
};

// Bytes of the craft block that the tests change by hand, and the values they write.
inline constexpr std::size_t kLaser1 = kOffset + 56;
inline constexpr std::size_t kLaser2 = kOffset + 57;
inline constexpr std::uint8_t kOurLaser1 = 9;
inline constexpr std::uint8_t kTheirLaser2 = 44;
inline constexpr std::uintmax_t kCutInsideTheBlock = kOffset + 100;

#ifndef _WIN32
// An installer renames a new file over the name; the open one lives on
// unnamed. Windows refuses to replace an open file.
inline void ReplaceFile(const fs::path& game) {
  Bytes bytes = test::ReadFileBytes(game);
  bytes.at(kLaser2) = 0x55;
  const fs::path replacement = game.parent_path() / "new.exe";
  test::WriteFileBytes(replacement, bytes);
  fs::rename(replacement, game);
}
#endif

// What the backup's name holds after the row.
enum class BackupAfter {
  None,       // nothing, and no temporary either
  Original,   // the game file as it was before the row
  AsChanged,  // the game file as the outside action left it (it acted before the copy)
};

}  // namespace vellmora
