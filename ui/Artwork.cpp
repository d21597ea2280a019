#include "ui/Artwork.h"

#include <QBuffer>
#include <QDataStream>
#include <QList>
#include <QPointF>
#include <algorithm>
#include <array>
#include <numbers>

namespace vellmora::ui {

namespace {

// The 16 standard colours, in their usual order.
enum Colour : int {
  Black,
  Maroon,
  Green,
  Olive,
  Navy,
  Purple,
  Teal,
  Silver,
  Gray,
  Red,
  Lime,
  Yellow,
  Blue,
  Fuchsia,
  Aqua,
  White,
};

const QList<QRgb>& StandardColours() {
  static const QList<QRgb> colours = {
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
  };
  return colours;
}

QImage IndexedImage(int width, int height) {
  QImage image(width, height, QImage::Format_Indexed8);
  image.setColorTable(StandardColours());
  image.fill(0);
  return image;
}

// Every pixel of the bottom-left pixel's colour becomes transparent, as the
// classic glyph convention has it.
QImage WithTransparentBackground(const QImage& indexed) {
  QImage image = indexed.convertToFormat(QImage::Format_ARGB32);
  const QRgb background = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == background) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  return image;
}

// --- the icon -------------------------------------------------------------

// Enough of the maths library for the icon's design, in constant
// expressions: the 16-colour icon is drawn by the compiler, so a start
// neither computes it nor loads the library's pages.
namespace maths {

constexpr double kPi = std::numbers::pi;

[[nodiscard]] constexpr double Abs(double x) { return x < 0 ? -x : x; }

[[nodiscard]] constexpr double Nearest(double x) {
  return static_cast<double>(static_cast<long long>(x < 0 ? x - 0.5 : x + 0.5));
}

// Newton's steps from above converge to the root from above; the first step
// that no longer goes down has reached it.
[[nodiscard]] constexpr double Sqrt(double x) {
  if (x <= 0) return 0;
  double root = x < 1 ? 1 : x;
  for (;;) {
    const double next = (root + x / root) / 2;
    if (next >= root) return root;
    root = next;
  }
}

// Taylor's series, once x is within [-pi/2, pi/2].
[[nodiscard]] constexpr double Sin(double x) {
  x -= 2 * kPi * Nearest(x / (2 * kPi));
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  double sum = x, term = x;
  for (int n = 3; n < 40; n += 2) {
    term *= -x * x / ((n - 1) * n);
    sum += term;
  }
  return sum;
}

[[nodiscard]] constexpr double Cos(double x) { return Sin(x + kPi / 2); }

[[nodiscard]] constexpr double Atan(double x) {
  if (Abs(x) > 1) return (x > 0 ? kPi / 2 : -kPi / 2) - Atan(1 / x);
  // Two halvings of the angle, atan x = 2 atan(x / (1 + sqrt(1 + x^2))),
  // leave |x| <= tan(pi / 16), where the series shrinks fast.
  for (int halvings = 0; halvings < 2; ++halvings) x /= 1 + Sqrt(1 + x * x);
  double sum = x, power = x;
  for (int n = 3; n < 60; n += 2) {
    power *= -x * x;
    sum += power / n;
  }
  return 4 * sum;
}

[[nodiscard]] constexpr double Atan2(double y, double x) {
  if (x > 0) return Atan(y / x);
  if (x < 0) return Atan(y / x) + (y < 0 ? -kPi : kPi);
  return y > 0 ? kPi / 2 : y < 0 ? -kPi / 2 : 0;
}

[[nodiscard]] constexpr double Asin(double x) { return Atan2(x, Sqrt(1 - x * x)); }

[[nodiscard]] constexpr double Hypot(double x, double y) { return Sqrt(x * x + y * y); }

// x less the multiple of y nearest to it.
[[nodiscard]] constexpr double Remainder(double x, double y) { return x - y * Nearest(x / y); }

}  // namespace maths

constexpr int kIconSize = 32;
constexpr int kFrameWidth = 3;
constexpr double kGlobeRadius = 11.0;
constexpr double kGlobeCentre = kIconSize / 2.0;

[[nodiscard]] constexpr bool IsLand(double latitude, double longitude) {
  using maths::Sin, maths::Cos;
  const double relief =
      Sin(2.0 * longitude + 0.5) * Cos(1.5 * latitude) + 0.6 * Sin(4.0 * longitude - 1.0) * Cos(3.0 * latitude + 0.4);
  return relief > 0.45;
}

[[nodiscard]] constexpr bool OnGraticule(double latitude, double longitude) {
  using maths::Abs, maths::Remainder, maths::kPi;
  return Abs(Remainder(latitude, kPi / 4.0)) < 0.06 || Abs(Remainder(longitude, kPi / 4.0)) < 0.07;
}

[[nodiscard]] constexpr int GlobePixel(double nx, double ny) {
  const double nz = maths::Sqrt(1.0 - nx * nx - ny * ny);
  const double latitude = maths::Asin(-ny);
  const double longitude = maths::Atan2(nx, nz) + 0.6;
  // Light from the upper left and the front.
  const double light = -0.45 * nx - 0.55 * ny + 0.70 * nz;
  const bool lit = light > 0.45;
  if (IsLand(latitude, longitude)) return lit ? Lime : Green;
  if (OnGraticule(latitude, longitude)) return lit ? Aqua : Teal;
  return lit ? Blue : Navy;
}

// The design's colour at a point of its 32 x 32 square.
[[nodiscard]] constexpr int IconColourAt(double u, double v) {
  const double edge = std::min({u, v, kIconSize - u, kIconSize - v});
  if (edge < 1.0) return Maroon;
  if (edge < kFrameWidth) return Red;
  const double dx = u - kGlobeCentre;
  const double dy = v - kGlobeCentre;
  const double distance = maths::Hypot(dx, dy);
  if (distance > kGlobeRadius + 1.0) return Black;
  if (distance > kGlobeRadius) return Navy;
  return GlobePixel(dx / kGlobeRadius, dy / kGlobeRadius);
}

// The 16-colour icon samples each pixel at its centre.
constexpr auto kIconPixels = [] {
  std::array<std::array<unsigned char, kIconSize>, kIconSize> rows{};
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) rows[y][x] = static_cast<unsigned char>(IconColourAt(x + 0.5, y + 0.5));
  return rows;
}();

