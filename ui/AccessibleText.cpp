/*
 * Builds the objects through which Qt's accessibility layer reads, selects and edits the text of
 * line edits and labels. TextControlInterface picks the class for a widget, and Qt then reaches
 * the text, editing or image side of it through interface_cast. The adapters keep no copy of the
 * text: they ask the widget at each call, so an answer follows its present state. Edits to a
 * line's value meet in replaceWhole, which may refuse them, while a label's text and its offsets
 * rest on shown(), the text without markup.
 */
#include "ui/AccessibleText.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QValidator>

#include "ui/TextRuns.h"

namespace vellmora::ui {

namespace {

// A caption's text as read: an accelerator's mark dropped, a doubled one kept single.
QString WithoutAccelerator(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype at = 0; at < text.size(); ++at) {
    // Skips the mark and takes the character after it unseen, so "Save && E&xit" gives "Save &
    // Exit". A mark at the very end has nothing to skip to and stays.
    if (text.at(at) == QLatin1Char('&') && at + 1 < text.size()) ++at;
    plain.append(text.at(at));
  }
  return plain;
}

// A line edit as Qt tells of it (name, value, states, editing through the
// bus checked by its validator, nothing of a password), read in runs that end.
class AccessibleLine : public QAccessibleWidget, public TextRunsInterface, public QAccessibleEditableTextInterface {
 public:
  explicit AccessibleLine(QLineEdit* line) : QAccessibleWidget(line, QAccessible::EditableText) {}

