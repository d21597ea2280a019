// The window's behaviour: the ship editor's display operations on the
// controls MainLayout.cpp builds, the dialogs, the commands and the window's
// place on the screen.

#include "ui/Main.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "editor/GameFolderSetting.h"
#include "ui/Accessibility.h"
#include "ui/CommandMenus.h"
#include "ui/ModPreviewDialog.h"
#include "ui/ModStackDialog.h"
#include "ui/Readable.h"
#include "ui/ValueInput.h"
#include "ui/WindowStyle.h"

namespace vellmora::ui {

namespace {

// Tags count from 1; a tag outside the array names no control.
template <class Widget, std::size_t Count>
Widget* ByTag(const std::array<Widget*, Count>& controls, int tag) {
  return tag >= 1 && tag <= static_cast<int>(Count) ? controls[static_cast<std::size_t>(tag - 1)] : nullptr;
}

// Texts hold craft names from the catalogue and paths: a name such as
// "<b>Hawk" must show as written, not as markup that hides parts of the text.
// A dialog is a window of its own and takes the desktop's colours unless
// given the window's.
void PrepareBox(QMessageBox& box, const QWidget& window) { PrepareReadableBox(box, window); }

QMessageBox::Icon IconFor(MessageKind kind) {
  return kind == MessageKind::Information ? QMessageBox::Information
         : kind == MessageKind::Warning   ? QMessageBox::Warning
                                          : QMessageBox::Critical;
}

void ShowMessageBox(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
  QMessageBox box(IconFor(kind), title, text, QMessageBox::Ok, parent);
  PrepareBox(box, *parent);
  box.exec();
}

// The words of the close question's buttons, the same on every desktop.
void SetButtonText(QMessageBox& box, QMessageBox::StandardButton button, const char* text) {
  box.button(button)->setText(QString::fromLatin1(text));
}

constexpr char kSelectorLocked[] =
    "Locked while changes are not written: press the write button to write them, or Esc to discard them.";

QMessageBox::StandardButton RunModally(QMessageBox& box) {
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QStringList RunFileDialog(QFileDialog& dialog) {
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

struct CommandLook {
  Command command;
  const char* text;
  const char* key;  // none for the commands that put values back
  const char* tip;
};

// In menu order.
constexpr std::array<CommandLook, kCommandCount> kCommands = {{
    {Command::OpenGameFolder, "Open game folder...", "Ctrl+O",
     "Opens the game of another folder: the one that holds z_vlm__.exe and data\\Ship.dat."},
    {Command::ExportChanges, "Export changes...", "Ctrl+E",
     "Saves the values changed since the backup as a mod file to share."},
    {Command::ApplyModFile, "Apply mod file...", "Ctrl+M",
     "Shows what a mod file would change, then writes it. A mod file dropped onto the window does the same."},
    {Command::ShowMods, "Mods...", "Ctrl+L",
     "Lists the mods applied, bottom to top, what each one's fields are covered by, and your own edits; takes one "
     "off."},
    {Command::ShowCraftTable, "All craft...", "Ctrl+T",
     "Shows every craft side by side, each value marked where it differs from the original and with where it comes "
     "from; values typed into it are written together."},
    {Command::RevertCraft, "Revert this craft", "", "Puts the craft shown back to its values in the backup."},
    {Command::RestoreOriginal, "Restore the original game file...", "",
     "Copies the backup back over the game file, undoing every change."},
}};

// A menu entry's text with its key after a tab, where the menu shows keys:
// a screen reader reads the entry's text, and the key set only as its
// shortcut is not passed on as one a reader reads.
QString WithKey(const QString& text, const QKeySequence& key) {
  return key.isEmpty() ? text : text + QLatin1Char('\t') + key.toString(QKeySequence::NativeText);
}

// What a command does or why it is unavailable, and its key.
QString CommandTip(const QString& why, const QKeySequence& key) {
  if (key.isEmpty()) return why;
  return why + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QStringLiteral(")");
}

// The local files dropped or dragged, in their order; none when any is not a local file.
QStringList DroppedFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
  QStringList files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    files << QDir::toNativeSeparators(url.toLocalFile());
  }
  return files;
}

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TMainFrm::TMainFrm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      messageHandler_([this](MessageKind kind, const QString& title, const QString& text) {
        ShowMessageBox(this, kind, title, text);
      }),
      questionHandler_(RunModally),
      fileDialogHandler_(RunFileDialog),
      previewHandler_([](QDialog& dialog) { return dialog.exec(); }),
      valueInputHandler_([](ValueInput& input) { return input.exec(); }) {
  buildWindow();
  checkSpinSlots();
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &TMainFrm::escapePressed);
  buildCommands();
  commandMenus_ = new CommandMenus(*this, [this] { return contextMenu(); });
  commandMenus_->setRowEntries([this](QMenu& menu, ValueBox& box) { addRowEntries(menu, box); });
  watchValueBoxes();
  // After a write the focus goes back where the player was: the button
  // disables itself, and Qt would move the focus on to the tab row. Queued,
  // so it comes after the write and any message it shows.
  connect(BtnUpdate, &QAbstractButton::clicked, this,
          [this] { QTimer::singleShot(0, this, &TMainFrm::focusAfterWrite); });
  setAcceptDrops(true);
}

void TMainFrm::focusAfterWrite() {
  QWidget* back = lastValueBox_ != nullptr && lastValueBox_->isEnabled() ? lastValueBox_.data() : CboSelect;
  if (back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
}

void TMainFrm::watchValueBoxes() {
  for (const ValueRow& row : ValueRows()) (this->*row.box)->installEventFilter(this);
}

// A value box asks for its row's input by F2 or a double click; its menu
// (CommandMenus) offers it too.
bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
  const auto row = std::ranges::find_if(ValueRows(), [&](const ValueRow& r) { return this->*r.box == watched; });
  if (row == ValueRows().end()) return QWidget::eventFilter(watched, event);
  const int tag = FieldInfoOf(row->field).tag;
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_F2 || key->modifiers() != Qt::NoModifier) break;
      emit valueAsked(tag);
      return true;
    }
    case QEvent::FocusIn: lastValueBox_ = static_cast<QWidget*>(watched); break;
    case QEvent::ShortcutOverride:
      // The window's commands come before the line edit's own keys (Ctrl+E,
      // its end of line on Linux): a value box has no text to edit.
      if (!isCommandKey(*static_cast<QKeyEvent*>(event))) break;
      event->ignore();
      return true;
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      emit valueAsked(tag);
      return true;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

