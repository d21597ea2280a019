// What the preview says of the mod files themselves: each file's title,
// author and place, its description as plain text in a box that scrolls past
// six lines, and the file column only where several files are applied. At
// every scale the desktops use (the x2 run), the whole dialog on the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "tests/ui/QtTestApp.h"
#include "ui/ModPreviewDialog.h"

namespace vellmora::ui {
namespace {

ModPreview Preview(std::vector<PreviewFile> files) {
  ModPreview preview{"Apply", "Into z_vlm__.exe:\n1 value will change.", {}, true, false, "", std::move(files)};
  preview.rows.push_back({"Sparrowhawk", "Speed Rating", "100", "101", "Will change", PreviewVerdict::WillChange, "",
                          "SpeedRating", "fighters.json"});
  return preview;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\n";
  return text;
}

TEST(ModPreviewFiles, EachFileLeadsWithItsTitleAuthorAndDescriptionAsPlainText) {
  test::QtTestApp();
  ModPreviewDialog dialog(Preview({{"fighters.json", "/mods/fighters.json", "<b>Fast</b> Fighters", "Ann & Bo",
                                    "Faster fighters.\n<i>Not</i> markup."}}),
                          nullptr);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_EQ(dialog.FileHeads.size(), 1u);
  EXPECT_EQ(dialog.FileHeads[0]->textFormat(), Qt::PlainText);
  EXPECT_TRUE(dialog.FileHeads[0]->text().startsWith(QStringLiteral("<b>Fast</b> Fighters, by Ann & Bo\n")))
      << dialog.FileHeads[0]->text().toStdString();
  ASSERT_EQ(dialog.Descriptions.size(), 1u);
  EXPECT_TRUE(dialog.Descriptions[0]->isVisible());
  EXPECT_TRUE(dialog.Descriptions[0]->isReadOnly());
  EXPECT_EQ(dialog.Descriptions[0]->toPlainText(), QStringLiteral("Faster fighters.\n<i>Not</i> markup."));
  // One file: no column naming it.
  EXPECT_TRUE(dialog.Fields->isColumnHidden(6));
}

TEST(ModPreviewFiles, ALongDescriptionScrollsInSixLinesAndTheDialogStaysOnTheScreen) {
  test::QtTestApp();
  ModPreviewDialog dialog(
      Preview({{"a.json", "/mods/a.json", "", "", Lines(40)}, {"b.json", "/mods/b.json", "B", "", ""}}), nullptr);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_EQ(dialog.Descriptions.size(), 2u);
  QPlainTextEdit& longest = *dialog.Descriptions[0];
  const int line = longest.fontMetrics().lineSpacing();
  EXPECT_LE(longest.height(), 7 * line + 2 * longest.frameWidth() + 12) << longest.height() << " for " << line;
  EXPECT_GE(longest.height(), 3 * line);
  EXPECT_GT(longest.verticalScrollBar()->maximum(), 0);
  // Without a title the file's name leads; a file that says nothing has no box.
  EXPECT_TRUE(dialog.FileHeads[0]->text().startsWith(QStringLiteral("a.json\n")));
  EXPECT_FALSE(dialog.Descriptions[1]->isVisible());
  EXPECT_FALSE(dialog.Fields->isColumnHidden(6));
  const QRect screen = dialog.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << dialog.frameGeometry().height() << " on " << screen.height();
}

}  // namespace
}  // namespace vellmora::ui
