/*
 * Gives each test a demo game on disk and a main window working on it. SetUp writes the game,
 * applies two mod files through the command line's own code, then opens the window, with handlers
 * standing in for the boxes a user would answer. A test sets act_, opens the Mods list from the
 * window, and afterwards compares questions_ and the byte that pitchHeld() reads from disk.
 */
#pragma once
// The main window on a demo folder where the tool applied two layers, Low
// and High, both on the first craft's Pitch; the Mods list's handler runs
// `act_` on the dialog shown, the questions answered yes.

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/EventTable.h"
#include "os/AnsiText.h"
#include "craft/StackNames.h"
#include "editor/ShipEditor.h"
#include "mods/ModFile.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestApp.h"
#include "tools/DemoGame.h"
#include "tools/cli/Commands.h"
#include "ui/Main.h"
#include "ui/ModStackDialog.h"

namespace vellmora::ui::modstack_test {

inline const DemoCraft& First() { return BuildDemoGame().crafts.at(0); }

// Pitch of the first craft from `from` to `to`, as a mod file titled `title`.
inline std::filesystem::path WritePitchMod(const std::filesystem::path& file, const std::string& title, int from,
                                           int to) {
  const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
  // The new value comes before the starting one here, the reverse of the parameters' order.
  const mods::ModFile mod{"test",
                          {{First().position,
                            AnsiToUtf8(catalogue.name(First().position)),
                            AnsiToUtf8(catalogue.key(First().position)),
                            std::nullopt,
                            {{Field::Pitch, to, from}}}},
                          {{"title", "\"" + title + "\""}}};
  test::WriteText(file, mods::FormatModFile(mod));
  return file;
}

class ModStackWindowTest : public ::testing::Test {
 protected:
  ModStackWindowTest() { test::QtTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok());
    const int pitch = First().raw.get(Field::Pitch);
    const std::filesystem::path low = WritePitchMod(folder_ / "low.json", "Low", pitch, pitch + 1);
    // High starts from what Low leaves: with a pitch of 10, Low makes it 11 and High 12, so the
    // value on disk tells which layers are in force.
    const std::filesystem::path high = WritePitchMod(folder_ / "high.json", "High", pitch + 1, pitch + 2);
    const auto parsed = cli::ParseCommandLine({"--dir", folder_.path().string(), "apply", low.string(), high.string()});
    ASSERT_TRUE(std::holds_alternative<cli::Invocation>(parsed));
    std::istringstream in;
    std::ostringstream out;
    ASSERT_TRUE(cli::RunCommand(std::get<cli::Invocation>(parsed), in, out, out).ok()) << out.str();

    form_ = std::make_unique<TMainFrm>();
    form_->setMessageHandler([this](MessageKind, const QString&, const QString& text) { messages_ << text; });
    form_->setQuestionHandler([this](QMessageBox& box) {
      questions_ << box.text();
      return QMessageBox::Yes;
    });
    // Runs each time the list is shown, so a test whose step brings it back counts the calls and
    // closes it in the last. An empty act_ would throw here.
    form_->setModStackHandler([this](QDialog& dialog) {
      dialog.show();
      QApplication::setActiveWindow(&dialog);
      EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
      act_(static_cast<ModStackDialog&>(dialog));
      return dialog.result();
    });
    editor_ = std::make_unique<ShipEditor>(*form_, OsFileSystem(), folder_.path());
    events_ = std::make_unique<app::MainFrmEvents>(*form_, *editor_);
    // The handlers are set before this call, so that a message or question raised during it is
    // recorded too.
    events_->FormCreate();
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  void TearDown() override { editor_->CloseEditor(); }

  // Reads the file anew on each call, so it gives what was written to disk, not what the editor
  // holds in memory.
  [[nodiscard]] std::uint8_t pitchHeld() const {
    return test::ReadFileBytes(GameFilePath(folder_.path()))
        .at(static_cast<std::size_t>(First().offset + FieldInfoOf(Field::Pitch).offset));
  }

  // Declared first and so destroyed last, after the window, editor and events that work on it.
  test::TempDir folder_;
  std::unique_ptr<TMainFrm> form_;
  std::unique_ptr<ShipEditor> editor_;
  std::unique_ptr<app::MainFrmEvents> events_;
  std::function<void(ModStackDialog&)> act_;
  QStringList messages_;
  QStringList questions_;
};

}  // namespace vellmora::ui::modstack_test
