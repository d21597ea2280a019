// The window's frame: bevel lines in whole device pixels, and the frame placed on each screen.
#include "tests/ui/MainLayoutFixture.h"

namespace vellmora::ui {
namespace {
using namespace main_layout_fixture;  // NOLINT: the shared fixture by name

// The widths of the runs of equal colour from `from` in steps of `step`,
// over `length` pixels.
std::vector<int> Runs(const QImage& image, QPoint from, QPoint step, int length) {
  std::vector<int> runs;
  QRgb current = image.pixel(from);
  int width = 0;
  for (int i = 0; i < length; ++i, from += step) {
    if (image.pixel(from) != current) {
      runs.push_back(width);
      current = image.pixel(from);
      width = 0;
    }
    ++width;
  }
  runs.push_back(width);
  return runs;
}

// Whether a control stacked above `panel` covers the device pixel `at` of the
// drawn window (edit boxes lie over the edges of some panels).
bool CoveredFromAbove(const BevelPanel& panel, QPoint at, qreal ratio) {
  const QWidget* window = panel.window();
  const QPointF logical(at.x() / ratio, at.y() / ratio);
  for (const QWidget* sibling : Siblings(panel)) {
    if (StackIndex(*sibling) < StackIndex(panel) || !sibling->isVisible()) continue;
    const QRectF area(sibling->mapTo(window, QPoint(0, 0)), sibling->size());
    if (area.adjusted(-1, -1, 1, 1).contains(logical)) return true;
  }
  return false;
}

TEST_F(MainLayoutTest, EveryBevelLineIsWholeDevicePixelsWideAndTheSameOnEachSide) {
  show();
  const QImage drawn = drawnWindow();
  const int line = std::max(1, qRound(form_->devicePixelRatioF()));
  const QSet<QRgb> edgeColours = {
      form_->palette().color(QPalette::Light).rgb(), form_->palette().color(QPalette::Dark).rgb(),
      form_->palette().color(QPalette::Mid).rgb(), form_->palette().color(QPalette::Shadow).rgb()};
  for (BevelPanel* panel : form_->TbShipEd->findChildren<BevelPanel*>()) {
    SCOPED_TRACE(panel->objectName().toStdString());
    const PanelLook& look = panel->look();
    const int lines = (look.framed ? 1 : 0) + (look.outer != Bevel::None ? 1 : 0) + (look.inner != Bevel::None ? 1 : 0);
    const QRect box = deviceRect(*panel);
    const QPoint middle = box.center();
    const struct {
      QPoint from;
      QPoint step;
    } sides[] = {{{box.left(), middle.y()}, {1, 0}},
                 {{box.right(), middle.y()}, {-1, 0}},
                 {{middle.x(), box.top()}, {0, 1}},
                 {{middle.x(), box.bottom()}, {0, -1}}};
    for (const auto& side : sides) {
      if (CoveredFromAbove(*panel, side.from, form_->devicePixelRatioF())) continue;
      const std::vector<int> runs = Runs(drawn, side.from, side.step, lines * line);
      // Each line one run of an edge colour, `line` pixels wide; two equal
      // neighbouring lines merge into one run of twice the width.
      int covered = 0;
      for (const int run : runs) {
        EXPECT_EQ(run % line, 0) << run;
        covered += run;
      }
      EXPECT_EQ(covered, lines * line);
      for (int i = 0; i < lines * line; ++i)
        EXPECT_TRUE(edgeColours.contains(drawn.pixel(side.from + i * side.step)))
            << "pixel " << i << " from (" << side.from.x() << ", " << side.from.y() << ") is "
            << QColor(drawn.pixel(side.from + i * side.step)).name().toStdString();
    }
  }
}

TEST_F(MainLayoutTest, TheWholeFrameIsCentredOnEachScreenOrHeldAtItsTopLeft) {
  for (QScreen* screen : QGuiApplication::screens()) {
    SCOPED_TRACE(screen->name().toStdString());
    form_ = std::make_unique<TMainFrm>();
    show(screen);
    const QRect available = screen->availableGeometry();
    const QRect frame = form_->frameGeometry();
    ASSERT_GT(frame.height(), form_->height()) << "the frame is measured, not the client area";
    // The frame's top-left corner, with the title bar, is always on the screen.
    EXPECT_TRUE(available.contains(frame.topLeft()));
    const QPoint offCentre = frame.center() - available.center();
    if (frame.width() <= available.width())
      EXPECT_LE(std::abs(offCentre.x()), 1);
    else
      EXPECT_EQ(frame.left(), available.left());
    if (frame.height() <= available.height())
      EXPECT_LE(std::abs(offCentre.y()), 1);
    else
      EXPECT_EQ(frame.top(), available.top());
    if (frame.width() <= available.width() && frame.height() <= available.height()) {
      EXPECT_TRUE(available.contains(frame));
    }
  }
}

TEST(FramePositionTest, CentresTheFrameAndKeepsItsTopLeftOnTheScreen) {
  struct Case {
    QSize frame;
    QRect available;
    QPoint expected;
  };
  const Case cases[] = {
      // A frame with a 30-pixel title bar and 4-pixel borders, centred.
      {{379, 575}, {0, 0, 1024, 738}, {322, 81}},
      {{379, 575}, {1024, 40, 1280, 760}, {1474, 132}},
      {{379, 575}, {0, 0, 379, 575}, {0, 0}},
      // Too tall, too wide, or both: against the top or left edge.
      {{379, 575}, {0, 0, 1024, 384}, {322, 0}},
      {{379, 575}, {100, 50, 300, 700}, {100, 112}},
      {{758, 1150}, {0, 24, 512, 360}, {0, 24}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FramePosition(c.frame, c.available), c.expected) << c.frame.width() << "x" << c.frame.height();
}

}  // namespace
}  // namespace vellmora::ui
