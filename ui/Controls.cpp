#include "ui/Controls.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QAccessible>
#include <QEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace vellmora::ui {

namespace {

constexpr char kTagProperty[] = "tag";
// Room between a left-aligned caption and the panel's edge.
constexpr int kCaptionMargin = 2;
constexpr int kSmallestFontPixels = 8;

// Narrow faces of the same design as the regular stand-ins; Liberation Sans
// Narrow comes with Debian's fonts-liberation.
const QStringList& NarrowFaces() {
  static const QStringList faces = {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow"),
                                    QStringLiteral("Nimbus Sans Narrow")};
  return faces;
}

// `font` in the first narrow face installed, if there is one.
std::optional<QFont> NarrowFont(const QFont& font) {
  QFont narrow = font;
  narrow.setFamilies(NarrowFaces());
  // Qt silently substitutes another face for a missing family, so the face it really resolved to
  // is checked; otherwise a wide fallback would pass as narrow.
  if (!NarrowFaces().contains(QFontInfo(narrow).family())) return std::nullopt;
  return narrow;
}

// Runs `draw` with the painter's coordinates in device pixels, handing it
// `logical` mapped there and snapped to whole pixels, and the width of one
// logical pixel's line in whole device pixels.
template <class Draw>
void InDevicePixels(QPainter& painter, const QRectF& logical, Draw draw) {
  const QTransform toDevice = painter.deviceTransform();
  const QRectF mapped = toDevice.mapRect(logical);
  // QRect's second corner is inclusive, hence the - 1. At scale 1.25 a 101 by 21 rectangle at the
  // origin maps to 126.25 by 26.25 and becomes device pixels 0 to 125 across and 0 to 25 down.
  const QRect device(QPoint(qRound(mapped.left()), qRound(mapped.top())),
                     QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
  // The vertical scale sets the thickness: 1.25 gives 1 device pixel, 1.5 gives 2. The minimum of
  // 1 keeps lines visible when scaled down.
  const int line = std::max(1, qRound(toDevice.m22()));
  painter.save();
  // The device transform is the world transform followed by the painter's remaining mapping, so
  // putting its inverse in front cancels both and leaves one unit per device pixel.
  painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
  draw(device, line);
  painter.restore();
}

// Draws an edge `line` device pixels wide, `topLeft` over the top and left
// sides and `bottomRight` over the others, and returns the rectangle inside.
QRect DrawEdge(QPainter& painter, const QRect& area, const QColor& topLeft, const QColor& bottomRight, int line) {
  painter.fillRect(QRect(area.left(), area.top(), area.width(), line), topLeft);
  painter.fillRect(QRect(area.left(), area.top(), line, area.height()), topLeft);
  painter.fillRect(QRect(area.left(), area.bottom() - line + 1, area.width(), line), bottomRight);
  painter.fillRect(QRect(area.right() - line + 1, area.top(), line, area.height()), bottomRight);
  return area.adjusted(line, line, -line, -line);
}

// With no bevel the area comes back unchanged, so a following bevel moves out to take its place.
QRect DrawShade(QPainter& painter, const QRect& area, const QPalette& palette, Bevel bevel, int line) {
  if (bevel == Bevel::None) return area;
  const QColor light = palette.color(QPalette::Light);
  const QColor dark = palette.color(QPalette::Dark);
  return bevel == Bevel::Raised ? DrawEdge(painter, area, light, dark, line)
                                : DrawEdge(painter, area, dark, light, line);
}

// Frame and bevels each take one logical pixel of the edge.
int EdgeWidth(const PanelLook& look) {
  return (look.framed ? 1 : 0) + (look.outer != Bevel::None ? 1 : 0) + (look.inner != Bevel::None ? 1 : 0);
}

}  // namespace

QFont FirstFittingFont(const QFont& font, const std::function<bool(const QFont&)>& fits) {
  QFont regular = font;
  // Sizes run down to 8 inclusive: from 10 the order is 10 regular, 10 narrow, 9 regular and so
  // on. A font sized in points reports a pixel size of -1, so the loop is skipped and the font
  // returns unchanged, as does one already below 8.
  for (int size = font.pixelSize(); size >= kSmallestFontPixels; --size) {
    regular.setPixelSize(size);
    if (fits(regular)) return regular;
    if (const std::optional<QFont> narrow = NarrowFont(regular); narrow && fits(*narrow)) return *narrow;
  }
  return regular;
}

QFont FontToFitLine(const QFont& font, const QString& text, int width) {
  return FirstFittingFont(
      font, [&](const QFont& candidate) { return QFontMetrics(candidate).horizontalAdvance(text) <= width; });
}

QFont FontToFitWrapped(const QFont& font, const QString& text, QSize room) {
  return FirstFittingFont(font, [&](const QFont& candidate) {
    // The height is practically unlimited so that the result measures what the wrapped text needs.
    // Width is tested as well because a single word longer than the room cannot be wrapped and
    // sticks out.
    const QRect unbounded(0, 0, room.width(), std::numeric_limits<int>::max() / 2);
    const QSize needed = QFontMetrics(candidate).boundingRect(unbounded, Qt::TextWordWrap, text).size();
    return needed.width() <= room.width() && needed.height() <= room.height();
  });
}

QPalette ClassicPalette() {
  const QColor face(212, 208, 200);
  const QColor shadow(128, 128, 128);
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  // The arguments are, in order, window text, button, light, dark, mid, text, bright text, base
  // and window.
  QPalette palette(black, face, white, shadow, shadow, black, white, white, face);
  palette.setColor(QPalette::Shadow, QColor(64, 64, 64));
  palette.setColor(QPalette::Midlight, face);
  palette.setColor(QPalette::Highlight, QColor(10, 36, 106));
  palette.setColor(QPalette::HighlightedText, white);
  palette.setColor(QPalette::AlternateBase, face);
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, black);
  palette.setColor(QPalette::PlaceholderText, shadow);
  palette.setColor(QPalette::Link, QColor(0, 0, 255));
  palette.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
  // The constructor and the setColor calls without a group write to the disabled group too, so
  // these overrides have to come after them.
  for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, text, shadow);
  palette.setColor(QPalette::Disabled, QPalette::Base, face);
  return palette;
}

