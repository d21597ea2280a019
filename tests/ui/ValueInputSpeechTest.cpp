// What a screen reader hears of a refused value in Set value's input: the
// reason once when it first shows and each time it changes, not at every
// key; again on Return, which then sets nothing; and the line's
// description, the reason while refused, its range otherwise.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <string>
#include <vector>

#include "tests/ui/QtTestApp.h"
#include "ui/ValueInput.h"

namespace vellmora::ui {
namespace {

// Long enough for a result to appear.
constexpr int kAnnounced = 600;

constexpr char kPrompt[] = "Speed rating: a whole number from 0 to 255.";

// 0 to 255 taken; a number past it, or anything else, refused with its reason.
TypedValue Check(const QString& text) {
  bool number = false;
  const int value = text.toInt(&number);
  if (!number) return {std::nullopt, text.isEmpty() ? "Type a value." : "Not a whole number."};
  if (value > 255) return {std::nullopt, "Too large: at most 255."};
  return {value, ""};
}

// The names the notification had each time it appeared.
class Told : public QObject {
 public:
  std::vector<std::string> texts;

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget != nullptr && widget->objectName() == QLatin1String("Announcement"))
      texts.push_back(widget->accessibleName().toStdString());
    return false;
  }
};

TEST(ValueInputSpeech, ARefusalIsToldWhenItsReasonShowsOrChangesAndOnReturn) {
  test::QtTestApp();
  Told told;
  qApp->installEventFilter(&told);
  ValueInput input(QStringLiteral("Speed rating"), QString::fromLatin1(kPrompt), QStringLiteral("100"), Check, nullptr);
  input.show();
  QApplication::setActiveWindow(&input);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&input));
  EXPECT_EQ(input.Value->accessibleDescription().toStdString(), kPrompt);

  // "100" selected, replaced by "3", "30", "300" (too large), "3000" (the same reason), "300x" (another one);
  // each told when the event loop runs again.
  for (const QChar key : QStringLiteral("3000x")) {
    QTest::keyClicks(input.Value, QString(key));
    QTest::qWait(kAnnounced);
  }
  EXPECT_EQ(told.texts, (std::vector<std::string>{"Too large: at most 255.", "Not a whole number."}));
  EXPECT_EQ(input.Value->accessibleDescription().toStdString(), "Not a whole number.");
  QTest::keyClick(input.Value, Qt::Key_Return);
  QTest::qWait(kAnnounced);
  EXPECT_TRUE(input.isVisible()) << "a refused value sets nothing";
  ASSERT_EQ(told.texts.size(), 3U);
  EXPECT_EQ(told.texts.back(), "Not a whole number.");

  // Taken again: the range is the description once more, and nothing more is told.
  input.Value->selectAll();
  QTest::keyClicks(input.Value, QStringLiteral("3"));
  QTest::qWait(kAnnounced);
  EXPECT_EQ(input.typed().toStdString(), "3");
  EXPECT_EQ(input.Value->accessibleDescription().toStdString(), kPrompt);
  EXPECT_EQ(told.texts.size(), 3U);
  qApp->removeEventFilter(&told);
}

}  // namespace
}  // namespace vellmora::ui
