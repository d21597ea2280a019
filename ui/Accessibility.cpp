#include "ui/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QVariant>
#include <chrono>

#include "ui/AccessibleText.h"
#include "ui/Controls.h"
#include "ui/TextRuns.h"
#include "ui/UpDown.h"
#include "ui/ValueBox.h"

namespace vellmora::ui {

namespace {

constexpr char kLabelProperty[] = "vellmoraScreenReaderLabel";
constexpr char kUnchangeableProperty[] = "vellmoraUnchangeableBecause";
// How long after its step a result appears: what a reader takes to go
// through a pick's changes.
constexpr std::chrono::milliseconds kAnnounceDelay(400);

QWidget* LabelOf(const QWidget& control) {
  return qobject_cast<QWidget*>(control.property(kLabelProperty).value<QObject*>());
}

// The relations Qt finds (a label whose buddy the control is), plus the
// label given for screen readers.
QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> WithLabel(
    const QWidget& control, QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations,
    QAccessible::Relation match) {
  QWidget* label = LabelOf(control);
  if (label != nullptr && (match & QAccessible::Label))
    relations.append({QAccessible::queryAccessibleInterface(label), QAccessible::Label});
  return relations;
}

// A panel as a screen reader sees it: its caption is its name unless it has
// one of its own.
class AccessiblePanel : public QAccessibleWidget {
 public:
  explicit AccessiblePanel(BevelPanel* panel) : QAccessibleWidget(panel) {}

  // Asked each time: an interface made while the window is being built would
  // otherwise keep the role of a panel that had no controls in it yet.
  [[nodiscard]] QAccessible::Role role() const override {
    return static_cast<const BevelPanel*>(widget())->accessibleRole();
  }

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    const auto* panel = static_cast<const BevelPanel*>(widget());
    if (kind == QAccessible::Name && panel->accessibleName().isEmpty()) return panel->caption();
    return QAccessibleWidget::text(kind);
  }
};

// The drop-down list named by the picked item, as Qt's own interface names a
// pick-only list on Linux, and labelled by its group, so a reader says what
// it is and what was picked; by its own name while none is picked. A change
// of pick reaches the bridges as a value change, which on Linux they pass
// on as a change of the name: the reader then reads the new pick.
class AccessibleSelector : public QAccessibleWidget {
 public:
  explicit AccessibleSelector(QComboBox* selector) : QAccessibleWidget(selector, QAccessible::ComboBox) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    const QString picked = selector()->currentText();
    if (kind == QAccessible::Value) return picked;
    if (kind == QAccessible::Name && !picked.isEmpty()) return picked;
    return QAccessibleWidget::text(kind);
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = selector()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
  }

  [[nodiscard]] QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    return WithLabel(*widget(), QAccessibleWidget::relations(match), match);
  }

  [[nodiscard]] QStringList actionNames() const override {
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == showMenuAction())
      selector()->showPopup();
    else
      QAccessibleWidget::doAction(action);
  }

  // The list the selector drops down lies in a window of its own.
  [[nodiscard]] int childCount() const override { return 1; }
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(selector()->view()) : nullptr;
  }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() == selector()->view() ? 0 : -1;
  }

 private:
  [[nodiscard]] QComboBox* selector() const { return static_cast<QComboBox*>(widget()); }
};

// The spin control that shows its position in `box`; none while it has none.
UpDown* SpinOf(const QLineEdit& box) {
  QWidget* parent = box.parentWidget();
  if (parent == nullptr) return nullptr;
  for (UpDown* spin : parent->findChildren<UpDown*>(QString(), Qt::FindDirectChildrenOnly))
    if (spin->buddy() == &box) return spin;
  return nullptr;
}