// The row's own entry of a value box's menu, between the box's Copy and
// Select All and the commands.
void TMainFrm::addRowEntries(QMenu& menu, ValueBox& box) {
  const auto row = std::ranges::find_if(ValueRows(), [&](const ValueRow& r) { return this->*r.box == &box; });
  if (row == ValueRows().end()) return;
  QAction* setValue = menu.addAction(WithKey(QStringLiteral("Set value..."), QKeySequence(Qt::Key_F2)));
  setValue->setObjectName(QStringLiteral("SetValue"));
  setValue->setShortcut(QKeySequence(Qt::Key_F2));
  // Offered where the row's arrows could be clicked.
  setValue->setEnabled((this->*row->spin)->isEnabled());
  const int tag = FieldInfoOf(row->field).tag;
  connect(setValue, &QAction::triggered, this, [this, tag] { emit valueAsked(tag); });
}

// The commands hang on the window itself, so their shortcuts work wherever
// the focus is, and show in the context menu beside their texts.
void TMainFrm::buildCommands() {
  for (const CommandLook& look : kCommands) {
    const QKeySequence key(QString::fromLatin1(look.key), QKeySequence::PortableText);
    auto* action = new QAction(WithKey(QString::fromLatin1(look.text), key), this);
    action->setObjectName(QString::fromLatin1(look.text).remove(QStringLiteral("...")).remove(QLatin1Char(' ')));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setData(QString::fromLatin1(look.tip));
    action->setToolTip(CommandTip(QString::fromLatin1(look.tip), action->shortcut()));
    action->setEnabled(false);
    addAction(action);
    commands_.at(static_cast<std::size_t>(look.command)) = action;
  }
}

// Made when first opened: the shortcuts work without it.
QMenu* TMainFrm::contextMenu() {
  if (contextMenu_ == nullptr) {
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("ContextMenu"));
    contextMenu_->setAccessibleName(QStringLiteral("Commands"));
    contextMenu_->setToolTipsVisible(true);
    contextMenu_->setPalette(palette());
    // Its disabled entries reached by the arrow keys, to be read with why.
    contextMenu_->setStyle(windowStyle_);
    for (const CommandLook& look : kCommands) contextMenu_->addAction(commandAction(look.command));
  }
  return contextMenu_;
}

