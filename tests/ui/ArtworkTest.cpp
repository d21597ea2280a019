/*
 * Checks the drawn artwork by reading its pixels: the program icon at each of its sizes, the check
 * glyph and its disabled form at several scales, and the ICO data made from the icons. The glyph
 * tests go from loose to strict: first colours and the share of ink at every scale, then proof
 * that the double scale is not an enlargement, then an exact picture of it. The icon tests examine
 * MainIcon() closely, hold the other sizes to looser limits and tie both together at 32 pixels.
 * The last test sends the icons through EncodeIco() and Qt's own reader and compares what comes
 * back.
 */
#include "ui/Artwork.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QImage>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/QtTestApp.h"

namespace vellmora::ui {
namespace {

// Accepts dark and bright red alike, from 128 up, but no trace of green or blue, so a blended
// pixel fails.
bool IsRed(QRgb colour) { return qRed(colour) >= 128 && qGreen(colour) == 0 && qBlue(colour) == 0; }
bool IsGreen(QRgb colour) { return qGreen(colour) >= 128 && qRed(colour) == 0 && qBlue(colour) == 0; }
// Equal parts are enough, so black and white count as grey too.
bool IsGrey(QRgb colour) { return qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour); }

TEST(ArtworkTest, TheIconIsAGlobeInARedFrameInSixteenColours) {
  const QImage icon = MainIcon();
  ASSERT_EQ(icon.size(), QSize(32, 32));
  ASSERT_EQ(icon.format(), QImage::Format_Indexed8);
  // This counts the entries of the colour table, whether or not a pixel uses them.
  EXPECT_LE(icon.colorCount(), 16);
  // Walks rows 1 and 30 and columns 1 and 30 over their full length, one pixel in from each edge.
  for (int i = 0; i < 32; ++i)
    for (const QPoint edge : {QPoint(i, 1), QPoint(1, i), QPoint(i, 30), QPoint(30, i)})
      EXPECT_TRUE(IsRed(icon.pixel(edge))) << edge.x() << "," << edge.y();
  // Inside the frame the globe shows sea and land, and no red.
  std::set<QRgb> globeColours;
  // Covers the middle 16 x 16 pixels, 8 to 23 both ways, well clear of the frame.
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) {
      EXPECT_FALSE(IsRed(icon.pixel(x, y)));
      globeColours.insert(icon.pixel(x, y));
    }
  // Either shade will do, bright or dark, but the colour has to be exact.
  EXPECT_TRUE(globeColours.count(qRgb(0, 0, 255)) || globeColours.count(qRgb(0, 0, 128)));
  EXPECT_TRUE(globeColours.count(qRgb(0, 128, 0)) || globeColours.count(qRgb(0, 255, 0)));
}

TEST(ArtworkTest, TheGlyphsAreGreenAndGreyWithTheBottomLeftColourTransparentAtEveryScale) {
  // Pairs a drawing function with the test its visible pixels must pass, so both glyphs go through
  // the same loop.
  struct Case {
    QImage (*draw)(qreal);
    bool (*inkColour)(QRgb);
  };
  const Case cases[] = {{CheckGlyph, IsGreen}, {CheckGlyphDisabled, IsGrey}};
  for (const Case& c : cases) {
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
      SCOPED_TRACE(ratio);
      const QImage glyph = c.draw(ratio);
      // The sizes are rounded to whole pixels: at 1.25, 18 x 19 gives 22.5 x 23.75 and so 23 x 24.
      ASSERT_EQ(glyph.size(), QSize(qRound(18 * ratio), qRound(19 * ratio)));
      // An exact comparison works here because all four ratios have an exact binary form.
      EXPECT_EQ(glyph.devicePixelRatio(), ratio);
      EXPECT_EQ(qAlpha(glyph.pixel(0, glyph.height() - 1)), 0);
      int ink = 0;
      for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x) {
          const QRgb pixel = glyph.pixel(x, y);
          // The colour stored under a fully transparent pixel does not matter, so only visible
          // ones are tested and counted.
          if (qAlpha(pixel) == 0) continue;
          EXPECT_TRUE(c.inkColour(pixel)) << x << "," << y;
          ++ink;
        }
      // The strokes scale with the image: about the same share of it is ink.
      const double share = static_cast<double>(ink) / (glyph.width() * glyph.height());
      // Shares are compared, not counts, since the number of pixels grows with the square of the
      // ratio. At scale 1 there are 342 pixels, so the tolerance of 0.06 stands for about 20 of
      // them. The minimum of 20 inked pixels keeps two blank glyphs, equal at a share of 0, from
      // passing.
      const QImage base = c.draw(1.0);
      int baseInk = 0;
      for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x) baseInk += qAlpha(base.pixel(x, y)) == 0 ? 0 : 1;
      EXPECT_GT(baseInk, 20);
      EXPECT_NEAR(share, static_cast<double>(baseInk) / (18 * 19), 0.06);
    }
  }
}

