/*
 * Turns off a table's own use of Tab and joins key hints into one sentence, with semicolons
 * between them.
 */
#include "ui/TableKeys.h"

namespace vellmora::ui {

void LeaveTableByTab(QAbstractItemView& table) { table.setTabKeyNavigation(false); }

QString TableDialogKeys(const QStringList& commands) {
  QStringList keys{QStringLiteral("Arrow keys move through the rows"), QStringLiteral("Tab goes to the buttons")};
  keys << commands;
  return keys.join(QStringLiteral("; ")) + QLatin1Char('.');
}

}  // namespace vellmora::ui
