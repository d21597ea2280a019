#include "ui/Artwork.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <set>

#include "tests/ui/QtTestApp.h"

namespace vellmora::ui {
namespace {

bool IsRed(QRgb colour) { return qRed(colour) >= 128 && qGreen(colour) == 0 && qBlue(colour) == 0; }
bool IsGreen(QRgb colour) { return qGreen(colour) >= 128 && qRed(colour) == 0 && qBlue(colour) == 0; }
bool IsGrey(QRgb colour) { return qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour); }

TEST(ArtworkTest, TheIconIsAGlobeInARedFrameInSixteenColours) {
  const QImage icon = MainIcon();
  ASSERT_EQ(icon.size(), QSize(32, 32));
  ASSERT_EQ(icon.format(), QImage::Format_Indexed8);
  EXPECT_LE(icon.colorCount(), 16);
  for (int i = 0; i < 32; ++i)
    for (const QPoint edge : {QPoint(i, 1), QPoint(1, i), QPoint(i, 30), QPoint(30, i)})
      EXPECT_TRUE(IsRed(icon.pixel(edge))) << edge.x() << "," << edge.y();
  // Inside the frame the globe shows sea and land, and no red.
  std::set<QRgb> globeColours;
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) {
      EXPECT_FALSE(IsRed(icon.pixel(x, y)));
      globeColours.insert(icon.pixel(x, y));
    }
  EXPECT_TRUE(globeColours.count(qRgb(0, 0, 255)) || globeColours.count(qRgb(0, 0, 128)));
  EXPECT_TRUE(globeColours.count(qRgb(0, 128, 0)) || globeColours.count(qRgb(0, 255, 0)));
}

TEST(ArtworkTest, TheGlyphsAreGreenAndGreyWithTheBottomLeftColourTransparent) {
  struct Case {
    QImage glyph;
    bool (*inkColour)(QRgb);
  };
  const Case cases[] = {{CheckGlyph(), IsGreen}, {CheckGlyphDisabled(), IsGrey}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.glyph.size(), QSize(18, 19));
    EXPECT_EQ(qAlpha(c.glyph.pixel(0, 18)), 0);
    int ink = 0;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 18; ++x) {
        const QRgb pixel = c.glyph.pixel(x, y);
        if (qAlpha(pixel) == 0) continue;
        EXPECT_TRUE(c.inkColour(pixel)) << x << "," << y;
        ++ink;
      }
    EXPECT_GT(ink, 20);
  }
}

TEST(ArtworkTest, TheIcoFileDecodesToTheIcon) {
  test::QtTestApp();
  const QImage icon = MainIcon();
  const QByteArray ico = EncodeIco(icon);
  EXPECT_EQ(ico.size(), 6 + 16 + 40 + 64 + 32 * 16 + 32 * 4);
  const QImage decoded = QImage::fromData(ico, "ICO");
  ASSERT_FALSE(decoded.isNull());
  ASSERT_EQ(decoded.size(), icon.size());
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      EXPECT_EQ(QColor(decoded.pixel(x, y)).rgb(), QColor(icon.pixel(x, y)).rgb()) << x << "," << y;
}

}  // namespace
}  // namespace vellmora::ui
