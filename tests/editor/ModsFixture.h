#pragma once
// The fake window and the demo folder with two layers the tool applied, for
// the tests of the Mods list and its steps.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "os/AnsiText.h"
#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "editor/ShipEditor.h"
#include "editor/EditorMessages.h"
#include "mods/ModFile.h"
#include "tests/support/ControlTags.h"
#include "tests/support/QuietView.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"
#include "tools/cli/Commands.h"

namespace vellmora::mods_test {

inline const DemoCraft& Craft(std::size_t index) { return BuildDemoGame().crafts.at(index); }
inline int Pitch(std::size_t index) { return Craft(index).raw.get(Field::Pitch); }
inline std::size_t PitchAt(std::size_t index) {
  return static_cast<std::size_t>(Craft(index).offset + FieldInfoOf(Field::Pitch).offset);
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Answers the list from a queue (then Close) and the question as told.
class StackView final : public test::QuietView {
 public:
  ModStackAnswer showModStack(const ModStackList& list) override {
    lists.push_back(list);
    if (answers.empty()) return {};
    const ModStackAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  bool confirm(const std::string&, const std::string& text, const std::string& yes) override {
    questions.push_back(yes + ": " + text);
    if (whileAsked) whileAsked();
    return yes_;
  }
  bool askNowOrLater(const std::string& title, const std::string& text, const std::string& now) override {
    return confirm(title, text, now);
  }
  std::optional<std::filesystem::path> chooseModFile(const std::string&, const std::filesystem::path&) override {
    return modFile;
  }
  PreviewAnswer previewMod(const ModPreview& preview) override {
    previews.push_back(preview);
    return PreviewAnswer::Apply;
  }
  void showMessage(MessageKind, const std::string& title, const std::string& text) override {
    messages.push_back(title + ": " + text);
  }

  void setPanelText(Panel panel, const std::string& text, Paint) override {
    if (panel == Panel::Status) status = text;
  }
  void setToolTip(Control control, const std::string& text) override {
    if (control == Control::BtnUpdate) writeTip = text;
  }

  std::string status;
  std::string writeTip;
  std::vector<ModStackList> lists;
  std::vector<ModStackAnswer> answers;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
  std::optional<std::filesystem::path> modFile;
  std::vector<ModPreview> previews;
  std::function<void()> whileAsked;  // another program acting while the user reads the question
  bool yes_ = true;
};

// Runs the tool on `folder`; its text output.
inline std::string Tool(const std::filesystem::path& folder, std::vector<std::string> words) {
  words.insert(words.begin(), {"--dir", folder.string()});
  const auto parsed = cli::ParseCommandLine(words);
  EXPECT_TRUE(std::holds_alternative<cli::Invocation>(parsed));
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream notes;
  const auto run = cli::RunCommand(std::get<cli::Invocation>(parsed), in, out, notes);
  EXPECT_TRUE(run.ok()) << out.str() << notes.str();
  return out.str();
}

struct ModValue {
  std::size_t craft;  // index in the demo game
  Field field;
  int before;
  int value;
};

// A mod file of `values`, each made against its `before`.
inline void WriteMod(const std::filesystem::path& file, const std::string& title, const std::string& author,
                     const std::vector<ModValue>& values) {
  mods::ModFile mod{"test", {}, {{"title", "\"" + title + "\""}, {"author", "\"" + author + "\""}}};
  for (const ModValue& value : values) {
    const int position = Craft(value.craft).position;
    mod.craft.push_back({position,
                         AnsiToUtf8(BuildDemoGame().catalogue.name(position)),
                         AnsiToUtf8(BuildDemoGame().catalogue.key(position)),
                         std::nullopt,
                         {{value.field, value.value, value.before}}});
  }
  test::WriteText(file, mods::FormatModFile(mod));
}

// A demo game with two layers: Fighters (Pitch of craft 0 and 1 one up) and
// Capital above it, a patch on Fighters' Pitch of craft 0.
struct TwoLayers {
  TwoLayers() {
    EXPECT_TRUE(WriteDemoGame(OsFileSystem(), folder()).ok());
    WriteMod(dir / "fighters.json", "Fighters", "Ann",
             {{0, Field::Pitch, Pitch(0), Pitch(0) + 1}, {1, Field::Pitch, Pitch(1), Pitch(1) + 1}});
    WriteMod(dir / "capital.json", "Capital", "Bo", {{0, Field::Pitch, Pitch(0) + 1, Pitch(0) + 2}});
    Tool(folder(), {"apply", (dir / "fighters.json").string(), (dir / "capital.json").string()});
  }
  [[nodiscard]] std::filesystem::path folder() const { return dir / "game"; }
  [[nodiscard]] std::filesystem::path gameFile() const { return GameFilePath(folder()); }
  [[nodiscard]] Bytes game() const { return test::ReadFileBytes(gameFile()); }
  [[nodiscard]] std::string record() const { return test::ReadText(StackRecordPath(gameFile())); }
  test::TempDir dir;
};

}  // namespace vellmora::mods_test
