// The boxes and dialogs a player reads, on a small screen, at each scale the
// suite runs them (QT_SCALE_FACTOR 1 and 2): the mod preview, long
// confirmations, failures naming long paths, and tips.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestApp.h"
#include "ui/Main.h"
#include "ui/ModPreviewDialog.h"
#include "ui/Readable.h"

namespace vellmora::ui {
namespace {

// Checks what Qt really lays out on a screen of 1024 by 768 under a dark palette: sizes, wrapping,
// scroll bars, tints and contrast. The fixture sets up the screen, then the palette, then the
// window. Tests show a dialog themselves, or let the window open a box and look at it from a
// question handler or a queued timer. Such a look sets a flag, so a box that never came fails the
// test. Shown paths carry invisible marks for line breaks, which are taken out before texts are
// compared.
constexpr char kScreens[] = R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768}]})";

// WCAG's contrast ratio of two colours.
double Luminance(const QColor& colour) {
  // Turns a channel from 0 to 1 into linear light: near black it is a plain division, above that a
  // power curve. 0 stays 0 and 1 stays 1.
  const auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so white has a luminance of 1 and black of 0.
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  // Sorting the two first makes the order of the arguments irrelevant.
  const double light = std::max(Luminance(a), Luminance(b));
  const double dark = std::min(Luminance(a), Luminance(b));
  // The 0.05 keeps black from dividing by zero: black on white gives 1.05 / 0.05 = 21, and two
  // equal colours give 1.
  return (light + 0.05) / (dark + 0.05);
}

QPalette DarkPalette() {
  // The constructor below takes window text, button, light, dark, mid, text, bright text, base and
  // window, in that order.
  const QColor text(230, 230, 230);
  QPalette palette(text, QColor(53, 53, 53), QColor(90, 90, 90), QColor(20, 20, 20), QColor(40, 40, 40), text,
                   QColor(255, 255, 255), QColor(30, 30, 30), QColor(45, 45, 48));
  // The constructor has no arguments for the colours of tips, so they are set one by one.
  palette.setColor(QPalette::ToolTipBase, QColor(30, 30, 30));
  palette.setColor(QPalette::ToolTipText, text);
  return palette;
}

// A path deep enough to be wider than any screen on one line.
const QString kDeepPath = QStringLiteral(
    "C:\\Games\\Vellmora Collector's Edition\\Installed Copies\\The Copy Modded For The Weekend Tournament\\"
    "Backups And Experiments\\z_vlm__.exe");

class DialogsTest : public ::testing::Test {
 protected:
  DialogsTest() {
    // Has to come before the palette and the window, because both need the application and the
    // window is laid out for this screen.
    test::QtTestAppOnScreens(kScreens);
    QApplication::setPalette(DarkPalette());
    form_ = std::make_unique<TMainFrm>();
    // Settings go to a file in the temporary folder, so a run leaves the user's own settings
    // alone.
    form_->setSettings(
        std::make_unique<QSettings>(PathToQString(folder_.path() / "settings.ini"), QSettings::IniFormat));
    form_->show();
    // An EXPECT because gtest's ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  [[nodiscard]] static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  // Runs `look` on the modal box a call opens, then closes it with `answer`.
  static void WhenBoxOpens(const std::function<void(QMessageBox&)>& look, bool& seen) {
    // Call this before the code that opens the box. That code blocks in the box's own event loop,
    // and the loop is what fires this timer. The flag is held by reference and has to live until
    // then.
    QTimer::singleShot(0, [look, &seen] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // With no message box up, the flag stays false and the test's check of it fails.
      if (box == nullptr) return;
      seen = true;
      look(*box);
      // Ends the box's event loop with Cancel; without it the call that opened the box would not
      // return.
      box->done(QMessageBox::Cancel);
    });
  }

  // Compares sizes only, so it says that a window can fit the screen and not where it stands.
  static void ExpectWithinScreen(const QWidget& window) {
    const QRect available = Available();
    EXPECT_LE(window.width(), available.width()) << window.objectName().toStdString();
    EXPECT_LE(window.height(), available.height()) << window.objectName().toStdString();
  }

  // Declared before the window, so the folder with the settings file is removed after the window
  // has let go of it.
  test::TempDir folder_;
  std::unique_ptr<TMainFrm> form_;
};

