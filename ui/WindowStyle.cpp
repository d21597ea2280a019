#include "ui/WindowStyle.h"

#include <QGroupBox>
#include <QImageReader>
#include <QMargins>
#include <QStyleOption>
#include <algorithm>
#include <qdrawutil.h>

namespace vellmora::ui {

namespace {

// Where Fusion keeps the image it draws a group box's frame from.
constexpr char kFusionGroupFrame[] = ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";
// The image's corners, kept as they are while its edges and middle stretch.
constexpr QMargins kFrameCorners(6, 6, 6, 6);
// Fusion's room between a group box's top and its frame, besides the title.
constexpr int kGroupTopMargin = 3;

}  // namespace

WindowStyle::WindowStyle() = default;

// Styles with a menu-like popup (Fusion, macOS) would show every item at
// once; the classic scrolling list shows a screenful. A style sheet could say
// the same, but would bring the style-sheet engine into the whole window.
int WindowStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returned) const {
  if (hint == SH_ComboBox_Popup) return 0;
  // A menu's disabled entries are reached by the arrow keys, as on Windows,
  // so a screen reader reads them as unavailable and with why.
  if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
  return QProxyStyle::styleHint(hint, option, widget, returned);
}

// Fusion reads its frame as a file, and Qt's reader first asks every
// image-format plugin whether it reads PNG: loading each of them and its
// library. The built-in PNG reader alone reads the same pixels, which are
// drawn just as Fusion draws them.
void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  if (element != PE_FrameGroupBox || groupFrame().isNull()) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // Fusion leaves room for the title, or a little less where there is none.
  const auto* group = qobject_cast<const QGroupBox*>(widget);
  const bool untitled = group != nullptr && !group->isCheckable() && group->title().isEmpty();
  const int top =
      untitled ? kGroupTopMargin
               : std::max(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height()) + kGroupTopMargin;
  qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), kFrameCorners, groupFrame());
}

const QPixmap& WindowStyle::groupFrame() const {
  if (!groupFrame_) {
    groupFrame_.emplace();
    if (baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
      QImageReader reader(QString::fromLatin1(kFusionGroupFrame), "png");
      reader.setAutoDetectImageFormat(false);
      *groupFrame_ = QPixmap::fromImage(reader.read());
    }
  }
  return *groupFrame_;
}

}  // namespace vellmora::ui
