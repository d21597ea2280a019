/*
 * Draws a given list of mod layers once and changes none of it: each button but Close ends the
 * dialog through done() with its own result code, and chosenLayer() then tells the caller which
 * layer that code is about. Layer rows and the covered fields under them carry the same layer
 * index, and the selection, the step buttons and the check box all work from it. The tree must
 * exist before addLayerSteps, which puts its key filter on it, and the step widgets before
 * showChoice, which sets their state.
 */
#include "ui/ModStackDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "os/AnsiText.h"
#include "ui/Controls.h"
#include "ui/Main.h"

namespace vellmora::ui {

namespace {

// The layer's number is its row's; covered fields hang under it.
constexpr int kLayerRole = Qt::UserRole;

// The list's strings go through here before they reach a widget, so new text from it should too.
QString Shown(const std::string& utf8) { return QString::fromStdString(MarkInvisible(utf8)); }

// The letter after '&' in the text becomes an Alt shortcut that focuses the buddy: "&Mods applied"
// gives Alt+M for the tree.
QLabel* AddCaption(QVBoxLayout& layout, const char* text, QWidget* buddy, QWidget* parent) {
  auto* caption = new QLabel(QString::fromLatin1(text), parent);
  caption->setBuddy(buddy);
  layout.addWidget(caption);
  return caption;
}

// Top-level row i is layer i, the bottom layer first; the constructor relies on this order when it
// selects the chosen layer by its row.
void FillLayers(QTreeWidget& tree, const std::vector<LayerRow>& layers, const QIcon& mark) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const LayerRow& layer = layers[i];
    auto* item = new QTreeWidgetItem(&tree, {Shown(layer.name), Shown(layer.author), Shown(layer.details)});
    item->setData(0, kLayerRole, static_cast<qulonglong>(i));
    if (!layer.covered.empty()) {
      // Marked by an icon as well as said, so the mark does not rest on reading the text.
      item->setIcon(0, mark);
      // arg() fills only the literal, so a '%' in the details stays as it is; two covered fields
      // add "; 2 covered".
      item->setText(2, item->text(2) + QStringLiteral("; %1 covered").arg(layer.covered.size()));
    }
    for (const CoveredRow& covered : layer.covered) {
      auto* field = new QTreeWidgetItem(
          item, {Shown(covered.field), QString(), QStringLiteral("covered by ") + Shown(covered.by)});
      field->setIcon(0, mark);
      // The parent's index, so choosing a covered field chooses its layer and the buttons act on
      // that.
      field->setData(0, kLayerRole, static_cast<qulonglong>(i));
    }
    item->setExpanded(true);
  }
}

}  // namespace

