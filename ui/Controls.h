#pragma once
// The window's stand-ins for the classic controls Qt lacks: captioned panels
// with bevels, check boxes that report focus entering, and a push button with
// its glyph right of the caption. Plus the integer tag shared handlers read.

#include <QCheckBox>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace vellmora::ui {

// Tags ride on the control as a dynamic property, so one handler can serve
// several controls and tell its sender apart.
void SetTag(QObject& control, int tag);
[[nodiscard]] int TagOf(const QObject* control);

// `font`, stepped down a pixel at a time (to no less than 8) until `text`
// laid out with `flags` fits `room`. The substitute for MS Sans Serif can be
// wider than the face the fixed boxes were sized for.
[[nodiscard]] QFont FontToFit(QFont font, const QString& text, int flags, QSize room);

enum class Bevel { None, Raised, Lowered };

struct PanelLook {
  Bevel outer = Bevel::Raised;
  Bevel inner = Bevel::None;
  bool framed = true;  // a thin sunken border outside the bevels
  Qt::Alignment alignment = Qt::AlignCenter;
};

// A rectangle with bevels and a one-line caption; it never takes the focus.
class BevelPanel : public QWidget {
  Q_OBJECT

 public:
  BevelPanel(QWidget* parent, const PanelLook& look);

  void setCaption(const QString& caption);
  [[nodiscard]] const QString& caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PanelLook look_;
  QString caption_;
};

// A check box that raises entered() when it gains the focus from the user
// (mouse, Tab or shortcut), before the click that gave it the focus toggles it.
class CheckBox : public QCheckBox {
  Q_OBJECT

 public:
  CheckBox(const QString& text, QWidget* parent);

 signals:
  void entered();

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

// A push button whose caption and glyph form one block centred in the button,
// the glyph right after the caption; a second glyph serves when disabled.
class GlyphButton : public QPushButton {
  Q_OBJECT

 public:
  GlyphButton(const QString& text, QWidget* parent);

  void setGlyphs(const QPixmap& enabled, const QPixmap& disabled);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap enabledGlyph_;
  QPixmap disabledGlyph_;
};

}  // namespace vellmora::ui
