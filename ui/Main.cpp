#include "ui/Main.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDir>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFont>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolTip>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "ui/Artwork.h"
#include "ui/CommandMenus.h"
#include "ui/ModPreviewDialog.h"
#include "ui/Readable.h"
#include "ui/WindowStyle.h"
#include "vellmora/Version.h"

namespace vellmora::ui {

namespace {

constexpr PanelLook kRaisedFramed{Bevel::Raised, Bevel::None, true, Qt::AlignCenter};
constexpr PanelLook kLoweredFramed{Bevel::Lowered, Bevel::None, true, Qt::AlignCenter};
constexpr PanelLook kRaisedInnerFramed{Bevel::None, Bevel::Raised, true, Qt::AlignCenter};
constexpr PanelLook kRaisedPlain{Bevel::Raised, Bevel::None, false, Qt::AlignCenter};
constexpr PanelLook kLoweredPlain{Bevel::Lowered, Bevel::None, false, Qt::AlignCenter};
constexpr PanelLook kLoweredPlainLeft{Bevel::Lowered, Bevel::None, false, Qt::AlignLeft};

constexpr int kFormFontPixels = 11;
constexpr int kSelectorVisibleItems = 15;
constexpr int kSelectorItemHeight = 13;

constexpr char kFormFontFamily[] = "MS Sans Serif";
constexpr char kAuthor[] = "The Vellmora Editor developers";
constexpr char kQuip[] = "Fly fast, shoot straight, and always keep a backup.";

constexpr QColor kNavy(0, 0, 128);
// A pure red on the classic face reads at about 2.5:1; this red reaches the
// 4.5:1 that small text needs and still reads as the warning colour.
constexpr QColor kWarningRed(176, 0, 0);

// "MS Sans Serif" exists on Windows only; elsewhere the nearest faces in
// metrics and look. A caption they would cut off takes a narrow face.
void RegisterFontSubstitutes() {
  QFont::insertSubstitutions(QString::fromLatin1(kFormFontFamily),
                             {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                              QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("Arimo"), QStringLiteral("Helvetica"),
                              QStringLiteral("DejaVu Sans Condensed")});
}

QFont FormFont(int pixelSize, bool bold = false) {
  QFont font(QString::fromLatin1(kFormFontFamily));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

template <class Widget>
Widget* Place(Widget* widget, const char* name, QRect geometry) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

BevelPanel* MakePanel(QWidget* parent, const char* name, QRect geometry, const QString& caption,
                      const PanelLook& look) {
  auto* panel = Place(new BevelPanel(parent, look), name, geometry);
  panel->setCaption(caption);
  return panel;
}

BevelPanel* MakePanel(QWidget* parent, const char* name, QRect geometry, const char* caption,
                      const PanelLook& look) {
  return MakePanel(parent, name, geometry, QString::fromLatin1(caption), look);
}

// The factor a scaled field's value box shows its stored value divided by.
QString FactorCaption(Field field) {
  const std::string_view factor = scaleInfo(fieldInfo(field).scale).factor;
  return QString::fromLatin1(factor.data(), static_cast<qsizetype>(factor.size()));
}

// Labels are drawn beneath the other controls of their parent, their text
// from the top left unless told otherwise.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, const QString& text, const QFont& font) {
  auto* label = Place(new QLabel(text, parent), name, geometry);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->lower();
  return label;
}

// A fixed box of wrapped text, in a face or size that shows all of it.
QLabel* MakeWrappedLabel(QWidget* parent, const char* name, QRect geometry, const char* text, const QFont& font,
                         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
  const QString wrapped = QString::fromLatin1(text);
  QLabel* label = MakeLabel(parent, name, geometry, wrapped, FontToFitWrapped(font, wrapped, geometry.size()));
  label->setWordWrap(true);
  label->setAlignment(alignment);
  return label;
}

CheckBox* MakeCheckBox(QWidget* parent, const char* name, QRect geometry, const char* caption, int tag) {
  auto* box = Place(new CheckBox(QString::fromLatin1(caption), parent), name, geometry);
  box->fitCaption(box->font());
  SetTag(*box, tag);
  return box;
}

// The About page's headings: bold 16 px.
BevelPanel* MakeHeading(QWidget* parent, const char* name, QRect geometry, const char* caption,
                        const PanelLook& look) {
  BevelPanel* panel = MakePanel(parent, name, geometry, caption, look);
  panel->setFont(FormFont(16, true));
  return panel;
}

BevelPanel* MakeInTheWorksPanel(QWidget* page, const char* name) {
  BevelPanel* panel = MakePanel(page, name, {0, 0, 360, 510}, "IN THE WORKS", kRaisedPlain);
  QFont works = FormFont(20, true);
  works.setUnderline(true);
  panel->setFont(works);
  return panel;
}

void SetTextColour(QLabel& label, const QColor& colour) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, colour);
  label.setPalette(palette);
}

