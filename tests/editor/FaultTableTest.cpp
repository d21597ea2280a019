// The rows of the fault table that the other tests leave open: the real ship
// editor over real game folders damaged on disk, or changed by another
// program between the search and the write. Every row picks a craft, edits
// it and writes; the game file must then hold exactly what it held before,
// unless the write was asked for and succeeded. docs/fault-table.md maps
// every row of the table to the test that covers it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "craft/GameFile.h"
#include "editor/ShipEditor.h"
#include "tests/support/QuietView.h"
#include "tests/support/ControlTags.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using namespace test::tags;  // NOLINT: the control tags by name

struct Message {
  MessageKind kind;
  std::string text;
};

// Keeps what the window would show now. A box that changes state calls the
// editor back, as the window's check box does.
class ShownView final : public test::QuietView {
 public:
  explicit ShownView(ShipEditor*& editor) : editor_(editor) {}

  void setPanelText(Panel panel, const std::string& text, Paint) override { panels[panel] = text; }
  void setEquipmentTicked(int tag, bool ticked) override {
    if (std::exchange(ticks_[tag], ticked) != ticked) editor_->SetEquipment(tag, ticked);
  }
  void appendSelectorItem(const std::string& text) override { items.push_back(text); }
  void showMessage(MessageKind kind, const std::string&, const std::string& text) override {
    messages.push_back({kind, text});
  }
  UnwrittenAnswer askAboutUnwrittenEdits(const std::string&, const std::string&) override {
    return UnwrittenAnswer::Discard;
  }
  bool askRetry(MessageKind kind, const std::string&, const std::string& text) override {
    messages.push_back({kind, text});
    return false;
  }

  // The warnings and errors; a backup note is neither.
  [[nodiscard]] std::vector<Message> problems() const {
    std::vector<Message> found;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(found),
                 [](const Message& m) { return m.kind != MessageKind::Information; });
    return found;
  }

  std::map<Panel, std::string> panels;
  std::vector<std::string> items;
  std::vector<Message> messages;

 private:
  ShipEditor*& editor_;
  std::map<int, bool> ticks_;
};

// The craft every row picks, and the edit it writes.
const DemoCraft& Picked() { return BuildDemoGame().crafts.at(3); }
constexpr std::uint8_t kNewLaser1 = 77;

std::size_t FieldAt(Field field) { return static_cast<std::size_t>(Picked().offset + FieldInfoOf(field).offset); }
std::size_t Laser1At() { return FieldAt(Field::Laser1); }

// Another program rewrites the game file in place with one byte changed.
void ChangeByte(const fs::path& gameFile, std::size_t offset) {
  Bytes bytes = test::ReadFileBytes(gameFile);
  bytes.at(offset) ^= 0x20;
  test::WriteFileBytes(gameFile, bytes);
}

void Resize(const fs::path& file, std::uintmax_t size) { fs::resize_file(file, size); }

struct FaultRow {
  const char* what;
  std::function<void(const fs::path& folder)> damage;     // before the editor starts
  std::function<void(const fs::path& folder)> meanwhile;  // between the search and the write
  int namedItems;                                         // leading selector items with their names; the rest are blank
  std::string found;                                      // PnlFound once the craft is picked
  std::string written;                                    // PnlStatus after the write
  std::vector<std::string> told;  // parts of the one warning or error, which names the file; none when empty
  bool writes;                    // the edit reaches the file
  bool namesTheBackup = false;    // the message names the backup's path, not the game file's
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.what; }

