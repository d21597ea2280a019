// Which outputs would reach the game folder's own files: standard streams
// the shell aimed there and names given to export, through file systems that
// make other paths lead to the same files.

#include "craft/OwnFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;

// The OS's files, with standard output and error leading to chosen files.
class AimedStreams final : public FileSystem {
 public:
  Result<std::unique_ptr<RandomAccessFile>> open(const fs::path& path, OpenMode mode) override {
    return os().open(path, mode);
  }
  bool exists(const fs::path& path) override { return os().exists(path); }
  Status renameNoReplace(const fs::path& from, const fs::path& to) override { return os().renameNoReplace(from, to); }
  Status remove(const fs::path& path) override { return os().remove(path); }
  Result<FileIdentity> identityAt(const fs::path& path) override { return os().identityAt(path); }
  Result<std::vector<fs::path>> list(const fs::path& folder) override { return os().list(folder); }
  bool isLink(const fs::path& path) override { return os().isLink(path); }
  Status syncFolder(const fs::path& folder) override { return os().syncFolder(folder); }
  std::optional<FileIdentity> standardStreamIdentity(int descriptor) override {
    const auto aimed = streams.find(descriptor);
    if (aimed == streams.end()) return std::nullopt;
    const Result<FileIdentity> identity = os().identityAt(aimed->second);
    return identity ? std::optional<FileIdentity>(*identity) : std::nullopt;
  }

  std::map<int, fs::path> streams;

 private:
  static FileSystem& os() { return OsFileSystem(); }
};

class OwnFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(CataloguePath(folder()).parent_path());
    test::WriteFileBytes(game(), Bytes(100, 7));
    test::WriteFileBytes(CataloguePath(folder()), Bytes(10, 1));
  }
  [[nodiscard]] const fs::path& folder() const { return dir_.path(); }
  [[nodiscard]] fs::path game() const { return GameFilePath(folder()); }

  test::TempDir dir_;
  test::TempDir elsewhere_;
  AimedStreams files_;
};

TEST_F(OwnFilesTest, StreamsAtOtherFilesAreFree) {
  test::WriteFileBytes(elsewhere_.path() / "report.txt", {});
  files_.streams = {{kStandardOutput, elsewhere_.path() / "report.txt"}};
  EXPECT_FALSE(FindStreamsAtOwnFiles(files_, folder()).any());
}

TEST_F(OwnFilesTest, TellsWhichStreamLeadsToWhichOwnFileByIdentity) {
  // A hard link is the game file under another name.
  fs::create_hard_link(game(), elsewhere_.path() / "alias");
  files_.streams = {{kStandardOutput, elsewhere_.path() / "alias"}, {kStandardError, CataloguePath(folder())}};
  const StreamsAtOwnFiles found = FindStreamsAtOwnFiles(files_, folder());
  ASSERT_TRUE(found.output && found.error);
  EXPECT_TRUE(found.output->isGameFile);
  EXPECT_EQ(found.error->path, CataloguePath(folder()));
  EXPECT_FALSE(found.gameFileEmptied);
  const std::string text = DescribeStreamsAtOwnFiles(found, folder(), files_, "restore");
  EXPECT_NE(text.find("standard output leads to the game file"), std::string::npos) << text;
  EXPECT_NE(text.find("; standard error leads to the catalogue"), std::string::npos) << text;
}

TEST_F(OwnFilesTest, AGameFileTheShellEmptiedIsToldWithTheWayBack) {
  test::WriteFileBytes(BackupPath(game()), Bytes(100, 7));
  fs::resize_file(game(), 0);
  files_.streams = {{kStandardOutput, game()}};
  const StreamsAtOwnFiles found = FindStreamsAtOwnFiles(files_, folder());
  EXPECT_TRUE(found.gameFileEmptied);
  const std::string text = DescribeStreamsAtOwnFiles(found, folder(), files_, "vellmora-craft restore");
  EXPECT_NE(text.find("The shell emptied the game file"), std::string::npos) << text;
  EXPECT_NE(text.find("vellmora-craft restore puts the original back from " + DisplayPath(BackupPath(game()))),
            std::string::npos)
      << text;
}

TEST_F(OwnFilesTest, AnEmptyFileAtTheBackupsNameIsNoBackup) {
  test::WriteFileBytes(BackupPath(game()), {});
  files_.streams = {{kStandardError, BackupPath(game())}};
  const StreamsAtOwnFiles found = FindStreamsAtOwnFiles(files_, folder());
  ASSERT_TRUE(found.error);
  EXPECT_TRUE(found.backupNameEmpty);
  EXPECT_NE(DescribeStreamsAtOwnFiles(found, folder(), files_, "restore").find("an empty file is no backup"),
            std::string::npos);
}

}  // namespace
}  // namespace vellmora
