// The window's layout: every control of the four pages at its designed place,
// the value rows from their one table, the Tab order and what screen readers
// hear. The view's behaviour is in Main.cpp.

#include <QAbstractItemView>
#include <QFont>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolTip>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "ui/Accessibility.h"
#include "ui/Artwork.h"
#include "ui/Main.h"
#include "ui/Readable.h"
#include "ui/ValueBox.h"
#include "ui/ValueRows.h"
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
                             {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                              QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Helvetica"),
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

BevelPanel* MakePanel(QWidget* parent, const char* name, QRect geometry, const char* caption, const PanelLook& look) {
  return MakePanel(parent, name, geometry, QString::fromLatin1(caption), look);
}

// The factor a scaled field's value box shows its stored value divided by.
QString FactorCaption(Field field) {
  const std::string_view factor = ScaleInfoOf(FieldInfoOf(field).scale).factor;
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
BevelPanel* MakeHeading(QWidget* parent, const char* name, QRect geometry, const char* caption, const PanelLook& look) {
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

// Panels that hold others, named for what they hold.
void NameForScreenReaders(std::initializer_list<std::pair<BevelPanel*, const char*>> named) {
  for (const auto& [panel, name] : named) panel->setAccessibleName(QString::fromLatin1(name));
}

constexpr char kValueBoxTip[] =
    "F2, a double click or \"Set value...\" in the context menu types a value; the arrows step it by 1.";

// The arrows' names for a screen reader: inside a group box the group's
// title would name them.
void NameArrows(UpDown& spin, const QString& name) {
  spin.setAccessibleName(name + QStringLiteral(" arrows"));
  spin.upArrow()->setAccessibleName(name + QStringLiteral(", up"));
  spin.downArrow()->setAccessibleName(name + QStringLiteral(", down"));
}

}  // namespace

void TMainFrm::buildWindow() {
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
}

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
  BtnUpdate->setProperty(kOwnToolTip,
                         QStringLiteral("Writes the values shown into the game file. Esc discards the changes."));
  BtnUpdate->setToolTip(BtnUpdate->property(kOwnToolTip).toString());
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
  buildRowParts(Column::Names, Panel1);
  Panel21 = MakePanel(Panel1, "Panel21", {5, 115, 75, 20}, "Maneuvaribility", kLoweredFramed);
}

void TMainFrm::buildMultiplierColumn() {
  PnlMultiplierGroup = MakePanel(GroupBox1, "PnlMultiplierGroup", {140, 65, 105, 288}, "", kRaisedFramed);
  Label3 = MakeLabel(PnlMultiplierGroup, "Label3", {43, 5, 15, 15}, QStringLiteral("X"), FormFont(13, true));
  Label3->setAlignment(Qt::AlignCenter);
  buildRowParts(Column::Multiplier, PnlMultiplierGroup);
}

void TMainFrm::buildValuesColumn() {
  PnlGameValues = MakePanel(GroupBox1, "PnlGameValues", {245, 65, 110, 288}, "", kRaisedFramed);
  PnlTotalMissile = MakePanel(PnlGameValues, "PnlTotalMissile", {5, 5, 95, 20}, "", kLoweredFramed);
  buildRowParts(Column::Values, PnlGameValues);
}

void TMainFrm::buildAdditionalGroup() {
  GBAdditional = Place(new QGroupBox(QStringLiteral("Additional"), GroupBox1), "GBAdditional", {5, 360, 350, 81});
  ChkEqShield =
      MakeCheckBox(GBAdditional, "ChkEqShield", {5, 15, 150, 17}, CaptionOf(Field::ShieldEquipped), kTagShieldBox);
  buildRowParts(Column::Additional, GBAdditional);
  UDShield->setEnabled(false);
  ChkEqHyperdrive =
      MakeCheckBox(GBAdditional, "ChkEqHyperdrive", {5, 60, 150, 17}, CaptionOf(Field::Hyperdrive), kTagHyperdriveBox);
  boxes_ = {ChkEqShield, ChkEqHyperdrive};
}

// The parts of the value rows that lie in `column`: captions and factor
// panels first, so that the boxes and arrows lie over their edges.
void TMainFrm::buildRowParts(Column column, QWidget* parent) {
  for (const ValueRow& row : ValueRows())
    for (const RowPanel* part : {&row.caption, &row.factor})
      if (part->name != nullptr && part->column == column) {
        const QString caption =
            part->caption != nullptr ? QString::fromLatin1(part->caption) : FactorCaption(row.field);
        this->*part->member = MakePanel(parent, part->name, part->geometry, caption, kLoweredFramed);
      }
  for (const ValueRow& row : ValueRows()) {
    if (row.boxColumn != column) continue;
    QLineEdit* box = this->*row.box = MakeValueBox(parent, row.boxName, row.boxGeometry);
    box->setToolTip(QString::fromLatin1(kValueBoxTip));
    this->*row.spin = addSpin(parent, row.spinName, ArrowsGeometry(row), row.field, box);
  }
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
  const FieldInfo& info = FieldInfoOf(field);
  auto* spin = Place(new UpDown(parent), name, geometry);
  SetTag(*spin, info.tag);
  spin->setMaximum(static_cast<int>(info.editable.max));
  spin->setBuddy(buddy);
  spins_.at(static_cast<std::size_t>(info.tag - 1)) = spin;
  return spin;
}

// Every spin slot is filled by the page's rows; one left empty would fail
// at the first enable or tooltip, so it stops the program here instead.
void TMainFrm::checkSpinSlots() const {
  for (std::size_t i = 0; i < spins_.size(); ++i)
    if (spins_[i] == nullptr) qFatal("The ship page has no spin control of tag %d", static_cast<int>(i) + 1);
}

void TMainFrm::describeForScreenReaders() {
  PageControl1->setAccessibleName(QStringLiteral("Pages"));
  CboSelect->setAccessibleName(QStringLiteral("Craft"));
  GroupBox1->setAccessibleName(QStringLiteral("Craft"));
  LabelForScreenReaders(*CboSelect, *GroupBox1);
  CboSelect->view()->setAccessibleName(QStringLiteral("Craft list"));
  for (const ValueRow& row : ValueRows()) {
    const QString name = QString::fromLatin1(SpokenNameOf(row.field));
    QLineEdit* box = this->*row.box;
    box->setAccessibleName(name);
    box->setAccessibleDescription(QString::fromLatin1(row.note) +
                                  (row.factor.name != nullptr ? FactorDescription(row.field) : QString()));
    NameArrows(*(this->*row.spin), name);
  }
  NameForScreenReaders({{Panel1, "Attributes"},
                        {PnlMultiplierGroup, "Multiplier"},
                        {PnlGameValues, "In Game Values"},
                        {Panel30, "Status bar"}});
  Panel30->setAccessibleRole(QAccessible::StatusBar);
  // The panels that show values read as their text; this says what it is.
  const std::pair<BevelPanel*, const char*> shown[] = {{PnlPrefix, "Search key"},
                                                       {PnlTotalMissile, "Total missiles"},
                                                       {PnlOffset, "Record offset, decimal"},
                                                       {PnlFound, "Search result"},
                                                       {PnlStatus, "Status"}};
  for (const auto& [panel, what] : shown) panel->setAccessibleDescription(QString::fromLatin1(what));
}

// The value boxes and the equipment boxes by their ranks, between the
// selector and the write button; the last leads back to the tab row.
void TMainFrm::chainTabOrder() {
  std::vector<std::pair<int, QWidget*>> ranked;
  for (const ValueRow& row : ValueRows()) ranked.emplace_back(row.tabRank, this->*row.box);
  for (std::size_t i = 0; i < boxes_.size(); ++i) ranked.emplace_back(kEquipmentBoxTabRanks.at(i), boxes_[i]);
  std::ranges::sort(ranked, {}, &std::pair<int, QWidget*>::first);
  std::vector<QWidget*> order = {PageControl1, CboSelect};
  for (const auto& [rank, widget] : ranked) order.push_back(widget);
  order.insert(order.end(), {BtnUpdate, PageControl1});
  for (std::size_t i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace vellmora::ui
