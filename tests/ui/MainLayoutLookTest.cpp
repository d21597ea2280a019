// The window's look: captions that fit, colours on a dark desktop, and what is drawn pixel for pixel.
#include "tests/ui/MainLayoutFixture.h"

namespace vellmora::ui {
namespace {
using namespace main_layout_fixture;  // NOLINT: the shared fixture by name

// Whether `text` shown in `font` on one line, centred vertically in `room`,
// has its advance within the room's width and its ink within `box`: a
// large face's line may be taller than the room inside the bevels.
bool FitsOneLine(const QFont& font, const QString& text, const QRect& room, const QRect& box) {
  const QFontMetrics metrics(font);
  const QRect ink = metrics.tightBoundingRect(text);
  const int baseline = room.top() + (room.height() - metrics.height()) / 2 + metrics.ascent();
  return metrics.horizontalAdvance(text) <= room.width() && baseline + ink.top() >= box.top() &&
         baseline + ink.bottom() <= box.bottom();
}

TEST_F(MainLayoutTest, NoCaptionIsCutOffInItsBox) {
  show();
  int checked = 0;
  for (QWidget* widget : form_->findChildren<QWidget*>()) {
    SCOPED_TRACE(widget->objectName().toStdString());
    if (auto* panel = qobject_cast<BevelPanel*>(widget); panel != nullptr && !panel->caption().isEmpty()) {
      EXPECT_TRUE(FitsOneLine(panel->captionFont(), panel->caption(), panel->captionRect(), panel->rect()));
    } else if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->text().isEmpty()) {
      const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
      const QRect needed = QFontMetrics(label->font()).boundingRect(label->rect(), flags, label->text());
      EXPECT_TRUE(label->rect().contains(needed)) << needed.width() << "x" << needed.height();
    } else if (auto* box = qobject_cast<CheckBox*>(widget)) {
      EXPECT_LE(box->sizeHint().width(), box->width());
    } else if (auto* button = qobject_cast<GlyphButton*>(widget)) {
      const QRect glyph = button->glyphRect();
      EXPECT_GE(glyph.left() - QFontMetrics(button->font()).horizontalAdvance(button->text()), 0);
      EXPECT_LT(glyph.right(), button->width());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget); group != nullptr && !group->title().isEmpty()) {
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = group->title();
      option.subControls = QStyle::SC_GroupBoxLabel;
      const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
      EXPECT_LE(QFontMetrics(group->font()).horizontalAdvance(group->title()), title.width());
    } else if (auto* spin = qobject_cast<UpDown*>(widget)) {
      // The widest position the buddy shows must fit it too.
      QLineEdit* buddy = spin->buddy();
      QStyleOptionFrame option;
      option.initFrom(buddy);
      option.lineWidth = buddy->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, buddy);
      const QRect contents = buddy->style()->subElementRect(QStyle::SE_LineEditContents, &option, buddy);
      // QLineEdit keeps two pixels between its contents' edge and the text.
      const QString widest = FormatPosition(spin->maximum(), QLocale::system().groupSeparator());
      EXPECT_LE(QFontMetrics(buddy->font()).horizontalAdvance(widest), contents.width() - 4)
          << buddy->objectName().toStdString();
    } else {
      continue;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_F(MainLayoutTest, TheDesignedColoursStayReadableOnADarkDesktop) {
  show();
  form_->PageControl1->setCurrentWidget(form_->TabSheet1);
  const QImage drawn = drawnWindow();
  for (QLabel* label : {form_->Label5, form_->Label6}) {
    SCOPED_TRACE(label->objectName().toStdString());
    const QColor text = label->palette().color(QPalette::WindowText);
    const QMap<QRgb, int> counts = ColourCounts(drawn, deviceRect(*label));
    const QColor background = Commonest(counts);
    EXPECT_GT(counts.value(text.rgb()), 0) << "the text is drawn in its own colour";
    EXPECT_GE(Contrast(text, background), 4.5) << background.name().toStdString();
  }
}

TEST_F(MainLayoutTest, TheSelectorsOpenListKeepsTheClassicColoursOnADarkDesktop) {
  show();
  // More crafts than the list shows at once, so that it scrolls.
  for (int i = 1; i <= 40; ++i) form_->appendSelectorItem("Craft " + std::to_string(i));
  QTest::mouseClick(form_->CboSelect, Qt::LeftButton);
  QAbstractItemView* list = form_->CboSelect->view();
  QWidget* popup = list->window();
  ASSERT_NE(popup, form_.get());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  const QPalette classic = ClassicPalette();
  const QImage drawn = popup->grab().toImage();
  const auto rectOf = [&](const QWidget& widget) { return DeviceRect(widget, *popup, drawn.devicePixelRatio()); };
  const QMap<QRgb, int> rows = ColourCounts(drawn, rectOf(*list->viewport()));
  const QColor background = Commonest(rows);
  EXPECT_EQ(background, classic.color(QPalette::Base));
  // The names' ink, smoothed at the edges: its darkest pixels must read.
  double strongest = 0;
  for (auto it = rows.cbegin(); it != rows.cend(); ++it)
    strongest = std::max(strongest, Contrast(QColor(it.key()), background));
  EXPECT_GE(strongest, 4.5);
  const QScrollBar* bar = list->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  const QColor groove = Commonest(ColourCounts(drawn, rectOf(*bar)));
  EXPECT_GE(Contrast(classic.color(QPalette::Text), groove), 4.5) << groove.name().toStdString();
  popup->hide();
}

// The colours a dialog or tooltip is drawn in: the window's classic ones.
void ExpectClassicColours(QWidget& window, QPalette::ColorRole background, QPalette::ColorRole text) {
  const QPalette classic = ClassicPalette();
  EXPECT_EQ(window.palette().color(background), classic.color(background));
  EXPECT_EQ(window.palette().color(text), classic.color(text));
  const QImage drawn = window.grab().toImage();
  EXPECT_EQ(Commonest(ColourCounts(drawn, drawn.rect())), classic.color(background));
}

TEST_F(MainLayoutTest, MessageBoxesTheCloseQuestionAndTooltipsKeepTheClassicColoursOnADarkDesktop) {
  show();
  // The window's own message box, run modally; looked at once it is open.
  bool seen = false;
  QTimer::singleShot(0, form_.get(), [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = true;
    ExpectClassicColours(*box, QPalette::Window, QPalette::WindowText);
    EXPECT_EQ(box->button(QMessageBox::Ok)->palette().color(QPalette::ButtonText),
              ClassicPalette().color(QPalette::ButtonText));
    box->done(QMessageBox::Ok);
  });
  form_->showMessage(MessageKind::Warning, "Game file", "A message");
  EXPECT_TRUE(seen);

  form_->setQuestionHandler([&](QMessageBox& box) {
    ExpectClassicColours(box, QPalette::Window, QPalette::WindowText);
    return QMessageBox::Cancel;
  });
  EXPECT_EQ(form_->askAboutUnwrittenEdits("Unwritten changes", "A question"), UnwrittenAnswer::Stay);

  QToolTip::showText(form_->BtnUpdate->mapToGlobal(QPoint(10, 10)), form_->BtnUpdate->toolTip(), form_->BtnUpdate);
  QWidget* tip = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == QStringLiteral("qtooltip_label") && window->isVisible()) tip = window;
  ASSERT_NE(tip, nullptr);
  ExpectClassicColours(*tip, QPalette::ToolTipBase, QPalette::ToolTipText);
  QToolTip::hideText();
}

TEST_F(MainLayoutTest, TheGlyphIsDrawnPixelForPixelAtTheScreensScale) {
  show();
  form_->BtnUpdate->setEnabled(true);
  const qreal ratio = form_->devicePixelRatioF();
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    form_->BtnUpdate->setEnabled(enabled);
    const QImage drawn = drawnWindow();
    const QImage glyph = form_->BtnUpdate->glyph(ratio);
    ASSERT_EQ(glyph.size(), QSize(qRound(18 * ratio), qRound(19 * ratio)));
    // The glyph's device pixels stand one for one in the drawn window, at a
    // whole-pixel place within a pixel of the logical one.
    const QRect logical(form_->BtnUpdate->mapTo(form_.get(), form_->BtnUpdate->glyphRect().topLeft()), QSize(18, 19));
    const QPoint expected(qRound(logical.left() * ratio), qRound(logical.top() * ratio));
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx) {
        bool same = true;
        for (int y = 0; y < glyph.height() && same; ++y)
          for (int x = 0; x < glyph.width() && same; ++x)
            if (qAlpha(glyph.pixel(x, y)) == 255)
              same = drawn.pixel(expected + QPoint(dx + x, dy + y)) == glyph.pixel(x, y);
        found = same;
      }
    EXPECT_TRUE(found);
  }
}

TEST_F(MainLayoutTest, TheGroupBoxesAreDrawnPixelForPixelAsThePlatformsStyleDrawsThem) {
  show();
  for (QGroupBox* group : {form_->GroupBox1, form_->GBAdditional, form_->GroupBox3}) {
    SCOPED_TRACE(group->objectName().toStdString());
    const QImage ours = group->grab().toImage();
    QStyle* own = group->style();
    const std::unique_ptr<QStyle> platform(QStyleFactory::create(QApplication::style()->name()));
    ASSERT_NE(platform, nullptr);
    group->setStyle(platform.get());
    const QImage theirs = group->grab().toImage();
    group->setStyle(own);
    EXPECT_TRUE(ours == theirs);
  }
}

#ifdef Q_OS_LINUX
// Qt loads every image-format plugin, and the libraries they use, to read
// one image file; the window reads none, so none is loaded.
TEST_F(MainLayoutTest, DrawingEveryPageLoadsNoImageFormatPlugin) {
  show();
  for (int page = 0; page < form_->PageControl1->count(); ++page) (void)form_->PageControl1->widget(page)->grab();
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  EXPECT_FALSE(maps.readAll().contains("/imageformats/"));
}
#endif

}  // namespace
}  // namespace vellmora::ui
