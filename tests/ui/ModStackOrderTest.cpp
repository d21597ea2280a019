// The Mods list's steps for the layer chosen, by real keys: Ctrl+Up and
// Ctrl+Down move it (seen by its new height and the game's value), the
// Enabled box by Space, and Re-apply shown only while
// the recorded mods are off; each control named for a screen reader and the
// dialog on the screen, at scale 1 and 2.

#include "tests/ui/ModStackFixture.h"

namespace vellmora::ui {
namespace {

using namespace modstack_test;  // NOLINT: the fixture

QString Names(const ModStackDialog& dialog) {
  QStringList names;
  for (int row = 0; row < dialog.Layers->topLevelItemCount(); ++row) names << dialog.Layers->topLevelItem(row)->text(0);
  return names.join(QStringLiteral(", "));
}

TEST_F(ModStackWindowTest, CtrlUpAndCtrlDownMoveTheLayerChosenAfterTheQuestion) {
  const int pitch = First().raw.get(Field::Pitch);
  QStringList seen;
  std::vector<int> pitches;
  int shown = 0;
  act_ = [&](ModStackDialog& dialog) {
    ++shown;
    seen << Names(dialog);
    pitches.push_back(pitchHeld());
    for (QWidget* control :
         std::initializer_list<QWidget*>{dialog.BtnMoveUp, dialog.BtnMoveDown, dialog.ChkEnabled, dialog.BtnReapply})
      EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    EXPECT_FALSE(dialog.BtnReapply->isVisible());
    if (shown == 1) {
      // Nothing is chosen at first: End, then Home, chooses the bottom layer.
      QTest::keyClick(dialog.Layers, Qt::Key_End);
      QTest::keyClick(dialog.Layers, Qt::Key_Home);
      EXPECT_FALSE(dialog.BtnMoveDown->isEnabled());
      EXPECT_TRUE(dialog.BtnMoveUp->isEnabled());
      QTest::keyClick(dialog.Layers, Qt::Key_Up, Qt::ControlModifier);
    } else if (shown == 2) {
      // The moved layer stays chosen: Ctrl+Down again takes it back.
      EXPECT_EQ(dialog.chosenLayer(), std::optional<std::size_t>(1));
      EXPECT_FALSE(dialog.BtnMoveUp->isEnabled());
      QTest::keyClick(dialog.Layers, Qt::Key_Up, Qt::ControlModifier);  // past the top: nothing
      QTest::keyClick(dialog.Layers, Qt::Key_Down, Qt::ControlModifier);
    } else {
      QTest::keyClick(&dialog, Qt::Key_Escape);
    }
  };
  form_->commandAction(Command::ShowMods)->trigger();
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(seen, (QStringList{"1. Low, 2. High", "1. High, 2. Low", "1. Low, 2. High"}));
  EXPECT_EQ(pitches, (std::vector<int>{pitch + 2, pitch + 1, pitch + 2}));
  ASSERT_EQ(questions_.size(), 2);
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("Move layer 1 (Low) up to height 2")))
      << questions_[0].toStdString();
  EXPECT_TRUE(questions_[0].contains(
      QStringLiteral("Pitch %1 (layer 2, High) -> %2 (layer 2, Low)").arg(pitch + 2).arg(pitch + 1)))
      << questions_[0].toStdString();
  EXPECT_TRUE(questions_[1].contains(QStringLiteral("Move layer 2 (Low) down to height 1")))
      << questions_[1].toStdString();
  for (const QString& question : questions_) EXPECT_FALSE(question.contains(QStringLiteral("--")));
}

TEST_F(ModStackWindowTest, TheEnabledBoxDisablesTheLayerMarkedInWordsAndEnablesItAgain) {
  const int pitch = First().raw.get(Field::Pitch);
  int shown = 0;
  act_ = [&](ModStackDialog& dialog) {
    ++shown;
    if (shown == 1) {
      QTest::keyClick(dialog.Layers, Qt::Key_End);
      ASSERT_TRUE(dialog.ChkEnabled->isChecked());
      for (int tab = 0; tab < 8 && QApplication::focusWidget() != dialog.ChkEnabled; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), dialog.ChkEnabled);
      QTest::keyClick(dialog.ChkEnabled, Qt::Key_Space);
    } else if (shown == 2) {
      EXPECT_EQ(pitchHeld(), pitch + 1);
      EXPECT_EQ(dialog.Layers->topLevelItem(1)->text(0), QStringLiteral("2. High (disabled)"));
      EXPECT_EQ(dialog.chosenLayer(), std::optional<std::size_t>(1));
      EXPECT_FALSE(dialog.ChkEnabled->isChecked());
      for (int tab = 0; tab < 8 && QApplication::focusWidget() != dialog.ChkEnabled; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTest::keyClick(dialog.ChkEnabled, Qt::Key_Space);
    } else {
      EXPECT_EQ(dialog.Layers->topLevelItem(1)->text(0), QStringLiteral("2. High"));
      EXPECT_TRUE(dialog.ChkEnabled->isChecked());
      QTest::keyClick(&dialog, Qt::Key_Escape);
    }
  };
  form_->commandAction(Command::ShowMods)->trigger();
  EXPECT_EQ(shown, 3);
  ASSERT_EQ(questions_.size(), 2);
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("Disable layer 2 (High)"))) << questions_[0].toStdString();
  EXPECT_TRUE(questions_[1].contains(QStringLiteral("Enable layer 2 (High)"))) << questions_[1].toStdString();
  EXPECT_EQ(pitchHeld(), pitch + 2);
}

// A check of the game's files put the original back: the list offers
// Re-apply, reached by Tab, and it puts the recorded mods back.
TEST_F(ModStackWindowTest, ReapplyShowsWhileTheModsAreOffAndPutsThemBack) {
  const int pitch = First().raw.get(Field::Pitch);
  const auto game = GameFilePath(folder_.path());
  test::WriteFileBytes(game, test::ReadFileBytes(BackupPath(game)));
  std::vector<bool> offered;
  act_ = [&](ModStackDialog& dialog) {
    offered.push_back(dialog.BtnReapply->isVisible());
    if (offered.size() == 1) {
      for (int tab = 0; tab < 12 && QApplication::focusWidget() != dialog.BtnReapply; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), dialog.BtnReapply);
      QTest::keyClick(dialog.BtnReapply, Qt::Key_Space);
      return;
    }
    QTest::keyClick(&dialog, Qt::Key_Escape);
  };
  form_->commandAction(Command::ShowMods)->trigger();
  EXPECT_EQ(offered, (std::vector<bool>{true, false}));
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("is the original game again"))) << questions_[0].toStdString();
  EXPECT_EQ(pitchHeld(), pitch + 2);
}

}  // namespace
}  // namespace vellmora::ui
