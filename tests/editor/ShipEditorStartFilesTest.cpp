// The ship editor through a fake view: a catalogue or game file that cannot be used at start, or is held by another
// program.
#include "tests/editor/ShipEditorFixture.h"

namespace vellmora {
namespace {

// --- files that cannot be used at start -------------------------------------

struct MissingFileCase {
  const char* what;
  std::function<void(GameFolder&)> shape;
  test::Faults faults;
  std::string reason;  // empty: whatever the file system reports for the path
  std::string title;
  bool toldToStartInTheGameFolder = false;
};

std::string ExpectedReason(const MissingFileCase& c, FileSystem& files, const fs::path& path) {
  if (!c.reason.empty()) return c.reason;
  auto opened = files.open(path, OpenMode::Read);
  EXPECT_FALSE(opened.ok()) << DisplayPath(path);
  return opened ? std::string("(opened)") : opened.error().reason;
}

class ShipEditorNoCatalogue : public ::testing::TestWithParam<MissingFileCase> {};

TEST_P(ShipEditorNoCatalogue, ToldWithPathAndReasonSelectorEmpty) {
  const auto& c = GetParam();
  Session s(Shaped(c.shape), c.faults);
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_EQ(told.title, c.title);
  EXPECT_EQ(Contains(told.text, "Start the editor in the game's folder"), c.toldToStartInTheGameFolder) << told.text;
  EXPECT_TRUE(Contains(told.text, R"(".\data\Ship.dat")")) << told.text;
  EXPECT_TRUE(Contains(told.text, DisplayPath(CataloguePath(s.dir.path())))) << told.text;
  EXPECT_TRUE(Contains(told.text, ExpectedReason(c, s.fs, CataloguePath(s.dir.path())))) << told.text;
  EXPECT_TRUE(s.view.items.empty());
  EXPECT_EQ(s.view.panels[Panel::Status], "No catalogue");

  s.view.calls.clear();
  s.editor.SelectEntry(kCraft);
  EXPECT_TRUE(s.view.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, ShipEditorNoCatalogue,
    ::testing::Values(
        MissingFileCase{
            "Missing", [](GameFolder& f) { f.withoutCatalogue(); }, {}, "", "Craft catalogue not found", true},
        MissingFileCase{"Folder",
                        [](GameFolder& f) { f.catalogueIsFolder(); },
                        {},
                        "Is a directory",
                        "Craft catalogue could not be read"},
        MissingFileCase{
            "NoPermission", [](GameFolder&) {},
            With(&test::Faults::failOpen, [](const fs::path& p, OpenMode) { return p.filename() == "Ship.dat"; }),
            "Permission denied", "Craft catalogue could not be read"}),
    test::CaseName{});

class ShipEditorNoGameFile : public ::testing::TestWithParam<MissingFileCase> {};

TEST_P(ShipEditorNoGameFile, ToldOncePickingDoesNotSearch) {
  const auto& c = GetParam();
  Session s(Shaped(c.shape), c.faults);
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_EQ(told.title, c.title);
  EXPECT_TRUE(Contains(told.text, "\"" + DisplayPath(s.gameFile()) + "\"")) << told.text;
  EXPECT_TRUE(Contains(told.text, ExpectedReason(c, s.fs, s.gameFile()))) << told.text;
  // Only a file that is not there means the editor was started elsewhere.
  EXPECT_EQ(Contains(told.text, "must be started in the game's folder"), c.toldToStartInTheGameFolder) << told.text;
  EXPECT_EQ(s.view.items.size(), 71u);
  EXPECT_EQ(s.view.panels[Panel::Status], "No game file");

  s.view.calls.clear();
  s.editor.SelectEntry(kCraft);
  EXPECT_FALSE(s.view.saw("text Status \"Searching...\" at once"));
  EXPECT_FALSE(s.view.groupsEnabled());
  EXPECT_EQ(s.view.panels[Panel::Status], "No game file");
  EXPECT_EQ(s.editor.record(), std::nullopt);
  EXPECT_EQ(s.view.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    GameFiles, ShipEditorNoGameFile,
    ::testing::Values(
        MissingFileCase{"Missing", [](GameFolder& f) { f.withoutGameFile(); }, {}, "", "Game file not found", true},
        MissingFileCase{"Folder",
                        [](GameFolder& f) { f.gameFileIsFolder(); },
                        {},
                        "Is a directory",
                        "Game file could not be opened"},
        MissingFileCase{"NoPermission", [](GameFolder&) {},
                        With(&test::Faults::failOpen, [](const fs::path& p, OpenMode) { return IsGameFile(p); }),
                        "Permission denied", "Game file could not be opened"}),
    test::CaseName{});

TEST(ShipEditorStart, CatalogueReadErrorKeepsTheEntriesReadBeforeIt) {
  constexpr int kEntriesRead = 20;
  Session s(GameFolder(), With(&test::Faults::failRead, [](const fs::path& p, std::uint64_t offset, std::size_t size) {
              return p.filename() == "Ship.dat" && offset + size > kEntriesRead * kCatalogueRecordSize;
            }));
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_TRUE(Contains(told.text, DisplayPath(CataloguePath(s.dir.path())) + ": Input/output error")) << told.text;
  EXPECT_TRUE(Contains(told.text, "holds the 20 of 71 entries read before the error")) << told.text;
  EXPECT_TRUE(Contains(told.text, "disk")) << told.text;
  EXPECT_FALSE(Contains(told.text, "game's folder")) << told.text;
  EXPECT_EQ(s.view.panels[Panel::Status], "List incomplete");
  ASSERT_EQ(s.view.items.size(), 71u);
  for (int position = 0; position < kCatalogueEntries; ++position)
    EXPECT_EQ(s.view.items[static_cast<std::size_t>(position)],
              position < kEntriesRead ? Demo().catalogue.name(position) : "")
        << position;
  // The entries read work as usual.
  s.editor.SelectEntry(kCraft);
  EXPECT_EQ(s.view.panels[Panel::Found], "Found");
}

// --- a game file held by another program at start -------------------------------

struct InUseCase {
  const char* what;
  bool readable;  // opening for reading works while the file is held
  int heldOpens;  // opens of the game file refused before the other program lets go
  int retries;    // times the user answers Retry
  std::string status;
  bool writes;  // an edit afterwards reaches the file
};

class ShipEditorInUse : public ::testing::TestWithParam<InUseCase> {};

TEST_P(ShipEditorInUse, OffersRetryAndReopens) {
  const auto& c = GetParam();
  auto refused = std::make_shared<int>(0);
  test::Faults faults;
  // A Windows sharing violation: the game or another program holds the file.
  faults.inUse = [&c, refused](const fs::path& p, OpenMode mode) {
    if (!IsGameFile(p) || (c.readable && mode == OpenMode::Read) || *refused >= c.heldOpens) return false;
    ++*refused;
    return true;
  };
  Session s(GameFolder().craft(kCraft, SampleRaw()), faults, c.retries);
  const Bytes before = s.gameBytes();

  // One question per attempt that found the file held, and nothing else.
  const auto asked = std::count(s.view.calls.begin(), s.view.calls.end(), "ask retry Game file in use");
  EXPECT_EQ(asked, c.retries + 1 - (c.writes ? 1 : 0));
  ASSERT_EQ(s.view.messages.size(), static_cast<std::size_t>(asked));
  for (const Message& told : s.view.messages) {
    EXPECT_EQ(told.kind, MessageKind::Warning);
    EXPECT_TRUE(Contains(told.text, "\"" + DisplayPath(s.gameFile()) + "\"")) << told.text;
    EXPECT_TRUE(Contains(told.text, "in use by another program")) << told.text;
    EXPECT_TRUE(Contains(told.text, "press Retry")) << told.text;
    EXPECT_FALSE(Contains(told.text, "game's folder")) << told.text;
  }
  EXPECT_EQ(s.view.panels[Panel::Status], c.status);
  // Browsing a file that stays held: nothing that would change a value can be used.
  EXPECT_EQ(s.view.saw("disable SpinArrows"), c.status == "Read-only");

  s.editor.SelectEntry(kCraft);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  if (c.writes) {
    EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
    EXPECT_EQ(s.rawInFile(kCraft), SampleRawWith({{Field::Laser1, 5}}));
    EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), before);
  } else {
    EXPECT_NE(s.view.panels[Panel::Status], "Write Done");
    EXPECT_EQ(s.gameBytes(), before);
    EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ShipEditorInUse,
                         ::testing::Values(
                             // An open that cannot even read stops there: one refusal per attempt.
                             InUseCase{"HeldUntilTheSecondRetry", false, 2, 2, "None", true},
                             InUseCase{"HeldAndCancelled", false, 1000, 0, "No game file", false},
                             InUseCase{"WritingRefusedUntilRetry", true, 1, 1, "None", true},
                             InUseCase{"WritingRefusedAndCancelledBrowses", true, 1000, 0, "Read-only", false}),
                         test::CaseName{});

}  // namespace
}  // namespace vellmora