  // Each cast must name its interface: with several bases the subobjects lie at different
  // addresses, and a plain `this` turned into void* would point the caller at the wrong one.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = line()->isReadOnly();
    state.editable = !line()->isReadOnly();
    // Any echo mode but Normal counts as a password, including the one that shows nothing at all.
    state.passwordEdit = line()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
  }

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    QString said;
    if (kind == QAccessible::Value && line()->echoMode() == QLineEdit::Normal) said = line()->text();
    // displayText() gives the mask characters, not what was typed.
    if (kind == QAccessible::Value && line()->echoMode() != QLineEdit::Normal) said = line()->displayText();
    if (said.isEmpty()) said = QAccessibleWidget::text(kind);
    // The placeholder serves as the description only when the widget has none of its own.
    if (said.isEmpty() && kind == QAccessible::Description) said = line()->placeholderText();
    return said;
  }

  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind == QAccessible::Value)
      replaceWhole(text);
    else
      QAccessibleWidget::setText(kind, text);
  }

  // The text: none of a password.
  [[nodiscard]] QString text(int start, int end) const override {
    // A reversed range must stop here: from 3 to 2 the length would be -1, which mid() takes as
    // the whole rest of the text.
    if (line()->echoMode() != QLineEdit::Normal || start > end) return {};
    return line()->text().mid(start, end - start);
  }
  [[nodiscard]] int characterCount() const override { return static_cast<int>(line()->text().size()); }
  [[nodiscard]] int cursorPosition() const override { return line()->cursorPosition(); }
  void setCursorPosition(int position) override { line()->setCursorPosition(position); }
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !line()->hasSelectedText()) return;
    *start = line()->selectionStart();
    *end = line()->selectionEnd();
  }
  [[nodiscard]] int selectionCount() const override { return line()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) line()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    // The widget wants a start and a length: 2 to 5 becomes setSelection(2, 3). A line has a
    // single selection, so an index other than 0 does nothing.
    if (index == 0) line()->setSelection(start, end - start);
  }
  // Where a character is drawn, from the text's start (a scrolled line
  // shifts it; readers ask for it only to point at it).
  [[nodiscard]] QRect characterRect(int offset) const override {
    const QFontMetrics metrics = line()->fontMetrics();
    // Measured on the text as displayed, so that in a password the widths are those of the mask
    // characters.
    const QString shown = line()->displayText();
    const QRect inside = line()->contentsRect().marginsRemoved(line()->textMargins());
    const int x = metrics.horizontalAdvance(shown.left(offset));
    const QRect character(inside.left() + x, inside.top(), metrics.horizontalAdvance(shown.mid(offset, 1)),
                          metrics.height());
    // Accessibility rectangles are in screen coordinates; offsetAtPoint maps the other way.
    return {line()->mapToGlobal(character.topLeft()), character.size()};
  }
  [[nodiscard]] int offsetAtPoint(const QPoint& point) const override {
    return line()->cursorPositionAt(line()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int end) override {
    // The line scrolls to keep its cursor in view, so visiting the end and then the start shows
    // both if they fit, and the start if they do not. The cursor stays at the start.
    line()->setCursorPosition(end);
    line()->setCursorPosition(start);
  }

  // Editing through the bus: as typing would, where typing would be taken.
  void deleteText(int start, int end) override { replaceText(start, end, {}); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  // Deleting and inserting come here too, as an empty replacement and an empty range. The
  // validator judges the whole new text: putting "9" over 1 to 3 of "1234" offers it "194". Only
  // once that is taken does the cursor move, here to 2, because setText() leaves it at the end.
  void replaceText(int start, int end, const QString& text) override {
    QString changed = line()->text();
    changed.replace(start, end - start, text);
    if (replaceWhole(changed)) line()->setCursorPosition(start + static_cast<int>(text.size()));
  }

 private:
  [[nodiscard]] QLineEdit* line() const { return static_cast<QLineEdit*>(widget()); }

  // Takes a copy because validate() may rewrite its argument, and the rewritten text is what gets
  // set. An Intermediate text is refused like an Invalid one, and a refusal leaves the line as it
  // was.
  bool replaceWhole(QString text) {
    if (line()->isReadOnly()) return false;
    int position = 0;
    if (line()->validator() != nullptr && line()->validator()->validate(text, position) != QValidator::Acceptable)
      return false;
    line()->setText(text);
    return true;
  }
};

// A label as Qt tells of it (its text as its name, a picture as a graphic,
// its buddy as the control it labels), with its text to read in runs.
class AccessibleLabel : public QAccessibleWidget, public TextRunsInterface, public QAccessibleImageInterface {
 public:
  explicit AccessibleLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ImageInterface) return static_cast<QAccessibleImageInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // Worked out at each call, since a label can be given a picture or a movie after this object is
  // made.
  [[nodiscard]] QAccessible::Role role() const override {
    if (!label()->pixmap().isNull() || !label()->picture().isNull()) return QAccessible::Graphic;
    if (label()->movie() != nullptr) return QAccessible::Animation;
    return QAccessibleWidget::role();
  }

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    QString said;
    // A name set on the widget wins over the text it shows.
    if (kind == QAccessible::Name) said = label()->accessibleName().isEmpty() ? shown() : label()->accessibleName();
    return said.isEmpty() ? QAccessibleWidget::text(kind) : said;
  }

  [[nodiscard]] QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto relations = QAccessibleWidget::relations(match);
    // `match` is a set of flags: the buddy is added only when the caller asks for Labelled
    // relations.
    if ((match & QAccessible::Labelled) && label()->buddy() != nullptr)
      relations.append({QAccessible::queryAccessibleInterface(label()->buddy()), QAccessible::Labelled});
    return relations;
  }

  [[nodiscard]] QString text(int start, int end) const override {
    // Offsets count in shown(), as characterCount does, and not in the raw text with its tags and
    // marks.
    return start > end ? QString() : shown().mid(start, end - start);
  }
  [[nodiscard]] int characterCount() const override { return static_cast<int>(shown().size()); }
  // A label has no cursor of its own: a selection's start stands for it.
  [[nodiscard]] int cursorPosition() const override { return std::max(0, label()->selectionStart()); }
  void setCursorPosition(int) override {}
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !label()->hasSelectedText()) return;
    *start = label()->selectionStart();
    *end = *start + static_cast<int>(label()->selectedText().size());
  }
  [[nodiscard]] int selectionCount() const override { return label()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    // An empty selection stands for none.
    if (index == 0) label()->setSelection(0, 0);
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) label()->setSelection(start, end - start);
  }
  [[nodiscard]] QRect characterRect(int) const override { return {}; }
  // -1 says that no character was found; single characters are not located in a label, so
  // characterRect is empty too.
  [[nodiscard]] int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}

  [[nodiscard]] QString imageDescription() const override { return label()->toolTip(); }
  [[nodiscard]] QSize imageSize() const override { return label()->pixmap().size(); }
  [[nodiscard]] QPoint imagePosition() const override {
    return label()->pixmap().isNull() ? QPoint() : label()->mapToGlobal(QPoint(0, 0));
  }

 private:
  [[nodiscard]] QLabel* label() const { return static_cast<QLabel*>(widget()); }

  // The text as it reads: markup taken away, and the accelerator's mark
  // where the label has a buddy to go to.
  [[nodiscard]] QString shown() const {
    QString text = label()->text();
    const Qt::TextFormat format = label()->textFormat();
    // AutoText is treated as HTML only if it looks like it, the test Qt offers for this.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
      QTextDocument document;
      document.setHtml(text);
      text = document.toPlainText();
    }
    // Must follow the HTML step: in markup "&amp;" is an entity, and dropping its mark first would
    // leave "amp;" to be read.
    return label()->buddy() != nullptr ? WithoutAccelerator(text) : text;
  }
};

}  // namespace

// Subclasses match as well. A null result leaves the object to Qt's other factories, its own among
// them.
QAccessibleInterface* TextControlInterface(QObject* object) {
  if (auto* line = qobject_cast<QLineEdit*>(object)) {
    // The name Qt gives the line edit inside its spin boxes.
    if (line->objectName() == QLatin1String("qt_spinbox_lineedit")) return nullptr;
    return new AccessibleLine(line);
  }
  if (auto* label = qobject_cast<QLabel*>(object)) return new AccessibleLabel(label);
  return nullptr;
}

}  // namespace vellmora::ui
