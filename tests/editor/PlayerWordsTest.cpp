// The window's texts about mods in the player's words: fields by the page's
// captions, craft as the selector names them, values as the boxes show them
// and dates in the player's own format, through a fake window on a demo
// folder whose mod the editor applied itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "editor/ShipEditor.h"
#include "editor/EditorMessages.h"
#include "mods/ModFile.h"
#include "os/AnsiText.h"
#include "tests/support/ControlTags.h"
#include "tests/support/QuietView.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using namespace test::tags;  // NOLINT: the control tags by name

const DemoCraft& Craft(std::size_t index) { return BuildDemoGame().crafts.at(index); }
std::string Name(std::size_t index) { return AnsiToUtf8(BuildDemoGame().catalogue.name(Craft(index).position)); }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WordsView final : public test::QuietView {
 public:
  ModStackAnswer showModStack(const ModStackList& list) override {
    lists.push_back(list);
    // Take off once, then close: the list comes back after each step.
    if (!takeOff || lists.size() > 1) return {};
    return {ModStackAnswer::Kind::TakeOff, 0};
  }
  bool confirm(const std::string&, const std::string& text, const std::string&) override {
    questions.push_back(text);
    return false;
  }
  std::optional<fs::path> chooseModFile(const std::string&, const fs::path&) override { return modFile; }
  PreviewAnswer previewMod(const ModPreview& preview) override {
    previews.push_back(preview);
    return PreviewAnswer::Apply;
  }

  void setToolTip(Control control, const std::string& text) override {
    if (control == Control::PnlStatus) statusTips.push_back(text);
  }

  std::vector<std::string> statusTips;
  std::vector<ModStackList> lists;
  std::vector<std::string> questions;
  std::vector<ModPreview> previews;
  std::optional<fs::path> modFile;
  bool takeOff = false;
};

// A mod that raises the hull of craft 0 by one shown step and sets its Power.
void WriteHullMod(const fs::path& file) {
  const int position = Craft(0).position;
  const int hull = Craft(0).raw.get(Field::HullRating);
  const int power = Craft(0).raw.get(Field::Power);
  mods::ModFile mod{"test", {}, {{"title", "\"Hulls\""}, {"author", "\"Ann\""}, {"description", "\"Tougher.\""}}};
  mod.craft.push_back({position,
                       Name(0),
                       AnsiToUtf8(BuildDemoGame().catalogue.key(position)),
                       std::nullopt,
                       {{Field::HullRating, hull + 105, hull}, {Field::Power, power + 1, power}}});
  test::WriteText(file, mods::FormatModFile(mod));
}

std::string Shown(Field field, int raw) { return DisplayValue(field, raw); }

