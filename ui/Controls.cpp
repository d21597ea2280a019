#include "ui/Controls.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <qdrawutil.h>

namespace vellmora::ui {

namespace {

constexpr char kTagProperty[] = "tag";
// Room between a left-aligned caption and the panel's edge.
constexpr int kCaptionMargin = 2;
constexpr int kSmallestFontPixels = 8;

// Draws a 1-pixel shade and returns the rectangle inside it.
QRect DrawShade(QPainter& painter, const QRect& area, const QPalette& palette, Bevel bevel) {
  if (bevel == Bevel::None) return area;
  qDrawShadePanel(&painter, area, palette, bevel == Bevel::Lowered, 1);
  return area.adjusted(1, 1, -1, -1);
}

}  // namespace

QFont FontToFit(QFont font, const QString& text, int flags, QSize room) {
  while (font.pixelSize() > kSmallestFontPixels) {
    const QSize needed = QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), room), flags, text).size();
    if (needed.width() <= room.width() && needed.height() <= room.height()) break;
    font.setPixelSize(font.pixelSize() - 1);
  }
  return font;
}

void SetTag(QObject& control, int tag) { control.setProperty(kTagProperty, tag); }

int TagOf(const QObject* control) {
  return control == nullptr ? 0 : control->property(kTagProperty).toInt();
}

BevelPanel::BevelPanel(QWidget* parent, const PanelLook& look) : QWidget(parent), look_(look) {
  setFocusPolicy(Qt::NoFocus);
}

void BevelPanel::setCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void BevelPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect inside = rect();
  if (look_.framed) {
    qDrawPlainRect(&painter, inside, palette().color(QPalette::Mid), 1);
    inside.adjust(1, 1, -1, -1);
  }
  inside = DrawShade(painter, inside, palette(), look_.outer);
  inside = DrawShade(painter, inside, palette(), look_.inner);
  if (caption_.isEmpty()) return;
  if (look_.alignment & Qt::AlignLeft) inside.adjust(kCaptionMargin, 0, 0, 0);
  const int flags = static_cast<int>(look_.alignment | Qt::AlignVCenter);
  painter.setFont(FontToFit(font(), caption_, flags, inside.size()));
  style()->drawItemText(&painter, inside, flags, palette(), isEnabled(), caption_, QPalette::WindowText);
}

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void CheckBox::focusInEvent(QFocusEvent* event) {
  QCheckBox::focusInEvent(event);
  // Returning to the window or closing a popup gives the focus back without
  // the user entering the box anew.
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) emit entered();
}

GlyphButton::GlyphButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void GlyphButton::setGlyphs(const QPixmap& enabled, const QPixmap& disabled) {
  enabledGlyph_ = enabled;
  disabledGlyph_ = disabled;
  update();
}

void GlyphButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  painter.drawControl(QStyle::CE_PushButtonBevel, option);

  const QPixmap& glyph = isEnabled() ? enabledGlyph_ : disabledGlyph_;
  const QSize glyphSize = glyph.deviceIndependentSize().toSize();
  const int textWidth = option.fontMetrics.horizontalAdvance(text());
  const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  const int left = content.left() + (content.width() - textWidth - glyphSize.width()) / 2;
  const QRect textArea(left, content.top(), textWidth, content.height());
  style()->drawItemText(&painter, textArea, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                        text(), QPalette::ButtonText);
  painter.drawPixmap(textArea.right() + 1, content.top() + (content.height() - glyphSize.height()) / 2, glyph);

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

}  // namespace vellmora::ui