// A value box as what it is: a row's value that its arrows and F2 change
// (not the arrow keys, which do nothing there). Its
// text is the value as shown; its value and range those of its arrows; it is
// read-only and not editable (Qt's own interface for a read-only line edit
// says both, and offers text editing).
class AccessibleValueBox : public QAccessibleWidget, public TextRunsInterface, public QAccessibleValueInterface {
 public:
  explicit AccessibleValueBox(ValueBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    state.selectableText = true;
    return state;
  }

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return box()->text();
    if (kind != QAccessible::Description) return QAccessibleWidget::text(kind);
    const QString described = QAccessibleWidget::text(kind);
    const UpDown* spin = SpinOf(*box());
    if (spin == nullptr) return described;
    const QString why = box()->property(kUnchangeableProperty).toString();
    const QString range =
        QStringLiteral("From 0 to %1. ").arg(spin->maximum()) +
        (why.isEmpty() ? QStringLiteral("F2 sets a value.") : QStringLiteral("Values cannot be changed: ") + why);
    return described.isEmpty() ? range : described + QLatin1Char(' ') + range;
  }

  // The value and range of the arrows.
  [[nodiscard]] QVariant currentValue() const override {
    const UpDown* spin = SpinOf(*box());
    return spin != nullptr ? QVariant(spin->position()) : QVariant();
  }
  void setCurrentValue(const QVariant&) override {}
  [[nodiscard]] QVariant maximumValue() const override {
    const UpDown* spin = SpinOf(*box());
    return spin != nullptr ? QVariant(spin->maximum()) : QVariant();
  }
  [[nodiscard]] QVariant minimumValue() const override { return 0; }
  [[nodiscard]] QVariant minimumStepSize() const override { return 1; }

  // The text as shown, read and selected as in any text box.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index == 0 && box()->hasSelectedText()) {
      *start = box()->selectionStart();
      *end = box()->selectionEnd();
    }
  }
  [[nodiscard]] int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override { box()->deselect(); }
  void setSelection(int, int start, int end) override { box()->setSelection(start, end - start); }
  [[nodiscard]] int cursorPosition() const override { return box()->cursorPosition(); }
  void setCursorPosition(int position) override { box()->setCursorPosition(position); }
  [[nodiscard]] QString text(int start, int end) const override { return box()->text().mid(start, end - start); }
  [[nodiscard]] int characterCount() const override { return static_cast<int>(box()->text().size()); }
  [[nodiscard]] QRect characterRect(int) const override { return {}; }
  [[nodiscard]] int offsetAtPoint(const QPoint& point) const override {
    return box()->cursorPositionAt(box()->mapFromGlobal(point));
  }
  void scrollToSubstring(int, int) override {}

 private:
  [[nodiscard]] ValueBox* box() const { return static_cast<ValueBox*>(widget()); }
};

// The object a result appears as.
class Notification : public QWidget {
 public:
  using QWidget::QWidget;
};

QAccessibleInterface* ControlInterface(const QString& className, QObject* object) {
  if (auto* panel = qobject_cast<BevelPanel*>(object)) return new AccessiblePanel(panel);
  if (auto* box = qobject_cast<ValueBox*>(object)) return new AccessibleValueBox(box);
  if (auto* note = dynamic_cast<Notification*>(object)) return new QAccessibleWidget(note, QAccessible::Notification);
  auto* selector = qobject_cast<QComboBox*>(object);
  if (selector != nullptr && className == QLatin1String("QComboBox")) return new AccessibleSelector(selector);
  return TextControlInterface(object);
}

}  // namespace

void InstallAccessibleControls() { QAccessible::installFactory(ControlInterface); }

void LabelForScreenReaders(QWidget& control, QWidget& label) {
  control.setProperty(kLabelProperty, QVariant::fromValue<QObject*>(&label));
}

void SayValueUnchangeable(QWidget& box, const QString& why) { box.setProperty(kUnchangeableProperty, why); }

bool IsResultText(const QString& status) { return !status.isEmpty() && !status.endsWith(QStringLiteral("...")); }

void Announcer::announce(const QString& text) {
  if (window_ == nullptr) return;
  if (notification_ == nullptr) {
    // Nothing to tell before the window is there to be read.
    if (text.isEmpty() || !window_->isVisible()) return;
    notification_ = new Notification(window_);
    notification_->setObjectName(QStringLiteral("Announcement"));
    // Takes no room, no focus and no clicks: it is there to be heard.
    notification_->setGeometry(0, 0, 0, 0);
    notification_->setFocusPolicy(Qt::NoFocus);
    notification_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Hidden first: each result appears anew, the same text twice too.
  notification_->hide();
  pending_ = text;
  if (text.isEmpty()) return;
  // Shown a moment after the step that gave it: a screen reader ignores an
  // appearance amid the flood of changes a step makes (a pick changes every
  // value box), and reads it once it has taken those in.
  QTimer::singleShot(kAnnounceDelay, notification_, [this] {
    if (pending_.isEmpty() || notification_ == nullptr) return;
    notification_->setAccessibleName(pending_);
    notification_->show();
    pending_.clear();
  });
}

}  // namespace vellmora::ui
