#pragma once
// The program's own artwork, drawn in code so no binary image lives in the
// source: the 16-colour window icon and the update button's check mark glyphs.

#include <QByteArray>
#include <QImage>
#include <QList>

namespace vellmora::ui {

// 32 x 32 in the 16 standard colours (indexed): a globe in a red frame. The
// window's title bar shows it.
[[nodiscard]] QImage MainIcon();

// The sizes the program file's icon comes in, for Explorer, the task bar
// and scaled screens.
inline constexpr int kProgramIconSizes[] = {16, 24, 32, 48, 256};
// The same design at `size` x `size`, 32-bit (ARGB): at 32 the 16-colour
// icon itself, at other sizes drawn anew with smoothed edges.
[[nodiscard]] QImage ProgramIcon(int size);
// MainIcon, then ProgramIcon at every size: what the program file carries.
[[nodiscard]] QList<QImage> ProgramIcons();

// 18 x 19: a green double check mark, and its grey outline for the disabled
// button. The colour of the bottom-left pixel is made transparent. Drawn for
// `devicePixelRatio` (the image is that many times larger and says so), so it
// stays sharp on scaled screens.
[[nodiscard]] QImage CheckGlyph(qreal devicePixelRatio = 1.0);
[[nodiscard]] QImage CheckGlyphDisabled(qreal devicePixelRatio = 1.0);

// A Windows .ico file holding `icons` in their order: an indexed image (at
// most 16 colours) as 4 bits a pixel, any other as 32 bits (PNG at 256).
[[nodiscard]] QByteArray EncodeIco(const QList<QImage>& icons);

}  // namespace vellmora::ui
