/*
 * Stands in for the editor's window so that command flows run without a user. Calls from the
 * editor are recorded in public members, and its questions are answered from values the test sets
 * beforehand. The editor is built with a reference to the view, and the view needs the editor to
 * pass tick changes back, so a test builds the view, then the editor, then calls attach before
 * Start.
 */
#pragma once
// The fake window the tests of the window's commands share, each flow checking the game files' bytes after.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "craft/Catalogue.h"
#include "os/AnsiText.h"
#include "craft/GameFile.h"
#include "editor/ShipEditor.h"
#include "mods/ModFile.h"
#include "tests/support/QuietView.h"
#include "tests/support/ControlTags.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"
#include "tools/cli/Commands.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using namespace test::tags;  // NOLINT: the control tags by name
using test::PrintTo;

struct Shown {
  MessageKind kind;
  std::string title;
  std::string text;
};

// Answers the folder picker from a list, then cancels; keeps what it shows.
class FlowView : public test::QuietView {
 public:
  // Keeps a plain pointer and owns nothing. It must be set before a tick changes, since
  // setEquipmentTicked uses it unchecked.
  void attach(ShipEditor& editor) { editor_ = &editor; }

  void setPanelText(Panel panel, const std::string& text, Paint) override { panels[panel] = text; }
  void setEquipmentTicked(int tag, bool ticked) override {
    // Acts like a check box that reports only changes. A tag not seen before counts as unticked,
    // so a first true calls SetEquipment and a second true does not. The new state is stored
    // before the call, so a nested call with the same value ends there.
    if (std::exchange(ticks_[tag], ticked) != ticked) editor_->SetEquipment(tag, ticked);
  }
  void appendSelectorItem(const std::string& text) override { items.push_back(text); }
  void clearSelector() override { items.clear(); }
  void showMessage(MessageKind kind, const std::string& title, const std::string& text) override {
    messages.push_back({kind, title, text});
  }
  UnwrittenAnswer askAboutUnwrittenEdits(const std::string&, const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  std::optional<fs::path> chooseGameFolder(const std::string& title, const fs::path&) override {
    // Recorded before the list is checked, so a cancelled picker counts too: two folders and then
    // a cancel leave three titles.
    pickerTitles.push_back(title);
    if (folders.empty()) return std::nullopt;
    fs::path chosen = folders.front();
    folders.erase(folders.begin());
    return chosen;
  }
  std::optional<fs::path> rememberedGameFolder() override { return remembered; }
  void rememberGameFolder(const fs::path& folder) override { remembered = folder; }
  void showGameFolder(const std::string& name, const std::string& fullPath) override {
    folderName = name;
    folderPath = fullPath;
  }
  void setCommandAvailable(Command command, bool available, const std::string& reason) override {
    commands[command] = {available, reason};
  }
  std::optional<fs::path> chooseExportFile(const std::string&, const fs::path& folder,
                                           const std::string& suggested) override {
    suggestions.push_back(DisplayPath(folder / suggested));
    return saveAs;
  }
  std::optional<fs::path> chooseModFile(const std::string&, const fs::path&) override { return openFile; }
  PreviewAnswer previewMod(const ModPreview& preview) override {
    // The copy is taken before the hook runs, so it holds what the user was shown, not what the
    // other program did next.
    previews.push_back(preview);
    if (whilePreviewed) whilePreviewed();
    return previewAnswer;
  }
  bool confirm(const std::string&, const std::string& text, const std::string& yes) override {
    confirmations.push_back(yes + ": " + text);
    return confirmAnswer;
  }

  std::map<Panel, std::string> panels;
  std::vector<std::string> items;
  std::vector<Shown> messages;
  std::vector<std::string> questions;
  // The preset answers here and below change nothing: stay, cancel, no confirmation and no file
  // chosen. A test must set the answer for a flow to go through.
  UnwrittenAnswer answer = UnwrittenAnswer::Stay;
  std::vector<fs::path> folders;
  std::vector<std::string> pickerTitles;
  std::optional<fs::path> remembered;
  std::string folderName;
  std::string folderPath;
  std::map<Command, std::pair<bool, std::string>> commands;
  std::vector<std::string> suggestions;
  std::optional<fs::path> saveAs;
  std::optional<fs::path> openFile;
  std::vector<ModPreview> previews;
  PreviewAnswer previewAnswer = PreviewAnswer::Cancel;
  std::function<void()> whilePreviewed;  // another program acting while the user reads the preview
  std::vector<std::string> confirmations;
  bool confirmAnswer = false;

 private:
  ShipEditor* editor_ = nullptr;
  std::map<int, bool> ticks_;
};

}  // namespace
}  // namespace vellmora