ModStackDialog::ModStackDialog(const ModStackList& list, QWidget* parent)
    : QDialog(parent), changeable_(!list.unchangeable) {
  // Copied because showChoice needs these on later selections, when the list is no longer at hand.
  for (const LayerRow& layer : list.layers) enabled_.push_back(layer.enabled);
  setObjectName(QStringLiteral("ModStack"));
  setWindowTitle(Shown(list.title));
  // A dialog is a window, and windows do not inherit their parent's palette by themselves.
  if (parent != nullptr) setPalette(parent->palette());
  auto* layout = new QVBoxLayout(this);

  Summary = new QLabel(Shown(list.summary), this);
  Summary->setObjectName(QStringLiteral("Summary"));
  Summary->setTextFormat(Qt::PlainText);  // titles and craft names are data, not markup
  Summary->setWordWrap(true);
  layout->addWidget(Summary);

  Layers = new QTreeWidget(this);
  Layers->setObjectName(QStringLiteral("Layers"));
  Layers->setAccessibleName(QStringLiteral("Mods applied, bottom to top"));
  Layers->setHeaderLabels({QStringLiteral("Mod"), QStringLiteral("Author"), QStringLiteral("File, fields covered")});
  Layers->setSelectionBehavior(QAbstractItemView::SelectRows);
  Layers->setSelectionMode(QAbstractItemView::SingleSelection);
  FillLayers(*Layers, list.layers, style()->standardIcon(QStyle::SP_MessageBoxWarning));
  for (int column = 0; column < Layers->columnCount(); ++column) Layers->resizeColumnToContents(column);
  AddCaption(*layout, "&Mods applied, bottom to top:", Layers, this);
  layout->addWidget(Layers, 3);
  addLayerSteps(*layout);

  OwnEdits = new QListWidget(this);
  OwnEdits->setObjectName(QStringLiteral("OwnEdits"));
  OwnEdits->setAccessibleName(QStringLiteral("Your own edits"));
  for (const std::string& edit : list.ownEdits) OwnEdits->addItem(Shown(edit));
  AddCaption(*layout, "Your &own edits (above every mod):", OwnEdits, this);
  layout->addWidget(OwnEdits, 1);

  auto* buttons = new QDialogButtonBox(this);
  BtnApplyModFile = AddDialogButton(*buttons, "BtnApplyModFile", "A&pply mod file...", QDialogButtonBox::ActionRole);
  BtnTakeOff = AddDialogButton(*buttons, "BtnTakeOff", "&Take off", QDialogButtonBox::ActionRole);
  // On a row of its own: beside the others it would widen the dialog past small, scaled screens.
  auto* folderRow = new QDialogButtonBox(this);
  folderRow->setCenterButtons(false);
  BtnOpenModsFolder =
      AddDialogButton(*folderRow, "BtnOpenModsFolder", "Open the mods &folder", QDialogButtonBox::ActionRole);
  BtnReapply = AddDialogButton(*folderRow, "BtnReapply", "&Re-apply", QDialogButtonBox::ActionRole);
  BtnReapply->setToolTip(
      QStringLiteral("Put the recorded mods back on the game: a reinstall, a check of the game's "
                     "files or an update took them off."));
  // Hidden rather than left out, so the pointer is valid either way.
  BtnReapply->setVisible(list.reapplyOffered);
  connect(BtnReapply, &QPushButton::clicked, this, [this] { done(kReapply); });
  BtnOpenModsFolder->setToolTip(
      QStringLiteral("Your own folder for mod files, outside the game folder, which a "
                     "reinstall or a check of the game's files replaces."));
  BtnClose = AddDialogButton(*buttons, "BtnClose", "Close", QDialogButtonBox::RejectRole);
  BtnClose->setDefault(true);
  // Applying a file needs no chosen layer, so this is settled here once; Take off depends on the
  // selection and is left to showChoice.
  BtnApplyModFile->setEnabled(changeable_);
  if (list.unchangeable) {
    BtnApplyModFile->setToolTip(Shown(*list.unchangeable));
    BtnTakeOff->setToolTip(Shown(*list.unchangeable));
  }
  connect(BtnApplyModFile, &QPushButton::clicked, this, [this] { done(kApplyModFile); });
  connect(BtnTakeOff, &QPushButton::clicked, this, [this] { done(kTakeOff); });
  connect(BtnOpenModsFolder, &QPushButton::clicked, this, [this] { done(kOpenModsFolder); });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Connected before the first selection below; the direct call to showChoice covers the case
  // where nothing gets selected.
  connect(Layers, &QTreeWidget::itemSelectionChanged, this, &ModStackDialog::showChoice);
  layout->addWidget(folderRow);
  layout->addWidget(buttons);
  // An index past the end selects nothing: with three layers, 3 fails the test.
  if (list.chosen && static_cast<int>(*list.chosen) < Layers->topLevelItemCount())
    Layers->setCurrentItem(Layers->topLevelItem(static_cast<int>(*list.chosen)));
  showChoice();

  // Wide enough for the columns, but never past the screen it opens on.
  int columns = Layers->frameWidth() * 2 + 40;
  for (int column = 0; column < Layers->columnCount(); ++column) columns += Layers->columnWidth(column);
  // Columns of 200, 150 and 300 with a frame of 1 give 2 + 40 + 650 = 692, so 692 by 420; a screen
  // with 700 usable pixels across cuts the width to 630.
  QSize wanted(std::max(560, columns), 420);
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(wanted);
  Layers->setFocus(Qt::OtherFocusReason);
}

