#pragma once
// The spin control: two arrow buttons that step a position by 1 within
// 0..maximum and show it in a read-only buddy edit box. Only a step made by an
// arrow raises clicked(); positions set by the program raise nothing. A click
// on an arrow gives the buddy the focus first.

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace vellmora::ui {

class UpDown : public QWidget {
  Q_OBJECT

 public:
  explicit UpDown(QWidget* parent = nullptr);

  // The edit box that shows the position; it is given the current one at once.
  void setBuddy(QLineEdit* buddy);
  void setMaximum(int maximum);
  // Shows the position even outside 0..maximum: it is the value truly held.
  void setPosition(int position);

  [[nodiscard]] int position() const { return position_; }
  [[nodiscard]] int maximum() const { return maximum_; }
  [[nodiscard]] QLineEdit* buddy() const { return buddy_; }
  [[nodiscard]] QToolButton* upArrow() const { return up_; }
  [[nodiscard]] QToolButton* downArrow() const { return down_; }

 signals:
  // An arrow moved the position; the buddy already shows it.
  void clicked(int position);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  [[nodiscard]] QToolButton* makeArrow(Qt::ArrowType direction, const char* name);
  void press(int delta);
  void step(int delta);
  void showPosition();

  QToolButton* up_;
  QToolButton* down_;
  QLineEdit* buddy_ = nullptr;
  int position_ = 0;
  int maximum_ = 100;
};

// The text a buddy shows: ASCII digits, a leading '-' when negative, and the
// separator between each group of three digits from 1000 on.
[[nodiscard]] QString FormatPosition(int position, const QString& thousandsSeparator);

}  // namespace vellmora::ui
