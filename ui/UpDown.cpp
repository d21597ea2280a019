#include "ui/UpDown.h"

#include <QLocale>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

namespace vellmora::ui {

QString FormatPosition(int position, const QString& thousandsSeparator) {
  const QString digits = QString::number(std::abs(static_cast<long long>(position)));
  QString grouped;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    const qsizetype left = digits.size() - i;
    if (i > 0 && left % 3 == 0) grouped += thousandsSeparator;
    grouped += digits[i];
  }
  return position < 0 ? QStringLiteral("-") + grouped : grouped;
}

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(makeArrow(Qt::UpArrow, "up")), down_(makeArrow(Qt::DownArrow, "down")) {
  setFocusPolicy(Qt::NoFocus);
  // Step on the press, as a native spin control does; with auto-repeat the
  // button raises pressed() again at each repeat, always a step of 1.
  connect(up_, &QToolButton::pressed, this, [this] { press(+1); });
  connect(down_, &QToolButton::pressed, this, [this] { press(-1); });
}

QToolButton* UpDown::makeArrow(Qt::ArrowType direction, const char* name) {
  auto* arrow = new QToolButton(this);
  arrow->setObjectName(QString::fromLatin1(name));
  arrow->setArrowType(direction);
  arrow->setFocusPolicy(Qt::NoFocus);
  arrow->setAutoRepeat(true);
  arrow->setAutoRepeatDelay(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold));
  arrow->setAutoRepeatInterval(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate));
  return arrow;
}

void UpDown::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int upHeight = height() / 2;
  up_->setGeometry(0, 0, width(), upHeight);
  down_->setGeometry(0, upHeight, width(), height() - upHeight);
}

void UpDown::setBuddy(QLineEdit* buddy) {
  buddy_ = buddy;
  showPosition();
}

void UpDown::setMaximum(int maximum) { maximum_ = maximum; }

void UpDown::setPosition(int position) {
  position_ = position;
  showPosition();
}

void UpDown::press(int delta) {
  // A native spin control hands the focus to its buddy when clicked, before
  // the click event; a mouse focus selects none of the buddy's text.
  if (buddy_ != nullptr && !buddy_->hasFocus()) buddy_->setFocus(Qt::MouseFocusReason);
  step(delta);
}

void UpDown::step(int delta) {
  // A position outside the range (held from the file) first goes to the
  // nearest bound, whichever arrow was clicked.
  const int target = position_ < 0 ? 0 : position_ > maximum_ ? maximum_ : std::clamp(position_ + delta, 0, maximum_);
  if (target == position_) return;
  position_ = target;
  showPosition();
  emit clicked(position_);
}

void UpDown::showPosition() {
  if (buddy_ != nullptr) buddy_->setText(FormatPosition(position_, QLocale::system().groupSeparator()));
}

}  // namespace vellmora::ui