// The order of the rows matters to the test: row 0 is refused, row 1 starts from another value,
// and rows 2 to 61 are plain changes.
ModPreview ManyRowPreview() {
  ModPreview preview{
      "Apply weekend-tournament.json",
      (kDeepPath + QStringLiteral("\ninto ") + kDeepPath).toStdString() + "\n\nThis mod file cannot be applied.",
      {},
      false,
      false,
      "Apply is not available: the rows marked as refused cannot be written."};
  preview.rows.push_back({"Sparrowhawk", "Laser 1 (Primary)", "3", "300",
                          "Cannot be applied: Laser1 300 is out of "
                          "range 0 to 255, which is what the game's table can hold for this field",
                          PreviewVerdict::Refused, "", "Laser1"});
  preview.rows.push_back({"Tessel Dart", "Roll", "45", "41", "Changed in this game: the mod was made for 40",
                          PreviewVerdict::StartDiffers, "set by layer 1, Fighter Rebalance: 40 -> 44", "Roll"});
  // Sixty rows are more than a screen 768 high can show, so the table has to scroll.
  for (int i = 0; i < 60; ++i)
    preview.rows.push_back({"Quill Mk II", "Speed Rating", "100", std::to_string(101 + i), "Will change",
                            PreviewVerdict::WillChange, "", "SpeedRating"});
  return preview;
}

TEST_F(DialogsTest, TheModPreviewKeepsWithinTheScreenWrapsVerdictsScrollsRowsAndMarksTheRowsThatNeedTheEye) {
  ModPreviewDialog dialog(ManyRowPreview(), form_.get());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ExpectWithinScreen(dialog);
  QTableWidget& fields = *dialog.Fields;
  // The rows scroll; nothing scrolls sideways.
  EXPECT_TRUE(fields.verticalScrollBar()->isVisible());
  EXPECT_FALSE(fields.horizontalScrollBar()->isVisible());
  // The columns together may be at most one pixel wider than the space they have.
  EXPECT_LE(fields.horizontalHeader()->length(), fields.viewport()->width() + 1);
  // The refused row's long verdict wraps onto more lines than the others.
  EXPECT_GT(fields.rowHeight(0), fields.rowHeight(2));
  // Done before scrolling to the end, while row 5 is still in view; a point taken from a row
  // scrolled away would miss the viewport.
  QTest::mouseClick(fields.viewport(), Qt::LeftButton, {}, fields.visualItemRect(fields.item(5, 0)).center());
  EXPECT_EQ(fields.currentRow(), 5);
  fields.scrollToBottom();
  EXPECT_GT(fields.verticalScrollBar()->value(), 0);

  // Fields by the window's captions, the stored name in the tip.
  EXPECT_EQ(fields.item(0, 1)->text(), QStringLiteral("Laser 1 (Primary)"));
  EXPECT_TRUE(fields.item(0, 1)->toolTip().contains(QStringLiteral("Laser1")));
  EXPECT_EQ(fields.item(2, 1)->text(), QStringLiteral("Speed Rating"));

  // Refused and changed rows stand out by tint and icon beside their words,
  // readable on the dark desktop too; the others keep the palette.
  struct Marked {
    int row;
    QColor tint;
  };
  // Each marked row is tinted across all its columns, while the icon stands in column 4 only,
  // beside the verdict's words.
  for (const Marked& marked : {Marked{0, kRefusedTint}, Marked{1, kDiffersTint}}) {
    SCOPED_TRACE(marked.row);
    for (int column = 0; column < fields.columnCount(); ++column)
      EXPECT_EQ(fields.item(marked.row, column)->background().color(), marked.tint);
    EXPECT_FALSE(fields.item(marked.row, 4)->icon().isNull());
    // 4.5 to 1 is the least contrast WCAG accepts for text of normal size.
    EXPECT_GE(Contrast(fields.item(marked.row, 0)->foreground().color(), marked.tint), 4.5);
  }
  EXPECT_TRUE(fields.item(2, 4)->icon().isNull());
  // No brush means that the item sets no background of its own, so the palette's colour shows.
  EXPECT_EQ(fields.item(2, 0)->background().style(), Qt::NoBrush);

  // Why Apply is unavailable, said beside it and in its tip.
  EXPECT_FALSE(dialog.BtnApply->isEnabled());
  EXPECT_TRUE(dialog.NoApply->isVisible());
  EXPECT_TRUE(dialog.NoApply->text().startsWith(QStringLiteral("Apply is not available")));
  EXPECT_EQ(dialog.BtnApply->toolTip(), dialog.NoApply->text());
  // The summary's long paths wrap instead of widening the dialog.
  EXPECT_LE(dialog.Summary->width(), dialog.width());
  EXPECT_GT(dialog.Summary->height(), 3 * dialog.Summary->fontMetrics().lineSpacing());
  dialog.reject();
}

