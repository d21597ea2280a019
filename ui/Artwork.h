#pragma once
// The program's own artwork, drawn in code so no binary image lives in the
// source: the 16-colour window icon and the update button's check mark glyphs.

#include <QByteArray>
#include <QImage>

namespace vellmora::ui {

// 32 x 32 in the 16 standard colours (indexed): a globe in a red frame.
[[nodiscard]] QImage MainIcon();

// 18 x 19: a green double check mark, and its grey outline for the disabled
// button. The colour of the bottom-left pixel is made transparent. Drawn for
// `devicePixelRatio` (the image is that many times larger and says so), so it
// stays sharp on scaled screens.
[[nodiscard]] QImage CheckGlyph(qreal devicePixelRatio = 1.0);
[[nodiscard]] QImage CheckGlyphDisabled(qreal devicePixelRatio = 1.0);

// A Windows .ico file holding one 4-bit image; `icon` must be indexed with at
// most 16 colours.
[[nodiscard]] QByteArray EncodeIco(const QImage& icon);

}  // namespace vellmora::ui
