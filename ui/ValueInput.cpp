/*
 * Runs the text of one line edit through the caller's check at each change, and lets the dialog be
 * accepted by OK only while that check yields a value. The constructor builds the widgets,
 * connects the line to checkTyped and calls it once. From then on checkTyped keeps the button, the
 * problem line and refusal_ in step, and keyPressEvent reads that state back when Return arrives.
 */
#include "ui/ValueInput.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>

namespace vellmora::ui {

ValueInput::ValueInput(const QString& rowTitle, const QString& prompt, const QString& current, Check check,
                       QWidget* parent)
    : QDialog(parent), check_(std::move(check)), prompt_(prompt) {
  setObjectName(QStringLiteral("ValueInput"));
  setWindowTitle(QStringLiteral("Set value - ") + rowTitle);
  if (parent != nullptr) setPalette(parent->palette());
  auto* layout = new QVBoxLayout(this);

  Prompt = new QLabel(prompt, this);
  Prompt->setObjectName(QStringLiteral("Prompt"));
  // Plain text, so that a "<" in the prompt is shown and not read as markup.
  Prompt->setTextFormat(Qt::PlainText);
  Prompt->setWordWrap(true);
  layout->addWidget(Prompt);

  Value = new QLineEdit(current, this);
  Value->setObjectName(QStringLiteral("Value"));
  Value->setAccessibleName(rowTitle);
  Value->setAccessibleDescription(prompt);
  Prompt->setBuddy(Value);
  Value->selectAll();
  layout->addWidget(Value);

  Problem = new QLabel(this);
  Problem->setObjectName(QStringLiteral("Problem"));
  Problem->setTextFormat(Qt::PlainText);
  Problem->setWordWrap(true);
  layout->addWidget(Problem);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  BtnOk = buttons->button(QDialogButtonBox::Ok);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnCancel = buttons->button(QDialogButtonBox::Cancel);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(Value, &QLineEdit::textChanged, this, &ValueInput::checkTyped);
  // The starting text was set before the connection, so it is checked by hand; this must follow
  // the creation of Problem and BtnOk, which checkTyped uses.
  checkTyped();
  setMinimumWidth(280);
}

// OK (and Enter) only for a value the row takes; otherwise the line below
// says why, so nothing is set by a slip.
void ValueInput::checkTyped() {
  const TypedValue typed = check_(Value->text());
  BtnOk->setEnabled(typed.value.has_value());
  BtnOk->setDefault(typed.value.has_value());
  const QString problem = QString::fromStdString(typed.problem);
  Problem->setText(problem);
  Problem->setVisible(!problem.isEmpty());
  Value->setAccessibleDescription(problem.isEmpty() ? prompt_ : problem);
  // Told once per reason, not at each key: typing on says nothing new.
  if (problem != refusal_) announcer_.announce(problem);
  // Starts empty, so an accepted starting value announces nothing. Reasons A, A, B in turn are
  // announced as A, then B.
  refusal_ = problem;
}

void ValueInput::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // QDialog answers Return by clicking its default button; the key ends here, so no other button
  // gets it.
  if (enter && !BtnOk->isEnabled()) {
    announcer_.announce(refusal_);
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vellmora::ui