TEST_F(DialogsTest, AConfirmationOfManyValuesListsThemScrollingInABoxWithinTheScreen) {
  QString text =
      QStringLiteral("Copy the backup\n") + kDeepPath + QStringLiteral("\nover z_vlm__.exe?\n\nThese values go back:");
  // arg() fills both places marked %1, so the seventh line reads "craft 7 (Name 7)" and so on.
  for (int craft = 1; craft <= 70; ++craft)
    text += QStringLiteral("\ncraft %1 (Name %1): Laser1 3 -> 5, Roll 40 -> 41").arg(craft);
  text += QStringLiteral("\n\nThe backup is kept.");
  bool seen = false;
  // The handler shows the box without blocking, measures it and returns the answer itself. As it
  // returns a value, it cannot use ASSERT, which is why the list is tested for null by hand.
  form_->setQuestionHandler([&](QMessageBox& box) {
    seen = true;
    box.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    ExpectWithinScreen(box);
    auto* list = box.findChild<QListWidget*>(QStringLiteral("BoxList"));
    EXPECT_NE(list, nullptr);
    if (list != nullptr) {
      EXPECT_TRUE(list->isVisible());
      // The empty line before the closing sentence takes no item: 1 + 70 + 1.
      EXPECT_EQ(list->count(), 72);  // the heading, 70 craft and the closing line
      EXPECT_TRUE(list->verticalScrollBar()->isVisible());
      EXPECT_LT(list->geometry().bottom(),
                box.findChild<QWidget*>(QStringLiteral("qt_msgbox_buttonbox"))->geometry().top());
    }
    // The question stays in the box's own text, above the list.
    EXPECT_TRUE(WithoutPathBreaks(box.text()).endsWith(QStringLiteral("over z_vlm__.exe?")));
    return QMessageBox::Cancel;
  });
  EXPECT_FALSE(form_->confirm("Restore the original game file", text.toStdString(), "Restore"));
  // A false answer alone could also come from a question that was never put, so the flag is
  // checked too.
  EXPECT_TRUE(seen);
}

TEST_F(DialogsTest, AFailureNamingALongPathWrapsItAtItsSeparatorsWithinTheScreenAndCopiesItAsWritten) {
  const QString text = QStringLiteral("The values of craft 1 (Sparrowhawk) could not be written to \"") + kDeepPath +
                       QStringLiteral("\":\nThe disk is full (free some space and try again)");
  bool seen = false;
  WhenBoxOpens(
      [&](QMessageBox& box) {
        ExpectWithinScreen(box);
        // Qt's own object name for the label that holds a message box's text.
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // Leaves only this lambda when it fails; WhenBoxOpens still closes the box afterwards.
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->geometry().right(), box.width());
        // Laid out at the label's width, every line ends at a space or a
        // separator's break, never inside a name or after the drive.
        QString shown = label->text();
        // A text layout breaks at line separators and not at newlines. One character replaces one,
        // so the positions still match.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(shown, label->font());
        QTextOption option;
        // Allows a break inside a word when nothing else fits, so a path without its break marks
        // would be cut in the middle of a name and fail the check below.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
          // Each line needs its width before the next is created, because the width decides where
          // the next one starts.
          line.setLineWidth(label->contentsRect().width());
          const int end = line.textStart() + line.textLength();
          if (end < shown.size()) {
            // The character just before the break. A line that ends in a separator and its U+200B
            // passes; one that ends in "Gam" does not.
            const QChar last = shown[end - 1];
            EXPECT_TRUE(last.isSpace() || last == QChar(0x200B)) << WithoutPathBreaks(shown.left(end)).toStdString();
            const QString upTo = WithoutPathBreaks(shown.left(end));
            // The drive on its own at the end of a line would look like a whole path.
            EXPECT_FALSE(upTo.endsWith(QStringLiteral("C:")) || upTo.endsWith(QStringLiteral("C:\\")))
                << upTo.toStdString();
          }
          ++lines;
        }
        layout.endLayout();
        EXPECT_GT(lines, 2);
        // Emptied first, so that text left from an earlier copy cannot satisfy the check.
        QApplication::clipboard()->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        // The copy has to equal the text as given, with none of the invisible marks, or a pasted
        // path would not open.
        EXPECT_EQ(QApplication::clipboard()->text(), text);
      },
      seen);
  // The window opens its real box here and waits in it, and the timer set above does the looking.
  form_->showMessage(MessageKind::Error, "Write failed", text.toStdString());
  EXPECT_TRUE(seen);
}