void SetTag(QObject& control, int tag) { control.setProperty(kTagProperty, tag); }

int TagOf(const QObject* control) { return control == nullptr ? 0 : control->property(kTagProperty).toInt(); }

namespace {

ScreenReaderListener& Listener() {
  static ScreenReaderListener listener;
  return listener;
}

// Qt makes and keeps an interface for the panel on every event handed to it,
// heard or not; with no screen reader there is no one to tell (the platform
// bridges drop such events too), and seventy captions set at start make none.
void TellScreenReaders(QAccessibleEvent& event) {
  if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
  // The listener is called even when accessibility is inactive. The event lives on the caller's
  // stack, so a listener must not keep a reference to it.
  if (Listener()) Listener()(event);
}

}  // namespace

void ListenAsScreenReader(ScreenReaderListener listener) { Listener() = std::move(listener); }

BevelPanel::BevelPanel(QWidget* parent, const PanelLook& look) : QWidget(parent), look_(look) {
  setFocusPolicy(Qt::NoFocus);
}

// A role set explicitly wins. Otherwise the answer is worked out on each call, so a panel turns
// from text into a group as soon as it gets its first direct child widget, hidden or not.
QAccessible::Role BevelPanel::accessibleRole() const {
  if (role_) return *role_;
  return findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) != nullptr ? QAccessible::Grouping
                                                                               : QAccessible::StaticText;
}

void BevelPanel::setCaption(const QString& caption) {
  // Setting the same caption again neither repaints nor announces anything. Past this point the
  // new text is stored before the event goes out, so a reader that asks back gets the new caption.
  if (caption == caption_) return;
  caption_ = caption;
  update();
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  TellScreenReaders(changed);
}

// With the default look the edge is 2, one for the frame and one for the outer bevel, so a 100 by
// 20 panel leaves 96 by 16 at (2, 2). Left alignment would move the start to x = 4 and leave 94.
QRect BevelPanel::captionRect() const {
  const int edge = EdgeWidth(look_);
  QRect inside = rect().adjusted(edge, edge, -edge, -edge);
  if (look_.alignment & Qt::AlignLeft) inside.adjust(kCaptionMargin, 0, 0, 0);
  return inside;
}

QFont BevelPanel::captionFont() const { return FontToFitLine(font(), caption_, captionRect().width()); }

void BevelPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  InDevicePixels(painter, rect(), [&](QRect inside, int line) {
    const QColor mid = palette().color(QPalette::Mid);
    // Each step draws on what the previous one left, so frame, outer bevel and inner bevel must
    // stay in this order. The caption follows once the painter is back in the logical coordinates
    // captionRect uses.
    if (look_.framed) inside = DrawEdge(painter, inside, mid, mid, line);
    inside = DrawShade(painter, inside, palette(), look_.outer, line);
    DrawShade(painter, inside, palette(), look_.inner, line);
  });
  if (caption_.isEmpty()) return;
  const int flags = static_cast<int>(look_.alignment | Qt::AlignVCenter);
  painter.setFont(captionFont());
  style()->drawItemText(&painter, captionRect(), flags, palette(), isEnabled(), caption_, QPalette::WindowText);
}

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) { setFocusPolicy(Qt::StrongFocus); }