std::vector<FaultRow> Rows() {
  const auto game = [](const fs::path& folder) { return GameFilePath(folder); };
  const std::string offset = std::to_string(Picked().offset);
  return {
      {"CatalogueEmpty",
       [](const fs::path& f) { Resize(CataloguePath(f), 0); },
       {},
       0,
       "Not Found",
       "Nothing written",
       {},
       false},
      {"CatalogueShortBeforeThePickedEntry",
       [](const fs::path& f) {
         Resize(CataloguePath(f), static_cast<std::uintmax_t>(Picked().position) * kCatalogueRecordSize);
       },
       {},
       Picked().position,
       "Not Found",
       "Nothing written",
       {},
       false},
      {"CatalogueLongerThan4544Bytes",
       [](const fs::path& f) {
         Bytes longer = test::ReadFileBytes(CataloguePath(f));
         longer.resize(kCatalogueFileSize + kCatalogueRecordSize, 'Z');
         test::WriteFileBytes(CataloguePath(f), longer);
       },
       {},
       kCatalogueEntries,
       "Found",
       "Write Done",
       {},
       true},
      {"GameFileEndsBeforeTheWindow",
       [game](const fs::path& f) { Resize(game(f), SearchWindowStart - 1); },
       {},
       kCatalogueEntries,
       "Not Found",
       "Nothing written",
       {},
       false},
      {"KeyChangedByAnotherProgram",
       {},
       [game](const fs::path& f) { ChangeByte(game(f), static_cast<std::size_t>(Picked().offset)); },
       kCatalogueEntries,
       "Found",
       "Write failed",
       {"no longer at offset " + offset, "The game file was not changed."},
       false},
      {"OtherFieldChangedByAnotherProgram",
       {},
       [game](const fs::path& f) { ChangeByte(game(f), FieldAt(Field::Laser2)); },
       kCatalogueEntries,
       "Found",
       "Write Done",
       {"Laser2 was changed by another program", "now shows what"},
       true},
      {"FolderAtTheBackupName",
       [](const fs::path& f) { fs::create_directory(BackupPath(GameFilePath(f))); },
       {},
       kCatalogueEntries,
       "Found",
       "Write failed",
       {"is not a usable backup of the game file: Is a directory", "Move it out of the game folder",
        "The game file was not changed."},
       false,
       true},
      {"CutInsideTheBlockByAnotherProgram",
       {},
       [game](const fs::path& f) { Resize(game(f), Laser1At()); },
       kCatalogueEntries,
       "Found",
       "Write failed",
       {"runs past the end of the file"},
       false},
  };
}

class FaultTable : public ::testing::TestWithParam<FaultRow> {
 protected:
  void SetUp() override {
    ASSERT_NE(Picked().raw.get(Field::Laser1), kNewLaser1) << "the edit must change the file";
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir_.path()).ok());
    if (GetParam().damage) GetParam().damage(dir_.path());
  }
  [[nodiscard]] fs::path gameFile() const { return GameFilePath(dir_.path()); }

  test::TempDir dir_;
  ShipEditor* editor_ = nullptr;
  ShownView view_{editor_};
};

TEST_P(FaultTable, UserIsToldAndTheGameFileHoldsOnlyWhatWasWritten) {
  const FaultRow& row = GetParam();
  ShipEditor editor(view_, OsFileSystem(), dir_.path());
  editor_ = &editor;
  editor.Start();
  ASSERT_EQ(view_.items.size(), std::size_t{kCatalogueEntries});
  for (int position = 0; position < kCatalogueEntries; ++position)
    EXPECT_EQ(view_.items[static_cast<std::size_t>(position)],
              position < row.namedItems ? BuildDemoGame().catalogue.name(position) : "")
        << position;

  editor.SelectEntry(Picked().position);
  EXPECT_EQ(view_.panels[Panel::Found], row.found);
  editor.SetSpinValue(kTagLaser1, kNewLaser1);
  if (row.meanwhile) row.meanwhile(dir_.path());
  const Bytes before = test::ReadFileBytes(gameFile());
  editor.Write();
  editor.CloseEditor();

  EXPECT_EQ(view_.panels[Panel::Status], row.written);
  const std::vector<Message> problems = view_.problems();
  ASSERT_EQ(problems.size(), row.told.empty() ? 0u : 1u);
  if (!row.told.empty()) {
    const std::string& text = problems.front().text;
    const fs::path named = row.namesTheBackup ? BackupPath(gameFile()) : gameFile();
    EXPECT_NE(text.find(DisplayPath(named)), std::string::npos) << text;
    for (const std::string& part : row.told) EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  }
  Bytes expected = before;
  if (row.writes) expected.at(Laser1At()) = kNewLaser1;
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), expected));
  ASSERT_EQ(fs::is_regular_file(BackupPath(gameFile())), row.writes);
  if (row.writes) {
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), before));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(Rows()), test::CaseName{});

}  // namespace
}  // namespace vellmora