TEST(PlayerWords, ModsListTakeOffAndPreviewNameFieldsByCaptionWithShownValuesAndLocalDates) {
  test::TempDir dir;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir.path() / "game").ok());
  WriteHullMod(dir.path() / "hulls.json");
  WordsView view;
  view.modFile = dir.path() / "hulls.json";
  ShipEditor editor(view, OsFileSystem(), dir.path() / "game");
  editor.Start();
  editor.applyModFile();
  // An own edit above the layer, on the speed, whose stored and shown values differ.
  editor.SelectEntry(Craft(0).position);
  const int speed = Craft(0).raw.get(Field::SpeedRating);
  editor.SetSpinValue(kTagSpeed, ToDisplay(Scale::Speed, speed) + 4);
  editor.Write();

  ASSERT_EQ(view.previews.size(), 1u);
  ASSERT_EQ(view.previews[0].rows.size(), 2u);
  EXPECT_EQ(view.previews[0].rows[0].craft, Name(0));
  EXPECT_EQ(view.previews[0].rows[0].field, "Hull Rating");
  EXPECT_EQ(view.previews[0].rows[1].field, "No idea what this is (Power)");
  // The file as it describes itself, and a sentence for one file.
  ASSERT_EQ(view.previews[0].files.size(), 1u);
  const PreviewFile& file = view.previews[0].files[0];
  EXPECT_EQ(file.name + "|" + file.title + "|" + file.author + "|" + file.description, "hulls.json|Hulls|Ann|Tougher.");
  EXPECT_TRUE(Has(view.previews[0].summary, "\n2 values will change. The first write")) << view.previews[0].summary;

  view.takeOff = true;
  editor.showMods();
  ASSERT_FALSE(view.lists.empty());
  const ModStackList& list = view.lists.front();
  ASSERT_EQ(list.layers.size(), 1u);
  const std::string record = test::ReadText(StackRecordPath(GameFilePath(dir.path() / "game")));
  const std::size_t at = record.find("\"applied\": \"");
  ASSERT_NE(at, std::string::npos) << record;
  const auto applied = ParseUtcStamp(record.substr(at + 12, 20));
  ASSERT_TRUE(applied.has_value()) << record;
  EXPECT_TRUE(Has(list.layers[0].details, "applied " + view.localTime(*applied, TimeShown::DateAndTime)))
      << list.layers[0].details;
  ASSERT_EQ(list.ownEdits.size(), 1u);
  EXPECT_EQ(list.ownEdits[0], Name(0) + ", Speed Rating " + Shown(Field::SpeedRating, speed) + " -> " +
                                  std::to_string(ToDisplay(Scale::Speed, speed) + 4));

  ASSERT_EQ(view.questions.size(), 1u);
  const std::string& question = view.questions[0];
  const int hull = Craft(0).raw.get(Field::HullRating);
  EXPECT_TRUE(Has(question, Name(0) + ", Hull Rating " + Shown(Field::HullRating, hull + 105) + " -> " +
                                Shown(Field::HullRating, hull)))
      << question;
  EXPECT_TRUE(Has(question, Name(0) + ", No idea what this is (Power) ")) << question;
  for (const std::string& text : {question, list.layers[0].details, list.ownEdits[0]}) {
    EXPECT_FALSE(Has(text, "HullRating") || Has(text, "SpeedRating") || Has(text, "craft ")) << text;
  }
}

// "Write Done" stays after new edits, as the design has it; its tip says
// when it was written and that the values changed since, until written again.
TEST(PlayerWords, WriteDoneSaysInItsTipWhenItWasWrittenWhileNewEditsAreNot) {
  test::TempDir dir;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir.path()).ok());
  WordsView view;
  ShipEditor editor(view, OsFileSystem(), dir.path());
  editor.Start();
  editor.SelectEntry(Craft(0).position);
  editor.SetSpinValue(kTagRoll, 1);
  EXPECT_TRUE(view.statusTips.empty());
  const auto before = std::chrono::system_clock::now();
  editor.Write();
  editor.SetSpinValue(kTagRoll, 2);
  ASSERT_EQ(view.statusTips.size(), 1u);
  const std::string at = view.localTime(before, TimeShown::TimeOnly);
  const std::string later = view.localTime(std::chrono::system_clock::now(), TimeShown::TimeOnly);
  EXPECT_TRUE(view.statusTips[0] == "Written at " + at + "; changed since, not written" ||
              view.statusTips[0] == "Written at " + later + "; changed since, not written")
      << view.statusTips[0];
  editor.Write();
  ASSERT_EQ(view.statusTips.size(), 2u);
  EXPECT_EQ(view.statusTips[1], "");
  editor.CloseEditor();
}

struct StampRow {
  const char* text;
  bool read;
};

TEST(PlayerWords, OnlyWholeUtcStampsReadAsDates) {
  for (const StampRow& row : std::vector<StampRow>{{"2027-01-03T09:08:47Z", true},
                                                   {"2027-02-30T09:08:47Z", false},
                                                   {"2027-01-03T24:00:00Z", false},
                                                   {"2027-01-03T09:08:47", false},
                                                   {"2027-01-03T09:08:47Z ", false},
                                                   {"20270103T090847Z", false}}) {
    EXPECT_EQ(ParseUtcStamp(row.text).has_value(), row.read) << row.text;
  }
  const auto read = ParseUtcStamp("1970-01-02T00:00:01Z");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->time_since_epoch(), std::chrono::seconds(86401));
}

}  // namespace
}  // namespace vellmora
