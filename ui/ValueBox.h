#pragma once
// A value box: the read-only edit box beside a spin control's arrows, which
// shows the position and takes the focus. Its own class, so screen readers
// are told of it as a value with a range from the moment it exists.

#include <QLineEdit>

namespace vellmora::ui {

class ValueBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit ValueBox(QWidget* parent);
};

}  // namespace vellmora::ui
