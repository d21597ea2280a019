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

// The OS's files, with standard output and error leading to chosen files,
// and, as a bind mount and a file system that ignores case would make it,
// other paths leading to the game folder's files.
class OtherPaths final : public FileSystem {
 public:
  Result<std::unique_ptr<RandomAccessFile>> open(const fs::path& path, OpenMode mode) override {
    return os().open(real(path), mode);
  }
  bool exists(const fs::path& path) override { return os().exists(real(path)); }
  // Both ends are translated, so a rename between an aliased path and a plain one reaches the
  // right files.
  Status renameNoReplace(const fs::path& from, const fs::path& to) override {
    return os().renameNoReplace(real(from), real(to));
  }
  Status remove(const fs::path& path) override { return os().remove(real(path)); }
  Result<FileIdentity> identityAt(const fs::path& path) override { return os().identityAt(real(path)); }
  Result<std::vector<fs::path>> list(const fs::path& folder) override { return os().list(real(folder)); }
  bool isLink(const fs::path& path) override { return os().isLink(real(path)); }
  bool isRegularFile(const fs::path& path) override { return os().isRegularFile(real(path)); }
  Status syncFolder(const fs::path& folder) override { return os().syncFolder(real(folder)); }
  // A descriptor without an entry in streams counts as one with no identity, and so does one whose
  // file cannot be identified. The paths in streams are used as they stand, without going through
  // real().
  std::optional<FileIdentity> standardStreamIdentity(int descriptor) override {
    const auto aimed = streams.find(descriptor);
    if (aimed == streams.end()) return std::nullopt;
    const Result<FileIdentity> identity = os().identityAt(aimed->second);
    return identity ? std::optional<FileIdentity>(*identity) : std::nullopt;
  }

  std::map<int, fs::path> streams;
  // The first path is the alias and the second the folder it shows. With {mount, game folder},
  // mount/data/Ship.dat leads to data/Ship.dat in the game folder.
  std::optional<std::pair<fs::path, fs::path>> mounted;  // this folder shows that one
  bool ignoresCase = false;

 private:
  static FileSystem& os() { return OsFileSystem(); }

  // The path the OS knows for `path`.
  [[nodiscard]] fs::path real(const fs::path& path) const {
    // Removes "." and ".." parts first, since the steps below compare paths by their text alone.
    fs::path resolved = path.lexically_normal();
    if (mounted) {
      // A path outside the mount gives a relative path that starts with "..", or an empty one when
      // the two cannot be related; both are left untranslated. A result of "." is the mount
      // itself.
      const fs::path rest = resolved.lexically_relative(mounted->first);
      if (!rest.empty() && *rest.begin() != "..") resolved = (rest == "." ? mounted->second : mounted->second / rest);
    }
    if (!ignoresCase) return resolved;
    fs::path found;
    // Rebuilds the path part by part, since each folder can be listed only once its own real
    // spelling is known. DATA/SHIP.DAT first becomes data, and then Ship.dat is looked up inside
    // it.
    for (const fs::path& part : resolved) {
      fs::path next = found / part;
      std::error_code ec;
      // An exact spelling wins, and a listing is made only when that is absent. If no entry
      // matches either, the part stays as given, so a path to a file not yet created still comes
      // through.
      if (!fs::exists(next, ec) && fs::is_directory(found, ec)) {
        for (const auto& entry : fs::directory_iterator(found, ec))
          if (FoldedName(entry.path()) == FoldedName(part)) next = entry.path();
      }
      found = next;
    }
    resolved = found;
    return resolved;
  }
};

class OwnFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creates the game folder's subfolder for the catalogue, which the write below needs.
    fs::create_directories(CataloguePath(folder()).parent_path());
    // The size matters: a game file that is not empty lets the tests tell an untouched one from
    // one the shell emptied.
    test::WriteFileBytes(game(), Bytes(100, 7));
    test::WriteFileBytes(CataloguePath(folder()), Bytes(10, 1));
  }
  [[nodiscard]] const fs::path& folder() const { return dir_.path(); }
  [[nodiscard]] fs::path game() const { return GameFilePath(folder()); }

  test::TempDir dir_;
  // Lies outside the game folder, for names that lead back into it. Hard links cannot cross file
  // systems, so both temporary folders have to be on the same one.
  test::TempDir elsewhere_;
  OtherPaths files_;
};

TEST_F(OwnFilesTest, StreamsAtOtherFilesAreFree) {
  // The file must exist, or the stream would have no identity and the test would pass without
  // comparing anything.
  test::WriteFileBytes(elsewhere_.path() / "report.txt", {});
  files_.streams = {{kStandardOutput, elsewhere_.path() / "report.txt"}};
  EXPECT_FALSE(FindStreamsAtOwnFiles(files_, folder()).any());
}

TEST_F(OwnFilesTest, TellsWhichStreamLeadsToWhichOwnFileByIdentity) {
  // A hard link is the game file under another name.
  fs::create_hard_link(game(), elsewhere_.path() / "alias");
  files_.streams = {{kStandardOutput, elsewhere_.path() / "alias"}, {kStandardError, CataloguePath(folder())}};
  const StreamsAtOwnFiles found = FindStreamsAtOwnFiles(files_, folder());
  // Both must be set before they are dereferenced below.
  ASSERT_TRUE(found.output && found.error);
  EXPECT_TRUE(found.output->isGameFile);
  EXPECT_EQ(found.error->path, CataloguePath(folder()));
  // Being the target of a stream is not enough for this flag; the game file still has its 100
  // bytes.
  EXPECT_FALSE(found.gameFileEmptied);
  const std::string text = DescribeStreamsAtOwnFiles(found, folder(), files_, "restore");
  EXPECT_NE(text.find("standard output leads to the game file"), std::string::npos) << text;
  EXPECT_NE(text.find("; standard error leads to the catalogue"), std::string::npos) << text;
}

