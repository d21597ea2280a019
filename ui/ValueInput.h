#pragma once
// The small input that sets one value row at once: what the row is, its
// factor and range, and a line holding the current value, selected. What is
// typed is checked as it is typed; OK takes it only when the row would.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "editor/ValueEntry.h"

namespace vellmora::ui {

class ValueInput : public QDialog {
  Q_OBJECT

 public:
  // What the typed text comes to for the row: a value, or why none.
  using Check = std::function<TypedValue(const QString& text)>;

  ValueInput(const QString& rowTitle, const QString& prompt, const QString& current, Check check, QWidget* parent);

  [[nodiscard]] QString typed() const { return Value->text(); }

  QLabel* Prompt = nullptr;
  QLineEdit* Value = nullptr;
  QLabel* Problem = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;

 private:
  void checkTyped();

  Check check_;
};

}  // namespace vellmora::ui