// At another size, each pixel is the mean of a 4 x 4 grid of samples, so
// the frame and the globe keep their proportions with smooth edges.
[[nodiscard]] QRgb SmoothIconPixel(int x, int y, int size) {
  constexpr int kSamples = 4;
  const double unit = static_cast<double>(kIconSize) / size;
  int red = 0, green = 0, blue = 0;
  for (int sy = 0; sy < kSamples; ++sy)
    for (int sx = 0; sx < kSamples; ++sx) {
      const QRgb colour =
          StandardColours()[IconColourAt((x + (sx + 0.5) / kSamples) * unit, (y + (sy + 0.5) / kSamples) * unit)];
      red += qRed(colour);
      green += qGreen(colour);
      blue += qBlue(colour);
    }
  constexpr int kCount = kSamples * kSamples;
  return qRgba((red + kCount / 2) / kCount, (green + kCount / 2) / kCount, (blue + kCount / 2) / kCount, 255);
}

// --- the check mark glyph ------------------------------------------------------

constexpr int kGlyphWidth = 18;
constexpr int kGlyphHeight = 19;
constexpr double kStrokeHalfWidth = 1.5;
constexpr double kCoreHalfWidth = 0.7;

using Tick = std::array<QPointF, 3>;  // the short arm's start, the bend, the long arm's end
constexpr std::array<Tick, 2> kTicks = {{
    {QPointF(1.5, 9.5), QPointF(5.5, 13.5), QPointF(12.5, 4.0)},
    {QPointF(7.5, 11.5), QPointF(9.5, 13.5), QPointF(16.5, 4.0)},
}};

[[nodiscard]] double DistanceToSegment(QPointF point, QPointF from, QPointF to) {
  const QPointF along = to - from;
  const double length2 = QPointF::dotProduct(along, along);
  const double t = std::clamp(QPointF::dotProduct(point - from, along) / length2, 0.0, 1.0);
  const QPointF nearest = from + t * along;
  return maths::Hypot(point.x() - nearest.x(), point.y() - nearest.y());
}

