#pragma once
// The small input that sets one value row at once: what the row is, its
// factor and range, and a line holding the current value, selected. What is
// typed is checked as it is typed; OK takes it only when the row would. A
// screen reader hears why a value is refused when the reason first shows or
// changes, and on Return; the line's description is that reason meanwhile.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "editor/ValueEntry.h"
#include "ui/Accessibility.h"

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

 protected:
  // Return on a refused value says the reason again: OK does nothing then.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void checkTyped();

  Check check_;
  QString prompt_;
  QString refusal_;  // the reason last told, empty while the value is taken
  Announcer announcer_{*this};
};

}  // namespace vellmora::ui
