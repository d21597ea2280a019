// The list of applied mods in the window, driven with real keys and clicks:
// opened by its shortcut, read by a screen reader, a layer taken off after
// the question, on the screen at every scale the desktops use.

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

namespace vellmora::ui {
namespace {

namespace fs = std::filesystem;

const DemoCraft& First() { return BuildDemoGame().crafts.at(0); }

// Pitch of the first craft from `from` to `to`, as a mod file titled `title`.
fs::path WritePitchMod(const fs::path& file, const std::string& title, int from, int to) {
  const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
  const mods::ModFile mod{"test",
                          {{First().position, AnsiToUtf8(catalogue.name(First().position)),
                            AnsiToUtf8(catalogue.key(First().position)), std::nullopt, {{Field::Pitch, to, from}}}},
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
    const fs::path low = WritePitchMod(folder_ / "low.json", "Low", pitch, pitch + 1);
    const fs::path high = WritePitchMod(folder_ / "high.json", "High", pitch + 1, pitch + 2);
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
    form_->setModStackHandler([this](QDialog& dialog) {
      dialog.show();
      QApplication::setActiveWindow(&dialog);
      EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
      act_(static_cast<ModStackDialog&>(dialog));
      return dialog.result();
    });
    editor_ = std::make_unique<ShipEditor>(*form_, OsFileSystem(), folder_.path());
    events_ = std::make_unique<app::MainFrmEvents>(*form_, *editor_);
    events_->FormCreate();
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  void TearDown() override { editor_->CloseEditor(); }

  [[nodiscard]] std::uint8_t pitchHeld() const {
    return test::ReadFileBytes(GameFilePath(folder_.path()))
        .at(static_cast<std::size_t>(First().offset + FieldInfoOf(Field::Pitch).offset));
  }

  test::TempDir folder_;
  std::unique_ptr<TMainFrm> form_;
  std::unique_ptr<ShipEditor> editor_;
  std::unique_ptr<app::MainFrmEvents> events_;
  std::function<void(ModStackDialog&)> act_;
  QStringList messages_;
  QStringList questions_;
};

TEST_F(ModStackWindowTest, CtrlLListsTheLayersWithTheCoveredFieldMarkedAndAScreenReaderReadsIt) {
  QAction* mods = form_->commandAction(Command::ShowMods);
  EXPECT_TRUE(mods->isEnabled());
  EXPECT_TRUE(mods->toolTip().endsWith(QStringLiteral("(Ctrl+L)"))) << mods->toolTip().toStdString();
  EXPECT_TRUE(form_->contextMenu()->actions().contains(mods));
  int shown = 0;
  act_ = [&](ModStackDialog& dialog) {
    ++shown;
    ASSERT_EQ(dialog.Layers->topLevelItemCount(), 2);
    QTreeWidgetItem* low = dialog.Layers->topLevelItem(0);
    EXPECT_EQ(low->text(0), QStringLiteral("1. Low"));
    EXPECT_EQ(dialog.Layers->topLevelItem(1)->text(0), QStringLiteral("2. High"));
    // The covered field is marked by an icon, not only said.
    ASSERT_EQ(low->childCount(), 1);
    EXPECT_FALSE(low->icon(0).isNull());
    EXPECT_FALSE(low->child(0)->icon(0).isNull());
    EXPECT_EQ(low->child(0)->text(2), QStringLiteral("covered by layer 2, High"));
    EXPECT_TRUE(dialog.Layers->topLevelItem(1)->icon(0).isNull());
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.Layers, dialog.OwnEdits, dialog.BtnApplyModFile,
                                                            dialog.BtnTakeOff, dialog.BtnClose})
      EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    // On the screen it opened on.
    const QRect screen = dialog.screen()->availableGeometry();
    const QRect frame = dialog.frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height() << " on " << screen.width() << "x" << screen.height();
    // Nothing chosen, nothing to take off; Escape closes.
    EXPECT_FALSE(dialog.BtnTakeOff->isEnabled());
    EXPECT_TRUE(dialog.BtnApplyModFile->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
  };
  QTest::keyClick(form_->CboSelect, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(shown, 1);
}

// Open the mods folder (its mnemonic its own) shows the player's folder
// beside the portable settings, made then, in the file manager; the list
// comes back, and the game folder gets nothing.
TEST_F(ModStackWindowTest, OpenTheModsFolderMakesItOutsideTheGameFolderAndShowsIt) {
  test::TempDir program;
  form_->setSettings(std::make_unique<QSettings>(PathToQString(program.path() / "vellmora-editor.ini"),
                                                 QSettings::IniFormat),
                     program.path());
  QStringList opened;
  form_->setFolderOpener([&](const QString& folder) { opened << folder; });
  int shown = 0;
  act_ = [&](ModStackDialog& dialog) {
    ++shown;
    if (shown == 1) {
      EXPECT_EQ(dialog.BtnOpenModsFolder->text(), QStringLiteral("Open the mods &folder"));
      // Each mnemonic of the dialog's buttons and captions is its own.
      QStringList keys;
      for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        keys << QKeySequence::mnemonic(button->text()).toString();
      for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy() != nullptr) keys << QKeySequence::mnemonic(label->text()).toString();
      keys.removeAll(QString());
      EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()) << keys.join(' ').toStdString();
      QTest::mouseClick(dialog.BtnOpenModsFolder, Qt::LeftButton);
      return;
    }
    QTest::keyClick(&dialog, Qt::Key_Escape);
  };
  QTest::keyClick(form_->CboSelect, Qt::Key_L, Qt::ControlModifier);
  const fs::path mine = program.path() / "Vellmora mods";
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(opened, QStringList{PathToQString(mine)});
  EXPECT_TRUE(fs::is_directory(mine));
  EXPECT_FALSE(fs::exists(folder_.path() / "Vellmora mods"));
}

TEST_F(ModStackWindowTest, TakeOffByKeyboardAsksWithWhatGoesBackThenTakesTheLayerOff) {
  const int pitch = First().raw.get(Field::Pitch);
  int shown = 0;
  act_ = [&](ModStackDialog& dialog) {
    ++shown;
    if (shown == 2) {
      ASSERT_EQ(dialog.Layers->topLevelItemCount(), 1);
      EXPECT_EQ(dialog.Layers->topLevelItem(0)->text(0), QStringLiteral("1. Low"));
      QTest::mouseClick(dialog.BtnClose, Qt::LeftButton);
      return;
    }
    // The list has the focus: the last layer by the keys, then Tab to Take off and Space.
    ASSERT_EQ(QApplication::focusWidget(), dialog.Layers);
    QTest::keyClick(dialog.Layers, Qt::Key_End);
    ASSERT_TRUE(dialog.BtnTakeOff->isEnabled());
    EXPECT_EQ(dialog.chosenLayer(), std::optional<std::size_t>(1));
    for (int tab = 0; tab < 6 && QApplication::focusWidget() != dialog.BtnTakeOff; ++tab)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.BtnTakeOff);
    QTest::keyClick(dialog.BtnTakeOff, Qt::Key_Space);
  };
  form_->commandAction(Command::ShowMods)->trigger();
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("Take layer 2 (High) off"))) << questions_[0].toStdString();
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("Pitch %1 -> %2").arg(pitch + 2).arg(pitch + 1)))
      << questions_[0].toStdString();
  EXPECT_EQ(pitchHeld(), pitch + 1);
  EXPECT_TRUE(fs::exists(StackRecordPath(GameFilePath(folder_.path()))));
}

}  // namespace
}  // namespace vellmora::ui