QAction* TMainFrm::commandAction(Command command) const { return commands_.at(static_cast<std::size_t>(command)); }

bool TMainFrm::isCommandKey(const QKeyEvent& key) const {
  const QKeySequence pressed(key.keyCombination());
  return std::ranges::any_of(commands_, [&](const QAction* command) {
    return command != nullptr && command->isEnabled() && command->shortcut() == pressed;
  });
}

void TMainFrm::setCommandAvailable(Command command, bool available, const std::string& reason) {
  QAction* action = commandAction(command);
  action->setEnabled(available);
  // The tip says what the command does, or why it cannot be chosen now, and its key.
  const QString why = available ? action->data().toString() : QString::fromUtf8(reason);
  action->setToolTip(CommandTip(why, action->shortcut()));
}

void TMainFrm::contextMenuEvent(QContextMenuEvent* event) {
  contextMenu()->popup(event->globalPos());
  event->accept();
}

void TMainFrm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainFrm::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  emit filesDropped(files);
}

std::optional<std::filesystem::path> TMainFrm::runFileDialog(QFileDialog& dialog) {
  dialog.setPalette(palette());
  const QStringList chosen = fileDialogHandler_(dialog);
  if (chosen.isEmpty()) return std::nullopt;
  // Qt's dialogs name files with '/' on every platform; messages use the platform's own.
  return QStringToPath(QDir::toNativeSeparators(chosen.front()));
}

std::optional<std::filesystem::path> TMainFrm::chooseGameFolder(const std::string& title,
                                                                const std::filesystem::path& start) {
  QFileDialog dialog(this, Text(title), start.empty() ? QString() : PathToQString(start));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  return runFileDialog(dialog);
}

