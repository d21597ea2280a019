/*
 * Asks which of several found game folders to open and turns the dialog's outcome into a
 * FoundFolderAnswer. The constructor fills the list in the order of `found`, and each button
 * closes the dialog with its own result code. answer() then combines that code with the current
 * row, so it must be called while the dialog still exists. TMainFrm::chooseFoundGameFolder makes
 * that round trip, with an installed handler taking the place of exec().
 */
#include "ui/FoundFoldersDialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "ui/Controls.h"

#include "ui/Main.h"

namespace vellmora::ui {

namespace {

// A slow disk can leave many prefixes unsearched: the dialog names a few.
constexpr std::size_t kNotesShown = 4;

// Six notes give the heading, four lines and "and 2 more"; exactly four give no last line. With no
// notes only the heading is left, and the constructor hides the label.
QString NotesText(const std::vector<std::string>& notes) {
  QString text = QStringLiteral("Not searched:");
  for (std::size_t i = 0; i < notes.size() && i < kNotesShown; ++i)
    text += QStringLiteral("\n") + QString::fromUtf8(notes[i]);
  if (notes.size() > kNotesShown) text += QStringLiteral("\nand %1 more").arg(notes.size() - kNotesShown);
  return text;
}

}  // namespace

FoundFoldersDialog::FoundFoldersDialog(const std::string& title, const std::vector<FoundFolderChoice>& found,
                                       const std::vector<std::string>& notes, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("FoundFolders"));
  setWindowTitle(QString::fromUtf8(title));
  if (parent != nullptr) setPalette(parent->palette());
  auto* layout = new QVBoxLayout(this);

  Prompt = new QLabel(QStringLiteral("The game is in more than one folder. Open which one?"), this);
  Prompt->setObjectName(QStringLiteral("Prompt"));
  Prompt->setWordWrap(true);
  layout->addWidget(Prompt);

  Folders = new QListWidget(this);
  Folders->setObjectName(QStringLiteral("Folders"));
  Folders->setAccessibleName(QStringLiteral("Game folders found"));
  // Rows must stay in the order of `found`, because answer() returns the row number as the index
  // into it; sorting the list would open the wrong folder.
  for (const FoundFolderChoice& choice : found) {
    // Paths are data, shown as they are.
    const QString where = QStringLiteral("Found in ") + QString::fromUtf8(choice.where);
    auto* item = new QListWidgetItem(QString::fromUtf8(choice.folder) + QStringLiteral("\n    ") + where, Folders);
    item->setToolTip(where);
  }
  // Preselecting the first folder lets Open work at once. An empty list has no row to select, so
  // currentRow() stays -1 and answer() reports Cancel.
  Folders->setCurrentRow(0);
  Prompt->setBuddy(Folders);
  layout->addWidget(Folders);

  Notes = new QLabel(NotesText(notes), this);
  Notes->setObjectName(QStringLiteral("Notes"));
  // Notes may hold paths, and automatic format detection could take angle brackets in them for
  // markup.
  Notes->setTextFormat(Qt::PlainText);
  Notes->setWordWrap(true);
  Notes->setVisible(!notes.empty());
  layout->addWidget(Notes);

  auto* buttons = new QDialogButtonBox(this);
  BtnOpen = AddDialogButton(*buttons, "BtnOpen", "&Open", QDialogButtonBox::AcceptRole);
  BtnChooseAnother =
      AddDialogButton(*buttons, "BtnChooseAnother", "&Choose another folder...", QDialogButtonBox::ActionRole);
  BtnCancel = AddDialogButton(*buttons, "BtnCancel", "Cancel", QDialogButtonBox::RejectRole);
  BtnOpen->setDefault(true);
  // done() is called directly because each button needs its own code: 2 for choosing another
  // folder stays distinct from Qt's Accepted (1) and Rejected (0).
  connect(BtnOpen, &QPushButton::clicked, this, [this] { done(kOpen); });
  connect(BtnChooseAnother, &QPushButton::clicked, this, [this] { done(kChooseAnother); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Activating an entry, by a double click for instance, counts as Open on that row.
  connect(Folders, &QListWidget::itemActivated, this, [this] { done(kOpen); });
  layout->addWidget(buttons);
  resize(560, 300);
}

FoundFolderAnswer FoundFoldersDialog::answer(int result) const {
  if (result == kChooseAnother) return {FoundFolderAnswer::Kind::ChooseAnother, 0};
  // Closing the dialog, an unknown code and Open without a selected row all end here. The index 0
  // is only a filler unless the kind is Folder.
  if (result != kOpen || Folders->currentRow() < 0) return {FoundFolderAnswer::Kind::Cancel, 0};
  return {FoundFolderAnswer::Kind::Folder, static_cast<std::size_t>(Folders->currentRow())};
}

// The window's side of the list, kept here beside the dialog it runs.
FoundFolderAnswer TMainFrm::chooseFoundGameFolder(const std::string& title, const std::vector<FoundFolderChoice>& found,
                                                  const std::vector<std::string>& notes) {
  FoundFoldersDialog dialog(title, found, notes, this);
  // Without a handler the dialog runs modally. A handler must return one of the dialog's result
  // codes, and any selection it makes in the list counts.
  return dialog.answer(foundFoldersHandler_ ? foundFoldersHandler_(dialog) : dialog.exec());
}

void TMainFrm::setFoundFoldersHandler(PreviewHandler handler) { foundFoldersHandler_ = std::move(handler); }

}  // namespace vellmora::ui