void CheckBox::fitCaption(const QFont& font) {
  // sizeHint measures with the widget's current font, so each candidate has to be set before it
  // can be tested. The outer setFont is still needed: when nothing fits, the last one tried may be
  // a narrow face while the result is the regular one.
  setFont(FirstFittingFont(font, [this](const QFont& candidate) {
    setFont(candidate);
    return sizeHint().width() <= width();
  }));
}

void CheckBox::focusInEvent(QFocusEvent* event) {
  QCheckBox::focusInEvent(event);
  // Returning to the window or closing a popup gives the focus back without
  // the user entering the box anew.
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) emit entered();
}

namespace {

constexpr QSize kGlyphSize(18, 19);

}  // namespace

GlyphButton::GlyphButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void GlyphButton::setGlyphs(Glyph enabled, Glyph disabled) {
  enabledGlyph_ = enabled;
  disabledGlyph_ = disabled;
  update();
}

void GlyphButton::fitCaption(const QFont& font) {
  // The glyph's width is set aside first: a content area 80 wide leaves 62 for the caption.
  const int room = contentRect().width() - kGlyphSize.width();
  setFont(FirstFittingFont(font, [&](const QFont& candidate) { return captionWidth(candidate) <= room; }));
}

QRect GlyphButton::contentRect() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

int GlyphButton::captionWidth(const QFont& font) const { return QFontMetrics(font).horizontalAdvance(text()); }

QRect GlyphButton::glyphRect() const {
  const QRect content = contentRect();
  // Caption and glyph are centred as one block. With content 100 wide from x = 0 and a caption of
  // 40, the block is 58 wide and starts at 21, which puts the glyph at 61.
  const int left = content.left() + (content.width() - captionWidth(font()) - kGlyphSize.width()) / 2;
  const int top = content.top() + (content.height() - kGlyphSize.height()) / 2;
  return {QPoint(left + captionWidth(font()), top), kGlyphSize};
}

QImage GlyphButton::glyph(qreal devicePixelRatio) const {
  const Glyph draw = isEnabled() ? enabledGlyph_ : disabledGlyph_;
  // A state without a glyph gives a null image, which draws nothing, though layout still reserves
  // the glyph's space.
  return draw == nullptr ? QImage() : draw(devicePixelRatio);
}

void GlyphButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  painter.drawControl(QStyle::CE_PushButtonBevel, option);

  const QRect glyphArea = glyphRect();
  // The caption's left edge is worked back from the glyph, which keeps the two adjoining however
  // the block is centred.
  const QRect textArea(glyphArea.left() - captionWidth(font()), contentRect().top(), captionWidth(font()),
                       contentRect().height());
  style()->drawItemText(&painter, textArea, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), text(),
                        QPalette::ButtonText);
  // Read before InDevicePixels, inside which the painter's scale is 1 and the glyph would be drawn
  // too small on a scaled screen.
  const qreal ratio = painter.deviceTransform().m22();
  InDevicePixels(painter, glyphArea, [&](QRect device, int) {
    QImage image = glyph(ratio);
    // Drawn one image pixel to one device pixel: no smoothing, no blur.
    image.setDevicePixelRatio(1.0);
    painter.drawImage(device.topLeft(), image);
  });

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

void GlyphButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Keypad Enter arrives with the keypad modifier, so that one is masked out; Ctrl+Enter and the
  // like go on to the base class. Repeats of a held key are consumed without a click, so one press
  // acts once.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (!event->isAutoRepeat()) click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

// Returning true stops the event before the watched object sees it. The filter works only on
// objects it has been installed on with installEventFilter.
bool WheelBlocker::eventFilter(QObject* watched, QEvent* event) {
  return event->type() == QEvent::Wheel || QObject::eventFilter(watched, event);
}

QPushButton* AddDialogButton(QDialogButtonBox& buttons, const char* name, const char* text,
                             QDialogButtonBox::ButtonRole role) {
  QPushButton* button = buttons.addButton(QString::fromLatin1(text), role);
  button->setObjectName(QString::fromLatin1(name));
  // The mnemonic mark would otherwise be part of the spoken name: "&Open" becomes "Open".
  button->setAccessibleName(QString::fromLatin1(text).remove(QLatin1Char('&')));
  return button;
}

}  // namespace vellmora::ui
