#pragma once
// The window's stand-ins for the classic controls Qt lacks: captioned panels
// with bevels, check boxes that report focus entering, and a push button with
// its glyph right of the caption. Plus the integer tag shared handlers read,
// the choice of a caption face that fits its box, and the classic palette.

#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/Accessibility.h"

namespace vellmora::ui {

// Every change the window's own controls report to screen readers passes
// here. A headless platform has no screen reader to hear them, so a test
// listens instead; an empty listener stops listening.
using ScreenReaderListener = std::function<void(QAccessibleEvent& event)>;
void ListenAsScreenReader(ScreenReaderListener listener);

// Tags ride on the control as a dynamic property, so one handler can serve
// several controls and tell its sender apart.
void SetTag(QObject& control, int tag);
[[nodiscard]] int TagOf(const QObject* control);

// The first font that `fits`, trying at each size from `font`'s own pixel size
// down to 8 first `font` and then a narrow face of the same size. The Linux
// stand-ins for MS Sans Serif are wider than it, and a narrow face keeps the
// designed size where the regular one would be cut off. When nothing fits, the
// smallest regular font.
[[nodiscard]] QFont FirstFittingFont(const QFont& font, const std::function<bool(const QFont&)>& fits);
// The same for one line of `text` in `width`, and for `text` wrapped in `room`.
[[nodiscard]] QFont FontToFitLine(const QFont& font, const QString& text, int width);
[[nodiscard]] QFont FontToFitWrapped(const QFont& font, const QString& text, QSize room);

// The window's own light classic colours, whatever the desktop's palette is:
// the fixed design's text colours were chosen against this face.
[[nodiscard]] QPalette ClassicPalette();

enum class Bevel { None, Raised, Lowered };

struct PanelLook {
  Bevel outer = Bevel::Raised;
  Bevel inner = Bevel::None;
  bool framed = true;  // a thin sunken border outside the bevels
  Qt::Alignment alignment = Qt::AlignCenter;
  bool operator==(const PanelLook&) const = default;
};

// A rectangle with bevels and a one-line caption; it never takes the focus.
// Bevels and frame lie on whole device pixels at any scale. Screen readers
// read the caption as its text (a panel that holds controls is a group), and
// hear of every change of it.
class BevelPanel : public QWidget {
  Q_OBJECT

 public:
  BevelPanel(QWidget* parent, const PanelLook& look);

  void setCaption(const QString& caption);
  [[nodiscard]] const QString& caption() const { return caption_; }
  [[nodiscard]] const PanelLook& look() const { return look_; }
  // What the panel is to a screen reader, if not text or a group.
  void setAccessibleRole(QAccessible::Role role) { role_ = role; }
  [[nodiscard]] QAccessible::Role accessibleRole() const;
  // Where the caption is drawn, inside the frame and bevels, and in what font.
  [[nodiscard]] QRect captionRect() const;
  [[nodiscard]] QFont captionFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PanelLook look_;
  QString caption_;
  std::optional<QAccessible::Role> role_;
};

// A check box that raises entered() when it gains the focus from the user
// (mouse, Tab or shortcut), before the click that gave it the focus toggles it.
class CheckBox : public QCheckBox {
  Q_OBJECT

 public:
  CheckBox(const QString& text, QWidget* parent);

  // Chooses the caption's font so that box and caption fit the current width.
  void fitCaption(const QFont& font);

 signals:
  void entered();

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

// A push button whose caption and glyph form one block centred in the button,
// the glyph right after the caption; a second glyph serves when disabled. The
// glyphs are drawn for the screen's device pixel ratio, on whole pixels.
// Enter and keypad Enter press it when it has the focus, as Space does: a
// Windows button takes both.
class GlyphButton : public QPushButton {
  Q_OBJECT

 public:
  using Glyph = QImage (*)(qreal devicePixelRatio);

  GlyphButton(const QString& text, QWidget* parent);

  void setGlyphs(Glyph enabled, Glyph disabled);
  // Chooses the caption's font so that caption and glyph fit the button.
  void fitCaption(const QFont& font);
  // The glyph's place in the button, in the button's coordinates.
  [[nodiscard]] QRect glyphRect() const;
  // The glyph for the current state, as drawn at `devicePixelRatio`.
  [[nodiscard]] QImage glyph(qreal devicePixelRatio) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  [[nodiscard]] QRect contentRect() const;
  [[nodiscard]] int captionWidth(const QFont& font) const;

  Glyph enabledGlyph_ = nullptr;
  Glyph disabledGlyph_ = nullptr;
};

// Swallows mouse wheel events on the object it watches: classic tab rows do
// not switch pages under the wheel.
class WheelBlocker : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// A button of a dialog's button row, named for tests and screen readers
// (its text less the mnemonic's &).
QPushButton* AddDialogButton(QDialogButtonBox& buttons, const char* name, const char* text,
                             QDialogButtonBox::ButtonRole role);

}  // namespace vellmora::ui