QLineEdit* MakeValueBox(QWidget* parent, const char* name, QRect geometry) {
  return Place(new ValueBox(parent), name, geometry);
}

// Rows of the drop-down list have the classic list's fixed height.
class FixedHeightItems : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kSelectorItemHeight};
  }
};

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

// What a value box's factor panel means, for a screen reader.
QString FactorDescription(const BevelPanel& factor) {
  bool numeric = false;
  (void)factor.caption().toDouble(&numeric);
  if (!numeric) return QStringLiteral("No factor: the game file holds this value as shown.");
  return QStringLiteral("Factor %1: the game file holds this value times %1.").arg(factor.caption());
}

// Panels that hold others, named for what they hold.
void NameForScreenReaders(std::initializer_list<std::pair<BevelPanel*, const char*>> named) {
  for (const auto& [panel, name] : named) panel->setAccessibleName(QString::fromLatin1(name));
}

QMessageBox::StandardButton RunModally(QMessageBox& box) {
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QStringList RunFileDialog(QFileDialog& dialog) {
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

constexpr char kGameFolderKey[] = "gameFolder";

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
    {Command::RevertCraft, "Revert this craft", "",
     "Puts the craft shown back to its values in the backup."},
    {Command::RestoreOriginal, "Restore the original game file...", "",
     "Copies the backup back over the game file, undoing every change."},
}};

// What a command does or why it is unavailable, and its key.
QString CommandTip(const QString& why, const QKeySequence& key) {
  if (key.isEmpty()) return why;
  return why + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QStringLiteral(")");
}

// The file names of a local file dropped or dragged: one only.
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : QString();
}

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TMainFrm::TMainFrm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      messageHandler_([this](MessageKind kind, const QString& title, const QString& text) {
        ShowMessageBox(this, kind, title, text);
      }),
      questionHandler_(RunModally),
      fileDialogHandler_(RunFileDialog),
      previewHandler_([](QDialog& dialog) { return dialog.exec(); }) {
  RegisterFontSubstitutes();
  InstallAccessibleControls();
  setPalette(ClassicPalette());
  setObjectName(QStringLiteral("MainFrm"));
  // The mark of unwritten edits goes before the name, which stays last, as
  // the platforms expect the application's name.
  setWindowTitle(QStringLiteral("[*]") + QString::fromLatin1(kWindowTitle));
  // Tooltips are windows of their own, shared by the whole program.
  QToolTip::setPalette(palette());
  qApp->installEventFilter(new TipWrapper(this));
  setWindowIcon(QPixmap::fromImage(MainIcon()));
  setFont(FormFont(kFormFontPixels));
  setFixedSize(kClientWidth, kClientHeight);
  // For the selector and the group boxes; the rest take the platform's style.
  windowStyle_ = new WindowStyle;
  windowStyle_->setParent(this);
  TmrLockWait = new QTimer(this);
  TmrLockWait->setObjectName(QStringLiteral("TmrLockWait"));

  PageControl1 = Place(new QTabWidget(this), "PageControl1", {0, 0, 370, 540});
  PageControl1->setFocusPolicy(Qt::TabFocus);
  PageControl1->tabBar()->installEventFilter(new WheelBlocker(PageControl1));
  TabSheet2 = addPage("TabSheet2", "Pilot Editor");
  buildShipPage();
  TbMissionEd = addPage("TbMissionEd", "Mission Editor");
  TabSheet1 = addPage("TabSheet1", "About");
  PageControl1->setCurrentWidget(TbShipEd);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TMainFrm::fillShownPage);
  chainTabOrder();
  describeForScreenReaders();
  PageControl1->setFocus(Qt::OtherFocusReason);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &TMainFrm::escapePressed);
  buildCommands();
  commandMenus_ = new CommandMenus(*this, [this] { return contextMenu(); });
  setAcceptDrops(true);
}

