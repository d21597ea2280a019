/*
 * Makes a line edit read-only yet still focusable by Tab and click.
 */
#include "ui/ValueBox.h"

namespace vellmora::ui {

ValueBox::ValueBox(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setFocusPolicy(Qt::StrongFocus);
}

}  // namespace vellmora::ui