TEST(PathBreaks, ComeAfterEachSeparatorInsideAPathButNeverAfterADrive) {
  const QString z(QChar(0x200B));  // a line may break here
  const QString j(QChar(0x2060));  // and not here
  struct Case {
    QString text;
    QString broken;
  };
  // After a drive's colon comes the mark that forbids a break, and the separator behind it gets
  // none that allows one. Later separators do, as does the one at the start of a Unix path. A
  // separator followed by a space is not part of a path and stays as it is.
  const Case cases[] = {
      {"C:\\Games\\Vellmora\\z_vlm__.exe", "C:" + j + "\\Games\\" + z + "Vellmora\\" + z + "z_vlm__.exe"},
      {"/home/pilot/game/z_vlm__.exe", "/" + z + "home/" + z + "pilot/" + z + "game/" + z + "z_vlm__.exe"},
      {"\"d:\\x\" and e:/y", "\"d:" + j + "\\x\" and e:" + j + "/y"},
      {"ends with a separator\\ here", "ends with a separator\\ here"},
      {"no path at all", "no path at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(WithPathBreaks(c.text), c.broken);
    // Taking the marks out gives back the very text that went in, also where none were added.
    EXPECT_EQ(WithoutPathBreaks(WithPathBreaks(c.text)), c.text);
  }
}

TEST_F(DialogsTest, TipsWrapAtAReadingWidthAndReadAtFourAndAHalfToOneOnEveryPalette) {
  const QString tip = QStringLiteral(
      "Opens the game of another folder: the one that holds z_vlm__.exe and data\\Ship.dat, as the game itself "
      "installs them, so that the editor can read its catalogue and change its craft (Ctrl+O).");
  QWidget* target = form_->BtnUpdate;
  target->setToolTip(tip);
  // Carries the same point twice, in the widget's coordinates and the screen's. Sending the event
  // directly spares the wait for the mouse to rest.
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(target, &help);
  QWidget* shown = nullptr;
  // Qt shows a tip in a top-level window of this name. Hidden ones are passed over, so an earlier
  // tip is not measured by mistake.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == QStringLiteral("qtooltip_label") && window->isVisible()) shown = window;
  ASSERT_NE(shown, nullptr);
  const QFontMetrics metrics(shown->font());
  // The limit is counted in characters of the tip's own font, so it holds at each scale.
  EXPECT_LE(shown->width(), metrics.averageCharWidth() * 90);
  EXPECT_GT(shown->height(), 2 * metrics.lineSpacing()) << "wraps onto several lines";
  EXPECT_LE(shown->width(), Available().width());
  QToolTip::hideText();

  // The tips' own colours, whatever the desktop's, and the preview's marks.
  for (const QPalette& desktop : {QPalette(), DarkPalette()}) {
    QApplication::setPalette(desktop);
    // Made after the palette changes and before the tips' colours are read, so what is measured is
    // what a window started on that desktop leaves in place.
    TMainFrm window;
    const QPalette tips = QToolTip::palette();
    EXPECT_GE(Contrast(tips.color(QPalette::ToolTipText), tips.color(QPalette::ToolTipBase)), 4.5);
  }
  // Text that is already rich passes unchanged. Plain text becomes rich so that it can wrap, and
  // its < and & are escaped to be shown as typed.
  EXPECT_EQ(WrappedTip(QStringLiteral("<b>rich</b>")), QStringLiteral("<b>rich</b>"));
  EXPECT_TRUE(Qt::mightBeRichText(WrappedTip(QStringLiteral("a < b & c"))));
  EXPECT_TRUE(WrappedTip(QStringLiteral("a < b & c")).contains(QStringLiteral("a &lt; b &amp; c")));
}

TEST_F(DialogsTest, TheRememberedFolderUsesThePlatformsSeparators) {
  form_->rememberGameFolder(QStringToPath(QStringLiteral("C:/Games/Vellmora")));
  // A second QSettings on the same file sees the change at once, since Qt shares one state for a
  // file within a process.
  const QString kept = QSettings(PathToQString(folder_.path() / "settings.ini"), QSettings::IniFormat)
                           .value(QStringLiteral("gameFolder"))
                           .toString();
  // On Windows this is C:\Games\Vellmora; elsewhere the slashes stay.
  EXPECT_EQ(kept, QDir::toNativeSeparators(QStringLiteral("C:/Games/Vellmora")));
}

}  // namespace
}  // namespace vellmora::ui