// Where the glyph is drawn for one device pixel ratio: each device pixel is
// sampled at its centre in the glyph's own 18 x 19 units.
struct GlyphRaster {
  int width;
  int height;
  double scaleX;
  double scaleY;
  int edge;  // an outline's width in device pixels

  explicit GlyphRaster(qreal ratio)
      : width(std::max(1, qRound(kGlyphWidth * ratio))),
        height(std::max(1, qRound(kGlyphHeight * ratio))),
        scaleX(static_cast<double>(width) / kGlyphWidth),
        scaleY(static_cast<double>(height) / kGlyphHeight),
        edge(std::max(1, qRound(ratio))) {}

  // Distance from a device pixel's centre to the nearest stroke of either tick.
  [[nodiscard]] double distanceToTicks(int x, int y) const {
    const QPointF centre((x + 0.5) / scaleX, (y + 0.5) / scaleY);
    double nearest = kGlyphWidth;
    for (const Tick& tick : kTicks)
      nearest =
          std::min({nearest, DistanceToSegment(centre, tick[0], tick[1]), DistanceToSegment(centre, tick[1], tick[2])});
    return nearest;
  }

  [[nodiscard]] bool inStroke(int x, int y) const { return distanceToTicks(x, y) <= kStrokeHalfWidth; }

  [[nodiscard]] bool onStrokeEdge(int x, int y) const {
    if (!inStroke(x, y)) return false;
    return !inStroke(x - edge, y) || !inStroke(x + edge, y) || !inStroke(x, y - edge) || !inStroke(x, y + edge);
  }
};

template <class PixelFn>
QImage DrawGlyph(qreal ratio, PixelFn pixel) {
  const GlyphRaster raster(ratio);
  QImage glyph = IndexedImage(raster.width, raster.height);
  for (int y = 0; y < raster.height; ++y)
    for (int x = 0; x < raster.width; ++x) glyph.setPixel(x, y, static_cast<uint>(pixel(raster, x, y)));
  QImage image = WithTransparentBackground(glyph);
  image.setDevicePixelRatio(ratio);
  return image;
}

// --- the .ico file ----------------------------------------------------------------

void WriteLe16(QDataStream& out, int value) { out << static_cast<quint16>(value); }
void WriteLe32(QDataStream& out, int value) { out << static_cast<quint32>(value); }

}  // namespace

// Drawn once: the application and the window both take it at start. A copy
// shares the pixels until it is changed.
QImage MainIcon() {
  static const QImage icon = [] {
    QImage drawn = IndexedImage(kIconSize, kIconSize);
    for (int y = 0; y < kIconSize; ++y) std::copy(kIconPixels[y].begin(), kIconPixels[y].end(), drawn.scanLine(y));
    return drawn;
  }();
  return icon;
}

QImage ProgramIcon(int size) {
  if (size == kIconSize) return MainIcon().convertToFormat(QImage::Format_ARGB32);
  QImage icon(size, size, QImage::Format_ARGB32);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) icon.setPixel(x, y, SmoothIconPixel(x, y, size));
  return icon;
}

QList<QImage> ProgramIcons() {
  QList<QImage> icons{MainIcon()};
  for (const int size : kProgramIconSizes) icons.append(ProgramIcon(size));
  return icons;
}

QImage CheckGlyph(qreal devicePixelRatio) {
  return DrawGlyph(devicePixelRatio, [](const GlyphRaster& raster, int x, int y) {
    const double distance = raster.distanceToTicks(x, y);
    if (distance <= kCoreHalfWidth) return Lime;
    if (distance <= kStrokeHalfWidth) return Green;
    return Olive;
  });
}

QImage CheckGlyphDisabled(qreal devicePixelRatio) {
  return DrawGlyph(devicePixelRatio,
                   [](const GlyphRaster& raster, int x, int y) { return raster.onStrokeEdge(x, y) ? Gray : Olive; });
}