TEST(ArtworkTest, AtTwiceTheScaleTheGlyphIsDrawnAnewNotBlownUp) {
  const QImage single = CheckGlyph(1.0);
  const QImage twice = CheckGlyph(2.0);
  // Blown up, every 2 x 2 block would repeat one pixel of the single-scale glyph.
  bool drawnAnew = false;
  // Pixel (x, y) of the small glyph corresponds to the block starting at (2x, 2y) of the large
  // one. A single differing corner proves the point, so the loops stop there.
  for (int y = 0; y < single.height() && !drawnAnew; ++y)
    for (int x = 0; x < single.width() && !drawnAnew; ++x)
      for (const QPoint corner : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
        drawnAnew = drawnAnew || twice.pixel(2 * x + corner.x(), 2 * y + corner.y()) != single.pixel(x, y);
  EXPECT_TRUE(drawnAnew);
}

// A glyph redrawn at twice the scale, pixel for pixel: '.' transparent, '#'
// lime, '+' green, 'o' grey. Smoothing, blurring or a blown-up 1x glyph all
// change pixels here.
TEST(ArtworkTest, AtTwiceTheScaleEachGlyphIsExactlyItsDesign) {
  // Each string is one row, 36 characters for the width and 38 rows for the height. A lost comma
  // would join two rows and show up in the row count checked below, but the length of a row is not
  // checked, so keep it at 36 when editing.
  const std::vector<std::string> enabled = {
      "....................................", "....................................",
      "....................................", "....................................",
      "....................................", ".......................++++....++++.",
      "......................++++++..++++++", "......................++##++..++##++",
      ".....................++###++.++###++", "....................++####++++####++",
      "...................++####++++####++.", "...................++###++.++###++..",
      "..................++###++.++###++...", ".................++####++++####++...",
      "................++####++++####++....", "................++###++.++###++.....",
      ".++++..........++###++.++###++......", "++++++........++####++++####++......",
      "++##+++.......++###++.++###++.......", "++###+++.....++###++.++###++........",
      "+++###+++...++####++++####++........", ".+++###+++.++####++++####++.........",
      "..+++###+++++###+++++###++..........", "...+++###+++#####+++###++...........",
      "....+++###+#######+####++...........", ".....+++######++######++............",
      "......+++####++++####++.............", ".......+++##++.+++##++..............",
      "........++++++..++++++..............", ".........++++....++++...............",
      "....................................", "....................................",
      "....................................", "....................................",
      "....................................", "....................................",
      "....................................", "...................................."};
  // Here grey draws the outline and the inside of the strokes is transparent, so a disabled glyph
  // with filled strokes fails.
  const std::vector<std::string> disabled = {
      "....................................", "....................................",
      "....................................", "....................................",
      "....................................", ".......................oooo....oooo.",
      "......................oooooo..oooooo", "......................oo..oo..oo..oo",
      ".....................oo...o..oo...oo", "....................oo....o.oo....oo",
      "...................oo....o..o....oo.", "...................oo...o...o...oo..",
      "..................oo...o...o...oo...", ".................oo....o..o....oo...",
      "................oo....o..o....oo....", "................oo...o...o...oo.....",
      ".oooo..........oo...oo..o...oo......", "oooooo........oo....o..o....oo......",
      "oo...oo.......oo...o..oo...oo.......", "oo....oo.....oo...o...o...oo........",
      "oo.....oo...oo.......o....oo........", ".oo.....oo.oo.......o....oo.........",
      "..oo.....ooo............oo..........", "...oo.....o............oo...........",
      "....oo.................oo...........", ".....oo.......o.......oo............",
      "......oo......oo.....oo.............", ".......oo...oo.oo...oo..............",
      "........oooooo..oooooo..............", ".........oooo....oooo...............",
      "....................................", "....................................",
      "....................................", "....................................",
      "....................................", "....................................",
      "....................................", "...................................."};
  // Any character other than the three inks counts as transparent.
  const auto colourOf = [](char c) {
    switch (c) {
      case '#': return qRgb(0, 255, 0);
      case '+': return qRgb(0, 128, 0);
      case 'o': return qRgb(128, 128, 128);
      default: return qRgba(0, 0, 0, 0);
    }
  };
  struct Case {
    QImage (*draw)(qreal);
    const std::vector<std::string>& picture;
  };
  for (const auto& [draw, picture] : {Case{CheckGlyph, enabled}, Case{CheckGlyphDisabled, disabled}}) {
    const QImage glyph = draw(2.0);
    ASSERT_EQ(glyph.size(), QSize(36, 38));
    ASSERT_EQ(picture.size(), 38u);
    int differing = 0;
    for (int y = 0; y < 38; ++y)
      for (int x = 0; x < 36; ++x) {
        const QRgb pixel = glyph.pixel(x, y);
        const QRgb expected = colourOf(picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
        // Where the picture is transparent only the alpha is compared. Elsewhere the whole value
        // must match, alpha included, so a half-transparent smoothed edge counts as different.
        const bool same = qAlpha(expected) == 0 ? qAlpha(pixel) == 0 : pixel == expected;
        // The counter rises only for a differing pixel, and the first five are reported one by
        // one. With 40 wrong pixels there are five messages here and the total of 40 below.
        if (!same && ++differing <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " differs";
      }
    EXPECT_EQ(differing, 0);
  }
}

TEST(ArtworkTest, EverySizeOfTheProgramIconShowsTheSameGlobeInARedFrame) {
  for (const int size : kProgramIconSizes) {
    SCOPED_TRACE(size);
    const QImage icon = ProgramIcon(size);
    ASSERT_EQ(icon.size(), QSize(size, size));
    ASSERT_EQ(icon.format(), QImage::Format_ARGB32);
    // A point of the 32-unit design, at this size.
    const auto at = [&](double u, double v) {
      return icon.pixel(static_cast<int>(u * size / 32), static_cast<int>(v * size / 32));
    };
    // Samples each side of the frame at three points. The limits are looser than IsRed, which
    // leaves room for slightly blended colours.
    for (const double along : {4.0, 16.0, 28.0})
      for (const QRgb frame : {at(along, 2.0), at(2.0, along), at(along, 30.0), at(30.0, along)})
        EXPECT_TRUE(qRed(frame) >= 120 && qGreen(frame) < 40 && qBlue(frame) < 40)
            << QColor(frame).name().toStdString();
    std::set<QRgb> globe;
    int seaOrLand = 0;
    // Takes 12 x 12 = 144 samples, each from the middle of a design unit. In sizes below 32
    // several of them may hit the same pixel.
    for (int v = 10; v < 22; ++v)
      for (int u = 10; u < 22; ++u) {
        const QRgb pixel = at(u + 0.5, v + 0.5);
        EXPECT_LT(qRed(pixel), 100) << u << "," << v;
        seaOrLand += qBlue(pixel) > 100 || qGreen(pixel) > 100;
        globe.insert(pixel);
      }
    // More than 108 of the 144 samples must be clearly blue or green.
    EXPECT_GT(seaOrLand, 12 * 12 * 3 / 4);
    EXPECT_GT(globe.size(), 3u);
  }
  // The 32 px image is the title bar's, pixel for pixel.
  const QImage main = MainIcon();
  // The two images have different formats, but pixel() looks up an indexed colour in the table, so
  // the values can be compared directly.
  const QImage same = ProgramIcon(32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(same.pixel(x, y), main.pixel(x, y)) << x << "," << y;
}

TEST(ArtworkTest, TheIcoFileHoldsEveryImageAsItWasDrawn) {
  test::QtTestApp();
  const QList<QImage> icons = ProgramIcons();
  QByteArray ico = EncodeIco(icons);
  // The buffer works on the byte array itself and takes no copy, so ico has to outlive the buffer
  // and the reader.
  QBuffer buffer(&ico);
  QImageReader reader(&buffer, "ICO");
  // The count must agree before the loop uses one index for both the reader and the list.
  ASSERT_EQ(reader.imageCount(), icons.size());
  ASSERT_EQ(icons.front().format(), QImage::Format_Indexed8) << "the 16-colour icon first, for 16-colour displays";
  for (int i = 0; i < icons.size(); ++i) {
    ASSERT_TRUE(reader.jumpToImage(i));
    const QImage decoded = reader.read();
    ASSERT_FALSE(decoded.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(decoded.size(), icons[i].size());
    // Building a QColor from a pixel value drops its alpha, so this compares colours only, not
    // transparency.
    for (int y = 0; y < decoded.height(); ++y)
      for (int x = 0; x < decoded.width(); ++x)
        ASSERT_EQ(QColor(decoded.pixel(x, y)).rgb(), QColor(icons[i].pixel(x, y)).rgb())
            << "image " << i << " at " << x << "," << y;
  }
}

}  // namespace
}  // namespace vellmora::ui
