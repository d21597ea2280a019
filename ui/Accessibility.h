#pragma once
// What screen readers are told of the window's own controls, beyond what Qt
// tells of its standard ones: panels read as their captions, the craft
// selector as the craft picked (labelled by its group), a value box as its
// row with its value, range and read-only state, and the results of a search
// or write as a notification the reader speaks when it appears.

#include <QPointer>
#include <QString>
#include <QWidget>

namespace vellmora::ui {

// Makes the window's stand-ins known to screen readers, whatever the platform.
void InstallAccessibleControls();

// `control` is labelled by `label` for screen readers (a relation the
// platform bridges pass on), for a control whose name is its value.
void LabelForScreenReaders(QWidget& control, QWidget& label);

// A value box's description says its values cannot be changed, and `why`;
// an empty `why` that they can.
void SayValueUnchangeable(QWidget& box, const QString& why);

// Speaks short results ("Search Done", "Write Done", "Write failed") to a
// screen reader: a notification object of the window, named with the text,
// appears for each. The platform bridges pass a name change only as a
// reference the reader reads later, and drop alerts; an object appearing is
// passed on at once and a notification that appears is spoken. Made on the
// first result after the window is shown: nothing at start-up. It appears a
// moment after the step, once its other changes have been told.
class Announcer {
 public:
  explicit Announcer(QWidget& window) : window_(&window) {}

  // Shows `text` as the latest result; an empty text takes the last one away.
  void announce(const QString& text);
  // The notification object, once made.
  [[nodiscard]] QWidget* notification() const { return notification_; }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> notification_;
  QString pending_;  // the result to show once the step that gave it is done
};

// Whether a status text is a result to speak, not a step under way ("...").
[[nodiscard]] bool IsResultText(const QString& status);

}  // namespace vellmora::ui
