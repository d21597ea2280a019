#pragma once
// The window's commands from every control. The Menu key and Shift+F10 open
// the menu of the control with the focus, as a right click on it does: a
// value box's menu holds its own Copy and Select All, then the entries for its
// row, then the commands; every other control's menu is the commands.

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

namespace vellmora::ui {

class ValueBox;

class CommandMenus : public QObject {
  Q_OBJECT

 public:
  // The menu of the window's commands, made when first asked for.
  using CommandsMenu = std::function<QMenu*()>;
  // Adds the entries that act on a value box's row to its menu.
  using RowEntries = std::function<void(QMenu& menu, ValueBox& box)>;

  // Takes over the menus of `window`'s value boxes, which exist by now.
  CommandMenus(QWidget& window, CommandsMenu commands);

  void setRowEntries(RowEntries entries) { rowEntries_ = std::move(entries); }

  // A value box's menu: Copy and Select All, the row's entries, the commands.
  [[nodiscard]] std::unique_ptr<QMenu> valueBoxMenu(ValueBox& box) const;
  // Opens the menu of `control` at `where` (on the screen); for the Menu key
  // and Shift+F10, at the control itself, on its first entry.
  void popUp(QWidget* control, QPoint where, bool byKeyboard);
  void popUpForFocus();

 private:
  QWidget& window_;
  CommandsMenu commands_;
  RowEntries rowEntries_;
};

}  // namespace vellmora::ui