// The commands hang on the window itself, so their shortcuts work wherever
// the focus is, and show in the context menu beside their texts.
void TMainFrm::buildCommands() {
  for (const CommandLook& look : kCommands) {
    auto* action = new QAction(QString::fromLatin1(look.text), this);
    action->setObjectName(QString::fromLatin1(look.text).remove(QStringLiteral("...")).remove(QLatin1Char(' ')));
    action->setShortcut(QKeySequence(QString::fromLatin1(look.key), QKeySequence::PortableText));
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
    for (const CommandLook& look : kCommands) contextMenu_->addAction(commandAction(look.command));
  }
  return contextMenu_;
}

QAction* TMainFrm::commandAction(Command command) const { return commands_.at(static_cast<std::size_t>(command)); }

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
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainFrm::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  emit fileDropped(file);
}

std::optional<std::filesystem::path> TMainFrm::runFileDialog(QFileDialog& dialog) {
  dialog.setPalette(palette());
  const QStringList chosen = fileDialogHandler_(dialog);
  if (chosen.isEmpty()) return std::nullopt;
  // Qt's dialogs name files with '/' on every platform; messages use the platform's own.
  return QStringToPath(QDir::toNativeSeparators(chosen.front()));
}

std::optional<std::filesystem::path> TMainFrm::chooseGameFolder(const std::string& title) {
  QFileDialog dialog(this, Text(title));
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

bool TMainFrm::confirm(const std::string& title, const std::string& text, const std::string& yes) {
  QMessageBox box(QMessageBox::Question, Text(title), Text(text), QMessageBox::Yes | QMessageBox::Cancel, this);
  PrepareBox(box, *this);
  box.button(QMessageBox::Yes)->setText(Text(yes));
  // Putting values back is not undone by a slip of the Enter key.
  box.setDefaultButton(QMessageBox::Cancel);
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
  return QStringToPath(folder);
}

void TMainFrm::rememberGameFolder(const std::filesystem::path& folder) {
  settings().setValue(QString::fromLatin1(kGameFolderKey), QDir::toNativeSeparators(PathToQString(folder)));
  settings().sync();
}

void TMainFrm::setSettings(std::unique_ptr<QSettings> settings) { settings_ = std::move(settings); }

void TMainFrm::setFileDialogHandler(FileDialogHandler handler) { fileDialogHandler_ = std::move(handler); }

// The platforms add the application's name at the end of a title that does
// not end with it, so the folder goes before it.
void TMainFrm::showGameFolder(const std::string& name, const std::string& fullPath) {
  const QString folder = name.empty() ? QString() : QString::fromUtf8(name) + TitleSeparator();
  setWindowTitle(QStringLiteral("[*]") + folder + QString::fromLatin1(kWindowTitle));
  const QString where = QStringLiteral("Game folder: ") + QString::fromUtf8(fullPath);
  Panel30->setToolTip(where);
  Panel30->setAccessibleDescription(where);
}

void TMainFrm::clearSelector() { CboSelect->clear(); }

QString PathToQString(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

std::filesystem::path QStringToPath(const QString& text) { return {text.toStdU16String()}; }

// The window opens on the Ship Editor page; the others, with their own
// fonts, are built when first opened, so a start does not pay for them.
void TMainFrm::fillShownPage() {
  QWidget* shown = PageControl1->currentWidget();
  BevelPanel* content = nullptr;
  if (shown == TabSheet2 && Panel3 == nullptr) content = Panel3 = MakeInTheWorksPanel(TabSheet2, "Panel3");
  if (shown == TbMissionEd && Panel2 == nullptr) content = Panel2 = MakeInTheWorksPanel(TbMissionEd, "Panel2");
  if (shown == TabSheet1 && Panel25 == nullptr) content = buildAboutPage();
  // Made on a page already shown, so not shown with it.
  if (content != nullptr) content->show();
}

void TMainFrm::buildShipPage() {
  TbShipEd = addPage("TbShipEd", "Ship Editor");

  GroupBox1 = Place(new QGroupBox(TbShipEd), "GroupBox1", {0, 0, 360, 449});
  GroupBox1->setStyle(windowStyle_);
  buildSelectorRow();
  Panel11 = MakePanel(GroupBox1, "Panel11", {5, 45, 135, 20}, "Attributes", kRaisedInnerFramed);
  Panel12 = MakePanel(GroupBox1, "Panel12", {140, 45, 105, 20}, "Multiplier", kRaisedFramed);
  Panel13 = MakePanel(GroupBox1, "Panel13", {245, 45, 110, 20}, "In Game Values", kRaisedFramed);
  buildNamesColumn();
  buildMultiplierColumn();
  buildValuesColumn();
  buildAdditionalGroup();
  GBAdditional->setStyle(windowStyle_);

  BtnUpdate = Place(new GlyphButton(QStringLiteral("Click here to update current craft's attributes"), TbShipEd),
                    "BtnUpdate", {5, 456, 350, 25});
  BtnUpdate->fitCaption(FormFont(13, true));
  BtnUpdate->setGlyphs(CheckGlyph, CheckGlyphDisabled);
  BtnUpdate->setEnabled(false);
  BtnUpdate->setToolTip(QStringLiteral("Writes the values shown into the game file. Esc discards the changes."));
  buildStatusBar();
}

void TMainFrm::buildSelectorRow() {
  CboSelect = Place(new QComboBox(GroupBox1), "CboSelect", {5, 15, 200, 21});
  CboSelect->setEditable(false);
  CboSelect->setInsertPolicy(QComboBox::InsertAtBottom);
  CboSelect->setMaxVisibleItems(kSelectorVisibleItems);
  CboSelect->setStyle(windowStyle_);
  CboSelect->setItemDelegate(new FixedHeightItems(CboSelect));
  // The list is a window of its own, which takes the application's colours,
  // not this window's: the list, its viewport and its scroll bars each take
  // this one's.
  CboSelect->setPalette(palette());
  QWidget* const list = CboSelect->view()->window();
  list->setPalette(palette());
  for (QWidget* part : list->findChildren<QWidget*>()) part->setPalette(palette());
  CboSelect->setFocusPolicy(Qt::StrongFocus);
  Panel14 = MakePanel(GroupBox1, "Panel14", {205, 15, 75, 20}, "Prefix", kRaisedFramed);
  PnlPrefix = MakePanel(GroupBox1, "PnlPrefix", {280, 15, 75, 20}, "", kRaisedFramed);
}

void TMainFrm::buildNamesColumn() {
  Panel1 = MakePanel(GroupBox1, "Panel1", {5, 65, 135, 288}, "", kRaisedFramed);
  Label4 = MakeLabel(Panel1, "Label4", {83, 105, 15, 41}, QStringLiteral("{"), FormFont(27, true));
  Panel4 = MakePanel(Panel1, "Panel4", {5, 5, 120, 20}, "Missile Capacity", kLoweredFramed);
  Panel5 = MakePanel(Panel1, "Panel5", {5, 25, 120, 20}, "Speed Rating", kLoweredFramed);
  Panel20 = MakePanel(Panel1, "Panel20", {5, 45, 120, 20}, "Acceleration", kLoweredFramed);
  Panel6 = MakePanel(Panel1, "Panel6", {5, 65, 120, 20}, "Hull Rating", kLoweredFramed);
  Panel7 = MakePanel(Panel1, "Panel7", {5, 85, 120, 20}, "No idea what this is", kLoweredFramed);
  Panel21 = MakePanel(Panel1, "Panel21", {5, 115, 75, 20}, "Maneuvaribility", kLoweredFramed);
  Panel8 = MakePanel(Panel1, "Panel8", {95, 105, 30, 20}, "Pitch", kLoweredFramed);
  Panel9 = MakePanel(Panel1, "Panel9", {95, 125, 30, 20}, "Roll", kLoweredFramed);
  Panel22 = MakePanel(Panel1, "Panel22", {5, 145, 120, 20}, "Laser 1 (Primary)", kLoweredFramed);
  Panel24 = MakePanel(Panel1, "Panel24", {5, 165, 120, 20}, "Laser 2 (Secondary)", kLoweredFramed);
  Panel28 = MakePanel(Panel1, "Panel28", {5, 260, 120, 20}, "Countermeasure", kLoweredFramed);
}

void TMainFrm::buildMultiplierColumn() {
  PnlMultiplierGroup = MakePanel(GroupBox1, "PnlMultiplierGroup", {140, 65, 105, 288}, "", kRaisedFramed);
  QWidget* column = PnlMultiplierGroup;
  // The factor panels first: the edit boxes above lie over Panel15's top edge.
  Panel15 = MakePanel(column, "Panel15", {5, 25, 90, 20}, FactorCaption(Field::SpeedRating), kLoweredFramed);
  Panel16 = MakePanel(column, "Panel16", {5, 45, 90, 20}, FactorCaption(Field::Acceleration), kLoweredFramed);
  Panel17 = MakePanel(column, "Panel17", {5, 65, 90, 20}, FactorCaption(Field::HullRating), kLoweredFramed);
  Panel18 = MakePanel(column, "Panel18", {5, 85, 90, 20}, "No Idea(Raw)", kLoweredFramed);
  Panel19 = MakePanel(column, "Panel19", {5, 105, 90, 20}, "No Idea(Raw)", kLoweredFramed);
  Panel23 = MakePanel(column, "Panel23", {5, 125, 90, 20}, "No Idea(Raw)", kLoweredFramed);
  Panel27 = MakePanel(column, "Panel27", {5, 145, 90, 20}, "None", kLoweredFramed);
  Panel26 = MakePanel(column, "Panel26", {5, 165, 90, 20}, "None", kLoweredFramed);
  Panel29 = MakePanel(column, "Panel29", {5, 260, 90, 20}, "None", kLoweredFramed);

  Label3 = MakeLabel(column, "Label3", {43, 5, 15, 15}, QStringLiteral("X"), FormFont(13, true));
  Label3->setAlignment(Qt::AlignCenter);
  PnlMissCap = MakeValueBox(column, "PnlMissCap", {15, 5, 25, 21});
  PnlMissMult = MakeValueBox(column, "PnlMissMult", {60, 5, 25, 21});
  // The capacity's arrows stand on its left, beside the column's edge.
  UDMiss1 = addSpin(column, "UDMiss1", {0, 5, 15, 21}, Field::MissileCapacity, PnlMissCap);
  UDMiss2 = addSpin(column, "UDMiss2", {85, 5, 15, 21}, Field::MissileMultiplier, PnlMissMult);
}

void TMainFrm::buildValuesColumn() {
  PnlGameValues = MakePanel(GroupBox1, "PnlGameValues", {245, 65, 110, 288}, "", kRaisedFramed);
  QWidget* column = PnlGameValues;
  PnlTotalMissile = MakePanel(column, "PnlTotalMissile", {5, 5, 95, 20}, "", kLoweredFramed);

  struct ValueRow {
    QLineEdit** box;
    const char* boxName;
    UpDown** spin;
    const char* spinName;
    int top;
    int height;
    Field field;
  };
  const ValueRow rows[] = {
      {&PnlSpeedRate, "PnlSpeedRate", &UDSpeed, "UDSpeed", 24, 20, Field::SpeedRating},
      {&PnlAccelerate, "PnlAccelerate", &UDAccel, "UDAccel", 45, 20, Field::Acceleration},
      {&PnlHullRate, "PnlHullRate", &UDHull, "UDHull", 65, 20, Field::HullRating},
      {&PnlPower, "PnlPower", &UDPower, "UDPower", 85, 20, Field::Power},
      {&PnlPitch, "PnlPitch", &UDPitch, "UDPitch", 105, 20, Field::Pitch},
      {&PnlRoll, "PnlRoll", &UDRoll, "UDRoll", 125, 20, Field::Roll},
      {&PnlLaser1, "PnlLaser1", &UDLaser1, "UDLaser1", 145, 20, Field::Laser1},
      {&PnlLaser2, "PnlLaser2", &UDLaser2, "UDLaser2", 165, 20, Field::Laser2},
      {&PnlCounter, "PnlCounter", &UDCounter, "UDCounter", 260, 21, Field::Countermeasure},
  };
  for (const ValueRow& row : rows) {
    *row.box = MakeValueBox(column, row.boxName, {5, row.top, 80, row.height});
    *row.spin = addSpin(column, row.spinName, {85, row.top, 15, row.height}, row.field, *row.box);
  }
}

void TMainFrm::buildAdditionalGroup() {
  GBAdditional = Place(new QGroupBox(QStringLiteral("Additional"), GroupBox1), "GBAdditional", {5, 360, 350, 81});
  ChkEqShield = MakeCheckBox(GBAdditional, "ChkEqShield", {5, 15, 150, 17}, "Equipped with shield system",
                             kTagShieldBox);
  Panel10 = MakePanel(GBAdditional, "Panel10", {5, 35, 120, 20}, "Shield Rating", kLoweredFramed);
  PnlShldMult =
      MakePanel(GBAdditional, "PnlShldMult", {142, 35, 90, 20}, FactorCaption(Field::ShieldRating), kLoweredFramed);
  PnlShield = MakeValueBox(GBAdditional, "PnlShield", {245, 35, 80, 21});
  UDShield = addSpin(GBAdditional, "UDShield", {325, 35, 15, 21}, Field::ShieldRating, PnlShield);
  UDShield->setEnabled(false);
  ChkEqHyperdrive = MakeCheckBox(GBAdditional, "ChkEqHyperdrive", {5, 60, 150, 17}, "Equipped with Hyperdrive",
                                 kTagHyperdriveBox);
  boxes_ = {ChkEqShield, ChkEqHyperdrive};
}

void TMainFrm::buildStatusBar() {
  Panel30 = MakePanel(TbShipEd, "Panel30", {0, 488, 360, 25}, "", kRaisedFramed);
  Panel31 = MakePanel(Panel30, "Panel31", {5, 3, 70, 15}, "Offset (Dec) :", kLoweredPlainLeft);
  PnlOffset = MakePanel(Panel30, "PnlOffset", {75, 3, 70, 15}, "", kLoweredPlain);
  PnlFound = MakePanel(Panel30, "PnlFound", {149, 3, 70, 15}, "", kLoweredPlain);
  Panel33 = MakePanel(Panel30, "Panel33", {223, 3, 40, 15}, "Status :", kLoweredPlainLeft);
  PnlStatus = MakePanel(Panel30, "PnlStatus", {263, 3, 90, 15}, "", kLoweredPlain);
}

BevelPanel* TMainFrm::buildAboutPage() {
  Panel25 = MakePanel(TabSheet1, "Panel25", {0, 0, 361, 510}, "", kLoweredPlain);
  Panel32 = MakeHeading(Panel25, "Panel32", {8, 8, 345, 25}, "Universal Editor for Vellmora", kRaisedPlain);
  GroupBox3 = Place(new QGroupBox(Panel25), "GroupBox3", {8, 30, 345, 475});
  GroupBox3->setStyle(windowStyle_);

  QWidget* box = GroupBox3;
  Panel34 = MakeHeading(box, "Panel34", {5, 10, 100, 20}, "Version", kRaisedFramed);
  Panel36 = MakeHeading(box, "Panel36", {105, 10, 235, 20}, "Alpha 0.3", kRaisedFramed);
  Panel36->setToolTip(QStringLiteral("Release ") + QString::fromLatin1(kVersion.data(), qsizetype(kVersion.size())));
  Panel35 = MakeHeading(box, "Panel35", {5, 30, 100, 20}, "Author", kRaisedFramed);
  Panel37 = MakeHeading(box, "Panel37", {105, 30, 235, 20}, kAuthor, kRaisedFramed);
  Label5 = MakeWrappedLabel(box, "Label5", {8, 80, 329, 65}, kQuip, FormFont(20, true), Qt::AlignCenter);
  SetTextColour(*Label5, kNavy);
  Panel40 = MakeHeading(box, "Panel40", {5, 185, 335, 20}, "Comments", kRaisedFramed);
  Panel41 = MakePanel(box, "Panel41", {5, 205, 335, 150}, "", kRaisedFramed);
  Label2 = MakeWrappedLabel(Panel41, "Label2", {5, 5, 325, 100},
                            "NOTE : Multiply the In Game values by 16 for capital ships. This is the strength "
                            "multiplier for the capital ships. Its recommended that you only change the fighter's "
                            "attributes, because I have not added the x16 code for the capital ships yet.",
                            FormFont(15, true));
  Label6 = MakeLabel(Panel41, "Label6", {16, 112, 293, 20}, QStringLiteral("PLEASE READ THE README.TXT!!"),
                     FormFont(16, true));
  SetTextColour(*Label6, kWarningRed);
  Label6->adjustSize();
  Panel38 = MakeHeading(box, "Panel38", {5, 360, 335, 20}, "Disclaimer", kRaisedFramed);
  Panel39 = MakePanel(box, "Panel39", {5, 380, 335, 90}, "", kRaisedFramed);
  Label1 = MakeWrappedLabel(Panel39, "Label1", {5, 5, 325, 80},
                            "Use this program at your own risk. I will not be  responsible for what you do with "
                            "this program. Also, I am in no way affiliated with Dunmarrow.",
                            FormFont(16, true));
  NameForScreenReaders({{Panel25, "About"}, {Panel41, "Comments"}, {Panel39, "Disclaimer"}});
  return Panel25;
}

QWidget* TMainFrm::addPage(const char* name, const char* caption) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  PageControl1->addTab(page, QString::fromLatin1(caption));
  return page;
}

UpDown* TMainFrm::addSpin(QWidget* parent, const char* name, QRect geometry, Field field, QLineEdit* buddy) {
  const FieldInfo& info = fieldInfo(field);
  auto* spin = Place(new UpDown(parent), name, geometry);
  SetTag(*spin, info.tag);
  spin->setMaximum(static_cast<int>(info.editable.max));
  spin->setBuddy(buddy);
  spins_.at(static_cast<std::size_t>(info.tag - 1)) = spin;
  return spin;
}

void TMainFrm::describeForScreenReaders() {
  PageControl1->setAccessibleName(QStringLiteral("Pages"));
  CboSelect->setAccessibleName(QStringLiteral("Craft"));
  GroupBox1->setAccessibleName(QStringLiteral("Craft"));
  LabelForScreenReaders(*CboSelect, *GroupBox1);
  CboSelect->view()->setAccessibleName(QStringLiteral("Craft list"));
  struct ValueRow {
    QLineEdit* box;
    UpDown* spin;
    const char* name;
    const BevelPanel* factor;  // none for the missile boxes
    const char* note;
  };
  const ValueRow rows[] = {
      {PnlMissCap, UDMiss1, "Missile capacity", nullptr, "Times the missile multiplier gives the total missiles."},
      {PnlMissMult, UDMiss2, "Missile multiplier", nullptr, "Times the missile capacity gives the total missiles."},
      {PnlSpeedRate, UDSpeed, "Speed rating", Panel15, ""},
      {PnlAccelerate, UDAccel, "Acceleration", Panel16, ""},
      {PnlHullRate, UDHull, "Hull rating", Panel17, ""},
      {PnlPower, UDPower, "Power", Panel18, "Captioned \"No idea what this is\". "},
      {PnlPitch, UDPitch, "Pitch", Panel19, "Maneuverability. "},
      {PnlRoll, UDRoll, "Roll", Panel23, "Maneuverability. "},
      {PnlLaser1, UDLaser1, "Laser 1 (primary)", Panel27, ""},
      {PnlLaser2, UDLaser2, "Laser 2 (secondary)", Panel26, ""},
      {PnlCounter, UDCounter, "Countermeasure", Panel29, ""},
      {PnlShield, UDShield, "Shield rating", PnlShldMult, ""},
  };
  for (const ValueRow& row : rows) {
    const QString name = QString::fromLatin1(row.name);
    row.box->setAccessibleName(name);
    row.box->setAccessibleDescription(QString::fromLatin1(row.note) +
                                      (row.factor != nullptr ? FactorDescription(*row.factor) : QString()));
    // Inside a group box the group's title would name it.
    row.spin->setAccessibleName(name + QStringLiteral(" arrows"));
    row.spin->upArrow()->setAccessibleName(name + QStringLiteral(", up"));
    row.spin->downArrow()->setAccessibleName(name + QStringLiteral(", down"));
  }
  NameForScreenReaders({{Panel1, "Attributes"},
                        {PnlMultiplierGroup, "Multiplier"},
                        {PnlGameValues, "In Game Values"},
                        {Panel30, "Status bar"}});
  Panel30->setAccessibleRole(QAccessible::StatusBar);
  // The panels that show values read as their text; this says what it is.
  const std::pair<BevelPanel*, const char*> shown[] = {
      {PnlPrefix, "Search key"}, {PnlTotalMissile, "Total missiles"}, {PnlOffset, "Record offset, decimal"},
      {PnlFound, "Search result"}, {PnlStatus, "Status"}};
  for (const auto& [panel, what] : shown) panel->setAccessibleDescription(QString::fromLatin1(what));
}

void TMainFrm::chainTabOrder() {
  QWidget* const order[] = {PageControl1,  CboSelect, PnlMissMult, PnlMissCap,  PnlSpeedRate,    PnlAccelerate,
                            PnlHullRate,   PnlPower,  PnlPitch,    PnlRoll,     PnlLaser2,       PnlLaser1,
                            PnlCounter,    ChkEqShield, ChkEqHyperdrive, PnlShield, BtnUpdate, PageControl1};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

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
  }
  return {};
}

void TMainFrm::setPanelText(Panel panel, const std::string& text, Paint paint) {
  BevelPanel* target = panelFor(panel);
  if (target == nullptr) return;
  target->setCaption(QString::fromUtf8(text));
  if (paint == Paint::AtOnce) target->repaint();
  if (panel == Panel::Status) announcer_.announce(IsResultText(target->caption()) ? target->caption() : QString());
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
  for (QWidget* target : widgetsFor(control)) target->setToolTip(QString::fromUtf8(text));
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