// Export never replaces a file, so the dialog does not offer to.
std::optional<std::filesystem::path> TMainFrm::chooseExportFile(const std::string& title,
                                                                const std::filesystem::path& folder,
                                                                const std::string& suggested) {
  QFileDialog dialog(this, Text(title), PathToQString(folder), QStringLiteral("Mod files (*.json)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("json"));
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.selectFile(Text(suggested));
  return runFileDialog(dialog);
}

std::optional<std::filesystem::path> TMainFrm::chooseModFile(const std::string& title,
                                                             const std::filesystem::path& folder) {
  QFileDialog dialog(this, Text(title), PathToQString(folder), QStringLiteral("Mod files (*.json);;All files (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return runFileDialog(dialog);
}

PreviewAnswer TMainFrm::previewMod(const ModPreview& preview) {
  ModPreviewDialog dialog(preview, this);
  switch (previewHandler_(dialog)) {
    case ModPreviewDialog::kApply: return PreviewAnswer::Apply;
    case ModPreviewDialog::kApplyAnyway: return PreviewAnswer::ApplyAnyway;
    default: return PreviewAnswer::Cancel;
  }
}

void TMainFrm::setPreviewHandler(PreviewHandler handler) { previewHandler_ = std::move(handler); }

ModStackAnswer TMainFrm::showModStack(const ModStackList& list) {
  ModStackDialog dialog(list, this);
  const int chosen = modStackHandler_ ? modStackHandler_(dialog) : dialog.exec();
  if (chosen == ModStackDialog::kApplyModFile) return {ModStackAnswer::Kind::ApplyModFile, 0};
  if (chosen == ModStackDialog::kOpenModsFolder) return {ModStackAnswer::Kind::OpenModsFolder, 0};
  if (chosen == ModStackDialog::kReapply) return {ModStackAnswer::Kind::Reapply, 0};
  if (!dialog.chosenLayer()) return {};
  switch (chosen) {
    case ModStackDialog::kTakeOff: return {ModStackAnswer::Kind::TakeOff, *dialog.chosenLayer()};
    case ModStackDialog::kMoveUp: return {ModStackAnswer::Kind::MoveUp, *dialog.chosenLayer()};
    case ModStackDialog::kMoveDown: return {ModStackAnswer::Kind::MoveDown, *dialog.chosenLayer()};
    case ModStackDialog::kToggleEnabled: return {ModStackAnswer::Kind::ToggleEnabled, *dialog.chosenLayer()};
    default: return {};
  }
}

void TMainFrm::setModStackHandler(PreviewHandler handler) { modStackHandler_ = std::move(handler); }

CraftTableAnswer TMainFrm::showCraftTable(const CraftTableList& list, const std::vector<CraftTableEdit>& held) {
  if (!craftTable_) craftTable_ = std::make_unique<CraftTableDialog>(digitGroupSeparator(), this);
  craftTable_->load(list, held);
  if (craftTableHandler_) {
    craftTable_->setResult(QDialog::Rejected);
    craftTableHandler_(*craftTable_);
  } else {
    craftTable_->exec();
  }
  return craftTable_->answer();
}

void TMainFrm::setCraftTableHandler(PreviewHandler handler) { craftTableHandler_ = std::move(handler); }

void TMainFrm::showSelectorItem(int position) {
  // Not activated(): that is the user's pick, which the editor has made already.
  CboSelect->setCurrentIndex(position);
}

std::optional<std::string> TMainFrm::askValue(const ValueEntry& entry) {
  const ValueRow* row = ValueRowOf(entry.tag);
  if (row == nullptr) return std::nullopt;
  const QString title = Text(std::string(RowTitle(*row)));
  const QString prompt = QStringLiteral("%1: a whole number from %2 to %3, as the box shows it.\n%4")
                             .arg(title)
                             .arg(entry.range.min)
                             .arg(entry.range.max)
                             .arg(FactorDescription(row->field));
  const QString separator = QString::fromStdString(digitGroupSeparator());
  ValueInput input(
      title, prompt, FormatPosition(entry.current, separator),
      [entry, separator](const QString& text) {
        return CheckTypedValue(text.toStdString(), entry, separator.toStdString());
      },
      this);
  const bool accepted = valueInputHandler_(input) == QDialog::Accepted;
  (this->*row->box)->setFocus(Qt::OtherFocusReason);
  if (!accepted) return std::nullopt;
  return input.typed().toStdString();
}

std::string TMainFrm::digitGroupSeparator() const { return QLocale::system().groupSeparator().toStdString(); }

std::string TMainFrm::localTime(std::chrono::system_clock::time_point when, TimeShown shown) const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
  const QLocale system = QLocale::system();
  return (shown == TimeShown::TimeOnly ? system.toString(local.time(), QLocale::ShortFormat)
                                       : system.toString(local, QLocale::ShortFormat))
      .toStdString();
}

void TMainFrm::setValueInputHandler(ValueInputHandler handler) { valueInputHandler_ = std::move(handler); }

bool TMainFrm::confirm(const std::string& title, const std::string& text, const std::string& yes) {
  QMessageBox box(QMessageBox::Question, Text(title), Text(text), QMessageBox::Yes | QMessageBox::Cancel, this);
  PrepareBox(box, *this);
  box.button(QMessageBox::Yes)->setText(Text(yes));
  // Putting values back is not undone by a slip of the Enter key.
  box.setDefaultButton(QMessageBox::Cancel);
  return questionHandler_(box) == QMessageBox::Yes;
}

bool TMainFrm::askNowOrLater(const std::string& title, const std::string& text, const std::string& now) {
  QMessageBox box(QMessageBox::Question, Text(title), Text(text), QMessageBox::Yes | QMessageBox::No, this);
  PrepareBox(box, *this);
  box.button(QMessageBox::Yes)->setText(Text(now));
  box.button(QMessageBox::No)->setText(QStringLiteral("Not now"));
  // Nothing is written by a slip of the Enter key, nor by Esc.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return questionHandler_(box) == QMessageBox::Yes;
}

// Opened when first needed: a start in the game's own folder never reads them.
QSettings& TMainFrm::settings() {
  if (!settings_)
    settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vellmora"),
                                            QStringLiteral("vellmora-editor"));
  return *settings_;
}

std::optional<std::filesystem::path> TMainFrm::rememberedGameFolder() {
  const QString folder = settings().value(QString::fromLatin1(kGameFolderKey)).toString();
  if (folder.isEmpty()) return std::nullopt;
  if (portableFolder_) return GameFolderFromSetting(QStringToPath(folder), *portableFolder_);
  return QStringToPath(folder);
}

void TMainFrm::rememberGameFolder(const std::filesystem::path& folder) {
  const std::filesystem::path kept = portableFolder_ ? GameFolderSetting(folder, *portableFolder_) : folder;
  settings().setValue(QString::fromLatin1(kGameFolderKey), QDir::toNativeSeparators(PathToQString(kept)));
  settings().sync();
}

void TMainFrm::setSettings(std::unique_ptr<QSettings> settings, std::optional<std::filesystem::path> portableFolder) {
  settings_ = std::move(settings);
  portableFolder_ = std::move(portableFolder);
}

void TMainFrm::setFileDialogHandler(FileDialogHandler handler) { fileDialogHandler_ = std::move(handler); }

ModsFolderPlaces TMainFrm::modsFolderPlaces() {
  return {QStringToPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)), portableFolder_};
}