// Reads the selection, not the current item, since a row can have the focus without being
// selected. It still answers after done(), as long as the dialog object lives.
std::optional<std::size_t> ModStackDialog::chosenLayer() const {
  const QList<QTreeWidgetItem*> chosen = Layers->selectedItems();
  if (chosen.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(chosen.front()->data(0, kLayerRole).toULongLong());
}

// Centred on the window it belongs to, unless that puts part of it off the
// screen (a large scale, a small screen): then where the whole of it shows.
void ModStackDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QScreen* shownOn = screen();
  if (shownOn == nullptr) return;
  const QRect available = shownOn->availableGeometry();
  const QRect frame = frameGeometry();
  // The added difference turns a corner meant for the frame into the position move() takes; it is
  // zero where pos() is already the frame's corner.
  if (!available.contains(frame)) move(FramePosition(frame.size(), available) + (pos() - frame.topLeft()));
}

// The steps for the layer chosen, under the list they act on.
void ModStackDialog::addLayerSteps(QVBoxLayout& layout) {
  auto* row = new QHBoxLayout;
  const auto addButton = [&](const char* name, const char* text, const char* tip) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(QString::fromLatin1(text).remove(QLatin1Char('&')));
    button->setToolTip(QString::fromLatin1(tip));
    // Push buttons in a dialog are auto-default and would take Enter when focused; this leaves
    // Enter to Close.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
  };
  BtnMoveUp = addButton("BtnMoveUp", "Move &up", "A higher mod wins where two set the same field (Ctrl+Up).");
  BtnMoveDown =
      addButton("BtnMoveDown", "Move do&wn", "A lower mod gives way where two set the same field (Ctrl+Down).");
  ChkEnabled = new QCheckBox(QStringLiteral("&Enabled"), this);
  ChkEnabled->setObjectName(QStringLiteral("ChkEnabled"));
  ChkEnabled->setAccessibleName(QStringLiteral("Enabled"));
  ChkEnabled->setToolTip(
      QStringLiteral("A disabled mod stays in the list with its values; its fields show what lies "
                     "beneath it until it is enabled again."));
  row->addWidget(ChkEnabled);
  row->addStretch(1);
  layout.addLayout(row);
  connect(BtnMoveUp, &QPushButton::clicked, this, [this] { done(kMoveUp); });
  connect(BtnMoveDown, &QPushButton::clicked, this, [this] { done(kMoveDown); });
  // On clicked, not toggled: showChoice calls setChecked, which raises toggled and would end the
  // dialog on a mere change of selection.
  connect(ChkEnabled, &QCheckBox::clicked, this, [this] { done(kToggleEnabled); });
  // On the list, where Ctrl+Up alone would only move the focus.
  Layers->installEventFilter(this);
}

bool ModStackDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Layers && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl must be the only modifier; with Shift held too, the key goes on to the tree.
    QPushButton* step = key->modifiers() != Qt::ControlModifier ? nullptr
                        : key->key() == Qt::Key_Up              ? BtnMoveUp
                        : key->key() == Qt::Key_Down            ? BtnMoveDown
                                                                : nullptr;
    if (step != nullptr) {
      if (step->isEnabled()) step->click();
      // Swallowed even when the button is disabled, so Ctrl+Up on the topmost layer does not move
      // the focus instead.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Runs at each selection change. With three layers, layer 2 cannot move up (2 + 1 < 3 fails) and
// layer 0 cannot move down.
void ModStackDialog::showChoice() {
  const std::optional<std::size_t> chosen = chosenLayer();
  // The lines below read the chosen index only after this has proved there is one.
  const bool step = changeable_ && chosen.has_value();
  BtnTakeOff->setEnabled(step);
  BtnMoveUp->setEnabled(step && *chosen + 1 < enabled_.size());
  BtnMoveDown->setEnabled(step && *chosen > 0);
  ChkEnabled->setEnabled(step);
  // With no layer chosen the box shows checked, but disabled.
  ChkEnabled->setChecked(chosen && *chosen < enabled_.size() ? enabled_[*chosen] : true);
}

}  // namespace vellmora::ui
