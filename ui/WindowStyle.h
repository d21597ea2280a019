#pragma once
// The window's own answers on top of the platform's style, for the controls
// given it: the selector drops down the classic scrolling list, menus let the
// arrow keys reach disabled entries, and group boxes get Fusion's frame without the image-format plugins Qt loads for
// it.

#include <QPixmap>
#include <QProxyStyle>
#include <optional>

namespace vellmora::ui {

class WindowStyle : public QProxyStyle {
 public:
  WindowStyle();

  [[nodiscard]] int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returned) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

 private:
  [[nodiscard]] const QPixmap& groupFrame() const;

  // Fusion's frame image, read on the first group box painted; null where
  // the base style is another or the image is not there.
  mutable std::optional<QPixmap> groupFrame_;
};

}  // namespace vellmora::ui