TEST_F(OwnFilesTest, AGameFileTheShellEmptiedIsToldWithTheWayBack) {
  test::WriteFileBytes(BackupPath(game()), Bytes(100, 7));
  // Stands in for a redirection with ">", where the shell truncates the file before the program
  // starts. The backup above is what makes the advice to restore possible.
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
  // This is what a redirection to the backup's name leaves behind when no backup was there. The
  // stream must still be reported, and the empty file must not be offered as something to restore
  // from.
  test::WriteFileBytes(BackupPath(game()), {});
  files_.streams = {{kStandardError, BackupPath(game())}};
  const StreamsAtOwnFiles found = FindStreamsAtOwnFiles(files_, folder());
  ASSERT_TRUE(found.error);
  EXPECT_TRUE(found.backupNameEmpty);
  EXPECT_NE(DescribeStreamsAtOwnFiles(found, folder(), files_, "restore").find("an empty file is no backup"),
            std::string::npos);
}

// Where export -o may write, with the game folder reached by other paths.
struct TargetCase {
  std::string name;
  std::string target;  // under the folder named first: "game/", "mount/" (the game folder bind-mounted), "other/"
  bool ignoresCase;
  TargetKind kind;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages.
void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }

// TestWithParam already derives from Test, and so does OwnFilesTest; adding just the parameter
// interface avoids having that base twice.
class Target : public OwnFilesTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(Target, IsJudgedByIdentityAndByTheNameTheFolderCompares) {
  const TargetCase& c = GetParam();
  // A real but empty folder: files seen under it come from the translation in files_, not from the
  // disk.
  const fs::path mount = elsewhere_.path() / "mount";
  const fs::path other = elsewhere_.path() / "other";
  fs::create_directories(mount);
  fs::create_directories(other);
  fs::create_hard_link(game(), other / "link");
  // From here on files_ shows the game folder under mount, while JudgeTarget is still given the
  // folder's own path. Text comparison of the two paths therefore cannot reveal that they are the
  // same place.
  files_.mounted = {{mount, folder()}};
  files_.ignoresCase = c.ignoresCase;
  // Splits at the first slash: "mount/data/Ship.dat" gives the base "mount" and the rest
  // "data/Ship.dat".
  const std::string_view top = std::string_view(c.target).substr(0, c.target.find('/'));
  const fs::path base = top == "game" ? folder() : top == "mount" ? mount : other;
  const fs::path target = base / PathFromUtf8(c.target.substr(c.target.find('/') + 1));
  EXPECT_EQ(JudgeTarget(files_, folder(), target), c.kind) << DisplayPath(target);
}

std::vector<TargetCase> TargetCases() {
  // OwnName goes by the name within the game folder and holds even if no such file exists, as for
  // the backup here; OwnFile goes by identity, as for the hard link and the catalogue. The
  // backup's name matches in any case even where the file system does not ignore case, and the
  // Kelvin sign folds to k. The same name in another folder is free.
  std::vector<TargetCase> cases{
      {"AModFileBesideTheGame", "game/mod.json", false, TargetKind::Free},
      {"TheBackupsNameInAnotherFolder", "other/z_vlm__.exe.bak", false, TargetKind::Free},
      {"TheGameFile", "game/z_vlm__.exe", false, TargetKind::OwnName},
      {"TheBackupsName", "game/z_vlm__.exe.bak", false, TargetKind::OwnName},
      {"TheGameFileThroughABindMount", "mount/z_vlm__.exe", false, TargetKind::OwnName},
      {"TheBackupsNameThroughABindMount", "mount/z_vlm__.exe.bak", false, TargetKind::OwnName},
      {"ATemporarysNameThroughABindMount", "mount/z_vlm__.exe.bak.0123456789abcdef.tmp", false, TargetKind::OwnName},
      {"TheCatalogueThroughABindMount", "mount/data/Ship.dat", false, TargetKind::OwnFile},
      {"AModFileThroughABindMount", "mount/mod.json", false, TargetKind::Free},
      {"AHardLinkOfTheGameFile", "other/link", false, TargetKind::OwnFile},
      {"TheGameFileInOtherCase", "game/Z_VLM__.EXE", true, TargetKind::OwnName},
      {"TheBackupsNameInOtherCase", "game/Z_vlm__.exe.BAK", false, TargetKind::OwnName},
      {"TheBackupsNameInOtherCaseThroughABindMount", "mount/z_VLM__.exe.Bak", true, TargetKind::OwnName},
      {"TheBackupsNameWithAKelvinSign", "game/z_vlm__.exe.ba\u212a", false, TargetKind::OwnName},
      {"TheCataloguesNameInOtherCase", "mount/DATA/SHIP.DAT", true, TargetKind::OwnFile},
  };
#ifdef _WIN32
  // On Windows a colon after the file name opens a data stream of that file, so these are judged
  // as streams, even beside a harmless mod file.
  cases.push_back({"TheGameFilesDataStream", "game/z_vlm__.exe::$DATA", false, TargetKind::Stream});
  cases.push_back({"AStreamOfAModFile", "game/mod.json:hidden", false, TargetKind::Stream});
  // Windows drops trailing dots and spaces from a name, so this one would reach the backup.
  cases.push_back({"TheBackupsNameWithTrailingDotsAndSpaces", "game/z_vlm__.exe.bak. .", false, TargetKind::OwnName});
#endif
  return cases;
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Export, Target, ::testing::ValuesIn(TargetCases()),
                         [](const ::testing::TestParamInfo<TargetCase>& test) { return test.param.name; });

}  // namespace
}  // namespace vellmora