namespace {

constexpr int kDirectoryEntrySize = 16;
constexpr int kInfoSize = 40;

// The header of a bitmap stored in an icon: colour rows and mask rows together.
void WriteBitmapInfo(QDataStream& out, int width, int height, int bitsPerPixel, int colours, int dataSize) {
  WriteLe32(out, kInfoSize);
  WriteLe32(out, width);
  WriteLe32(out, height * 2);
  WriteLe16(out, 1);
  WriteLe16(out, bitsPerPixel);
  WriteLe32(out, 0);  // uncompressed
  WriteLe32(out, dataSize);
  WriteLe32(out, 0);
  WriteLe32(out, 0);
  WriteLe32(out, colours);
  WriteLe32(out, 0);
}

// The mask: every pixel opaque (a 32-bit image carries its own alpha).
void WriteOpaqueMask(QDataStream& out, int width, int height) {
  const QByteArray maskRow(((width + 31) / 32) * 4, '\0');
  for (int y = 0; y < height; ++y) out.writeRawData(maskRow.constData(), static_cast<int>(maskRow.size()));
}

QByteArray FourBitImage(const QImage& icon) {
  const int width = icon.width();
  const int height = icon.height();
  const int colourRowBytes = (width / 2 + 3) / 4 * 4;
  const int maskRowBytes = ((width + 31) / 32) * 4;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QDataStream out(&buffer);
  out.setByteOrder(QDataStream::LittleEndian);
  WriteBitmapInfo(out, width, height, 4, 16, (colourRowBytes + maskRowBytes) * height);
  const QList<QRgb> colours = icon.colorTable();
  for (int i = 0; i < 16; ++i) {
    const QRgb colour = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
    out << static_cast<quint8>(qBlue(colour)) << static_cast<quint8>(qGreen(colour))
        << static_cast<quint8>(qRed(colour)) << static_cast<quint8>(0);
  }
  // Rows bottom-up, two pixels a byte, high nibble first.
  for (int y = height - 1; y >= 0; --y) {
    QByteArray row(colourRowBytes, '\0');
    for (int x = 0; x < width; ++x) {
      const int index = icon.pixelIndex(x, y) & 0x0F;
      row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
    }
    out.writeRawData(row.constData(), static_cast<int>(row.size()));
  }
  WriteOpaqueMask(out, width, height);
  return bytes;
}

QByteArray ThirtyTwoBitImage(const QImage& icon) {
  const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
  const int width = argb.width();
  const int height = argb.height();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Windows stores its largest icons as PNG.
  if (width >= 256) {
    argb.save(&buffer, "PNG");
    return bytes;
  }
  QDataStream out(&buffer);
  out.setByteOrder(QDataStream::LittleEndian);
  WriteBitmapInfo(out, width, height, 32, 0, (width * 4 + ((width + 31) / 32) * 4) * height);
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = argb.pixel(x, y);
      out << static_cast<quint8>(qBlue(pixel)) << static_cast<quint8>(qGreen(pixel)) << static_cast<quint8>(qRed(pixel))
          << static_cast<quint8>(qAlpha(pixel));
    }
  WriteOpaqueMask(out, width, height);
  return bytes;
}

}  // namespace

QByteArray EncodeIco(const QList<QImage>& icons) {
  QList<QByteArray> images;
  for (const QImage& icon : icons)
    images.append(icon.format() == QImage::Format_Indexed8 ? FourBitImage(icon) : ThirtyTwoBitImage(icon));

  QByteArray file;
  QBuffer buffer(&file);
  buffer.open(QIODevice::WriteOnly);
  QDataStream out(&buffer);
  out.setByteOrder(QDataStream::LittleEndian);
  WriteLe16(out, 0);  // reserved
  WriteLe16(out, 1);  // type: icon
  WriteLe16(out, static_cast<int>(icons.size()));
  int offset = 6 + kDirectoryEntrySize * static_cast<int>(icons.size());
  for (qsizetype i = 0; i < icons.size(); ++i) {
    const QImage& icon = icons[i];
    const bool indexed = icon.format() == QImage::Format_Indexed8;
    // 256 is written as 0.
    out << static_cast<quint8>(icon.width() & 0xFF) << static_cast<quint8>(icon.height() & 0xFF)
        << static_cast<quint8>(indexed ? 16 : 0) << static_cast<quint8>(0);
    WriteLe16(out, 1);  // planes
    WriteLe16(out, indexed ? 4 : 32);
    WriteLe32(out, static_cast<int>(images[i].size()));
    WriteLe32(out, offset);
    offset += static_cast<int>(images[i].size());
  }
  for (const QByteArray& image : images) out.writeRawData(image.constData(), static_cast<int>(image.size()));
  return file;
}

}  // namespace vellmora::ui