void TMainFrm::showFolder(const std::filesystem::path& folder) { folderOpener_(PathToQString(folder)); }

void TMainFrm::setFolderOpener(FolderOpener opener) { folderOpener_ = std::move(opener); }

// The platforms add the application's name at the end of a title that does
// not end with it, so the folder goes before it.
void TMainFrm::showGameFolder(const std::string& name, const std::string& fullPath) {
  folderName_ = QString::fromUtf8(name);
  folderPath_ = QString::fromUtf8(fullPath);
  showFolderAndWritability();
}

void TMainFrm::showBrowseOnly(const std::optional<std::string>& why) {
  browseOnlyBecause_ = why ? std::optional<QString>(QString::fromUtf8(*why)) : std::nullopt;
  showFolderAndWritability();
}

// "[*]folder (read-only) - Vellmora Editor", each part only when it applies,
// with the dash the platform puts in dialog titles.
void TMainFrm::showFolderAndWritability() {
  QString before = folderName_;
  if (browseOnlyBecause_)
    before += (before.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("(read-only)");
  if (!before.isEmpty()) before += TitleSeparator();
  setWindowTitle(QStringLiteral("[*]") + before + QString::fromLatin1(kWindowTitle));
  QString where = QStringLiteral("Game folder: ") + folderPath_;
  if (browseOnlyBecause_) where += QStringLiteral("\nRead-only, values can only be browsed: ") + *browseOnlyBecause_;
  Panel30->setToolTip(where);
  Panel30->setAccessibleDescription(where);
  for (const ValueRow& row : ValueRows())
    SayValueUnchangeable(*(this->*row.box), browseOnlyBecause_.value_or(QString()));
}

void TMainFrm::clearSelector() { CboSelect->clear(); }

QString PathToQString(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

BevelPanel* TMainFrm::panelFor(Panel panel) const {
  switch (panel) {
    case Panel::Status: return PnlStatus;
    case Panel::Found: return PnlFound;
    case Panel::Offset: return PnlOffset;
    case Panel::Prefix: return PnlPrefix;
    case Panel::TotalMissile: return PnlTotalMissile;
  }
  return nullptr;
}

std::vector<QWidget*> TMainFrm::widgetsFor(Control control) const {
  switch (control) {
    case Control::MultiplierGroup: return {PnlMultiplierGroup};
    case Control::GameValues: return {PnlGameValues};
    case Control::Additional: return {GBAdditional};
    case Control::UDShield: return {UDShield};
    case Control::BtnUpdate: return {BtnUpdate};
    case Control::CboSelect: return {CboSelect};
    case Control::SpinArrows: return {spins_.begin(), spins_.end()};
    case Control::EquipmentBoxes: return {boxes_.begin(), boxes_.end()};
    case Control::PnlStatus: return {PnlStatus};
  }
  return {};
}

void TMainFrm::setPanelText(Panel panel, const std::string& text, Paint paint) {
  BevelPanel* target = panelFor(panel);
  if (target == nullptr) return;
  target->setCaption(QString::fromUtf8(text));
  if (paint == Paint::AtOnce) target->repaint();
  if (panel == Panel::Status) announcer_.announce(resultToSpeak(target->caption()));
}

// A search's result names the craft picked, as a reader drops the
// selector's own change of name; the status panel keeps the short result.
QString TMainFrm::resultToSpeak(const QString& status) const {
  if (!IsResultText(status)) return {};
  const QString craft = CboSelect->currentText();
  if (status != QLatin1String("Search Done") || craft.isEmpty()) return status;
  const bool notFound = PnlFound->caption() == QLatin1String("Not Found");
  return craft + QStringLiteral(": ") + (notFound ? QStringLiteral("Not Found, ") : QString()) + status;
}

void TMainFrm::setSpinPosition(int tag, int position) {
  if (UpDown* spin = ByTag(spins_, tag)) spin->setPosition(position);
}

void TMainFrm::setEquipmentTicked(int tag, bool ticked) {
  // A change of state raises toggled(), which the event table hands on.
  if (CheckBox* box = ByTag(boxes_, tag)) box->setChecked(ticked);
}

void TMainFrm::setEnabled(Control control, bool enabled) {
  for (QWidget* target : widgetsFor(control)) target->setEnabled(enabled);
}

void TMainFrm::setToolTip(Control control, const std::string& text) {
  for (QWidget* target : widgetsFor(control))
    target->setToolTip(text.empty() ? target->property(kOwnToolTip).toString() : QString::fromUtf8(text));
}

void TMainFrm::startLockWaitTimer(std::chrono::milliseconds interval) { TmrLockWait->start(interval); }

void TMainFrm::stopLockWaitTimer() { TmrLockWait->stop(); }

void TMainFrm::appendSelectorItem(const std::string& text) {
  CboSelect->addItem(QString::fromUtf8(text));
  // A combo box selects its first item by itself; the list starts with none.
  CboSelect->setCurrentIndex(-1);
}

void TMainFrm::showUnwrittenEdits(bool unwritten) {
  setWindowModified(unwritten);
  CboSelect->setToolTip(unwritten ? QString::fromLatin1(kSelectorLocked) : QString());
}

void TMainFrm::showMessage(MessageKind kind, const std::string& title, const std::string& text) {
  messageHandler_(kind, QString::fromUtf8(title), QString::fromUtf8(text));
}

void TMainFrm::setMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }

UnwrittenAnswer TMainFrm::askAboutUnwrittenEdits(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(title), QString::fromUtf8(text),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  PrepareBox(box, *this);
  // The window's own word for saving, and the words the question uses.
  SetButtonText(box, QMessageBox::Save, "Write");
  SetButtonText(box, QMessageBox::Discard, "Discard");
  SetButtonText(box, QMessageBox::Cancel, "Stay");
  box.setDefaultButton(QMessageBox::Save);
  switch (questionHandler_(box)) {
    case QMessageBox::Save: return UnwrittenAnswer::Write;
    case QMessageBox::Discard: return UnwrittenAnswer::Discard;
    default: return UnwrittenAnswer::Stay;
  }
}

bool TMainFrm::askRetry(MessageKind kind, const std::string& title, const std::string& text) {
  QMessageBox box(IconFor(kind), QString::fromUtf8(title), QString::fromUtf8(text),
                  QMessageBox::Retry | QMessageBox::Cancel, this);
  PrepareBox(box, *this);
  box.setDefaultButton(QMessageBox::Retry);
  return questionHandler_(box) == QMessageBox::Retry;
}

void TMainFrm::setQuestionHandler(QuestionHandler handler) { questionHandler_ = std::move(handler); }

void TMainFrm::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  emit closeQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  emit closing();
  event->accept();
}

