// The question that puts the recorded mods back: its answer that writes is
// named by what it does, and "Not now" is what Enter and Esc give, so no slip
// of a key writes; driven with real keys on the real message box.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "tests/ui/QtTestApp.h"
#include "ui/Main.h"

namespace vellmora::ui {
namespace {

TEST(NowOrLater, EnterAndEscGiveNotNowAndTheOtherAnswerSaysWhatItDoes) {
  test::QtTestApp();
  TMainFrm form;
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    QStringList buttons;
    form.setQuestionHandler([&](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons()) buttons << button->text();
      box.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
      QTest::keyClick(&box, key);
      EXPECT_TRUE(box.clickedButton() != nullptr && box.clickedButton()->text() == QStringLiteral("Not now")) << key;
      return static_cast<QMessageBox::StandardButton>(box.standardButton(box.clickedButton()));
    });
    EXPECT_FALSE(form.askNowOrLater("Game updated", "Keep them?", "Keep the mods' values")) << key;
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Keep the mods' values"), QStringLiteral("Not now")}));
  }
}

}  // namespace
}  // namespace vellmora::ui
