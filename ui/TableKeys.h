#pragma once
// The keys of a table in a dialog: the arrow keys move between its cells and
// Tab leaves it for the next control, so the dialog's buttons stay in reach;
// the dialog's description, read when it opens, says so.

#include <QAbstractItemView>
#include <QString>
#include <QStringList>

namespace vellmora::ui {

// Tab leaves `table` instead of moving from cell to cell (Qt's tables keep
// it, round and round); the arrow keys move between the cells.
void LeaveTableByTab(QAbstractItemView& table);

// The description of a dialog around a table: how to move through the rows
// and out of them, then `commands` ("Alt+A applies", "Esc cancels").
[[nodiscard]] QString TableDialogKeys(const QStringList& commands);

}  // namespace vellmora::ui