QPoint FramePosition(QSize frame, const QRect& available) {
  const auto start = [](int free, int origin) { return origin + std::max(0, free / 2); };
  return {start(available.width() - frame.width(), available.left()),
          start(available.height() - frame.height(), available.top())};
}

QMargins TMainFrm::frameMargins() const {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  if (frame != client || windowFlags().testFlag(Qt::FramelessWindowHint))
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
  // An X11 window manager tells the frame only once it has framed the
  // window; until then, a title bar and borders as the style draws them.
  const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  return {border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border};
}

void TMainFrm::placeOnScreen() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QMargins margins = frameMargins();
  placedWith_ = margins;
  const QPoint frame = FramePosition(size().grownBy(margins), screen->availableGeometry());
  // The client area's place: the frame goes around it.
  setGeometry(QRect(frame + QPoint(margins.left(), margins.top()), size()));
}

void TMainFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!placedWith_) placeOnScreen();
}

void TMainFrm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  placeAgainOnceFramed();
}

void TMainFrm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) placeAgainOnceFramed();
}

void TMainFrm::placeAgainOnceFramed() {
  // Once, when the window manager has framed the window and the real frame
  // differs from the one assumed: centre the whole frame again.
  if (!placedWith_ || placedWithFrame_ || frameMargins() == *placedWith_) return;
  placedWithFrame_ = true;
  placeOnScreen();
}

}  // namespace vellmora::ui
