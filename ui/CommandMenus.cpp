#include "ui/CommandMenus.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>

#include "ui/ValueBox.h"

namespace vellmora::ui {

namespace {

// Where a menu opened from the keyboard goes: below the control's top left
// corner, as the platforms place it.
QPoint KeyboardMenuPlace(const QWidget& control) { return control.mapToGlobal(QPoint(0, control.height() / 2)); }

}  // namespace

CommandMenus::CommandMenus(QWidget& window, CommandsMenu commands)
    : QObject(&window), window_(window), commands_(std::move(commands)) {
  // Window shortcuts: they work wherever the focus is in the window, and
  // come before the focused control sees the key.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
    auto* shortcut = new QShortcut(key, &window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &CommandMenus::popUpForFocus);
  }
  for (ValueBox* box : window.findChildren<ValueBox*>()) {
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](QPoint at) { popUp(box, box->mapToGlobal(at), false); });
  }
}

std::unique_ptr<QMenu> CommandMenus::valueBoxMenu(ValueBox& box) const {
  std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
  menu->setObjectName(QStringLiteral("ValueBoxMenu"));
  menu->setAccessibleName(box.accessibleName());
  menu->setToolTipsVisible(true);
  menu->setPalette(window_.palette());
  if (rowEntries_) {
    menu->addSeparator();
    rowEntries_(*menu, box);
  }
  menu->addSeparator();
  if (QMenu* commands = commands_()) {
    menu->setStyle(commands->style());
    // Entries of their own: an action in two menus is one entry to a screen
    // reader, which loses it when the other menu goes.
    for (QAction* command : commands->actions()) {
      QAction* entry = menu->addAction(command->text());
      entry->setShortcut(command->shortcut());
      entry->setToolTip(command->toolTip());
      entry->setEnabled(command->isEnabled());
      connect(entry, &QAction::triggered, command, &QAction::trigger);
    }
  }
  return menu;
}

void CommandMenus::popUp(QWidget* control, QPoint where, bool byKeyboard) {
  QMenu* menu = nullptr;
  if (auto* box = qobject_cast<ValueBox*>(control)) {
    menu = valueBoxMenu(*box).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    menu = commands_();
  }
  if (menu == nullptr) return;
  menu->popup(where);
  // Opened from the keyboard, the menu starts on its first entry, as the
  // platforms' menus do: a screen reader then says the menu has opened.
  if (byKeyboard && !menu->actions().isEmpty()) menu->setActiveAction(menu->actions().constFirst());
}

void CommandMenus::popUpForFocus() {
  // One menu at a time: a platform that also turns the key into a context
  // menu event of its own (Windows) finds this one open.
  if (QApplication::activePopupWidget() != nullptr) return;
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus->window() != &window_) focus = &window_;
  popUp(focus, KeyboardMenuPlace(*focus), true);
}

}  // namespace vellmora::ui
