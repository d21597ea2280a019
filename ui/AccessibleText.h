#pragma once
// Screen readers' view of the program's line edits and labels (its own and
// Qt's, in message boxes, dialogs and file dialogs): what Qt tells of them,
// with a text interface whose every boundary query ends and whose attributes
// cover the whole text.

#include <QAccessibleInterface>
#include <QObject>

namespace vellmora::ui {

// The interface for a line edit or a label; none for anything else, nor for
// the line inside a spin box, which its box speaks for.
[[nodiscard]] QAccessibleInterface* TextControlInterface(QObject* object);

}  // namespace vellmora::ui
