// The window through real events: mod files previewed and applied, and the commands that need a true backup.
#include "tests/ui/MainWindowFixture.h"

namespace vellmora::ui {
namespace {
using namespace main_window_fixture;  // NOLINT: the shared fixture by name

// A mod file for the demo game: Laser1 of `craft` from its value to `value`.
std::filesystem::path WriteMod(const std::filesystem::path& file, const DemoCraft& craft, int value) {
  // Builds the demo catalogue so the mod entry can name the craft by position, name and key, which
  // come from the catalogue, as well as by the offset found for it in the game file.
  const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
  // The field row holds the value to write and then the value the craft held when the mod was
  // made. The preview compares that second value with the game file, so the tests below can
  // produce a match or a difference merely by changing one byte of the file.
  const mods::ModFile mod{"test",
                          {{craft.position,
                            catalogue.name(craft.position),
                            catalogue.key(craft.position),
                            craft.offset,
                            {{Field::Laser1, value, craft.raw.get(Field::Laser1)}}}},
                          {}};
  // The path is handed back so that a caller can name and write the file in one expression.
  test::WriteText(file, mods::FormatModFile(mod));
  return file;
}

// Index of the Laser1 byte in the whole game file: where the craft's record starts plus the
// field's place within it. A record at 1000 with the field at 20 would give 1020. The tests patch
// and compare just this one byte, so the values they use must stay within 255.
std::size_t Laser1At(const DemoCraft& craft) {
  return static_cast<std::size_t>(craft.offset + FieldInfoOf(Field::Laser1).offset);
}

// Ctrl+M and a dropped file open the preview; its buttons decide.
TEST_F(MainWindowTest, AModFileByShortcutOrDropIsPreviewedAndAppliedByItsButtons) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  // One more than the present value, with the starting value equal to what the file holds, so the
  // preview finds a real change and no difference.
  const std::filesystem::path mod = WriteMod(folder_.path() / "friend.json", craft, craft.raw.get(Field::Laser1) + 1);
  const Bytes before = test::ReadFileBytes(gameFile());
  EXPECT_TRUE(form_->commandAction(Command::ApplyModFile)->toolTip().endsWith(QStringLiteral("(Ctrl+M)")));

  // Dropped, and cancelled: nothing written.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(PathToQString(mod))});
  // The enter event has to come first: Qt hands a drop to the widget that accepted the drag, so a
  // drop without an accepted enter would not arrive.
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &drop);
  // The preview has opened and closed by the time sendEvent returns, so the count can be checked
  // at once. previewButton_ is still unset here, and the preview ends without applying.
  ASSERT_EQ(previews_.size(), 1);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), before));
  // The backup is made as part of a write, so a cancelled preview must leave none behind.
  EXPECT_FALSE(std::filesystem::exists(BackupPath(gameFile())));

  // Ctrl+M, the open dialog, then Apply.
  dialogAnswers_ = {PathToQString(mod)};
  // Runs while the preview is open; the button it returns is the one that gets pressed. The checks
  // sit inside because they concern the open dialog. The table has a row for the one changed
  // field, and column 4 holds the verdict on it.
  previewButton_ = [](ModPreviewDialog& preview) {
    EXPECT_EQ(preview.Fields->rowCount(), 1);
    EXPECT_EQ(preview.Fields->item(0, 4)->text(), QStringLiteral("Will change"));
    EXPECT_TRUE(preview.BtnApply->isEnabled());
    EXPECT_FALSE(preview.BtnApplyAnyway->isVisible());
    return preview.BtnApply;
  };
  // The preview was a window of its own; the keys go to the main window again.
  QApplication::setActiveWindow(form_.get());
  // Ctrl+M is matched as a shortcut of the active window, so the key below would be lost if it
  // were sent before the main window is active again.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_->CboSelect, Qt::Key_M, Qt::ControlModifier);
  ASSERT_FALSE(dialogs_.isEmpty());
  EXPECT_EQ(dialogs_.back(), QStringLiteral("Apply mod file"));
  // Two in total: the cancelled drop and this one.
  ASSERT_EQ(previews_.size(), 2);
  // The expected file is the old one with a single byte replaced. Comparing whole files also
  // catches a stray write elsewhere, and the backup must equal the bytes from before the write.
  Bytes expected = before;
  expected.at(Laser1At(craft)) = static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 1);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), expected));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), before));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Applied 1 craft"));
  // The craft was picked before the mod was applied, so its box has to show the new value without
  // being picked again.
  EXPECT_EQ(form_->PnlLaser1->text(), QString::number(craft.raw.get(Field::Laser1) + 1));
}

// A mod made against other values: only Apply anyway writes it.
TEST_F(MainWindowTest, ApplyAnywayIsOfferedOnlyWhenStartingValuesDiffer) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  const std::filesystem::path mod = WriteMod(folder_.path() / "friend.json", craft, craft.raw.get(Field::Laser1) + 1);
  // The file is changed after the window opened and after the mod was made. With a Laser1 of 10,
  // the mod says 10 to 11 while the game now holds 15, so the preview must compare with the file
  // as it is now.
  Bytes game = test::ReadFileBytes(gameFile());
  game.at(Laser1At(craft)) = static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 5);
  test::WriteFileBytes(gameFile(), game);
  previewButton_ = [](ModPreviewDialog& preview) {
    EXPECT_FALSE(preview.BtnApply->isEnabled());
    EXPECT_TRUE(preview.BtnApplyAnyway->isVisible());
    EXPECT_TRUE(preview.Fields->item(0, 4)->text().startsWith(QStringLiteral("Differs: this game holds")));
    return preview.BtnApplyAnyway;
  };
  // Calls the slot directly; the drag events that lead to it are covered by the test above.
  form_->filesDropped({PathToQString(mod)});
  ASSERT_EQ(previews_.size(), 1);
  // The mod's value is written as it stands, not added to what was found: 11 in the example above,
  // not 16.
  EXPECT_EQ(test::ReadFileBytes(gameFile()).at(Laser1At(craft)), craft.raw.get(Field::Laser1) + 1);
  // The backup holds the file as it was just before the first write, including the byte changed by
  // hand.
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), game));
}

// A refused row takes Apply anyway away even where starting values differ;
// a click that reaches the hidden button anyway writes nothing.
TEST_F(MainWindowTest, NeitherApplyNorApplyAnywayIsOfferedWhileARowIsRefused) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
  // Two rows of one craft: Laser1, which alone would bring up Apply anyway once the game byte
  // differs, and Hyperdrive set to 2 with no starting value, which is the row to be refused.
  const mods::ModFile mod{"test",
                          {{craft.position,
                            catalogue.name(craft.position),
                            catalogue.key(craft.position),
                            craft.offset,
                            {{Field::Laser1, craft.raw.get(Field::Laser1) + 1, craft.raw.get(Field::Laser1)},
                             {Field::Hyperdrive, 2, std::nullopt}}}},
                          {}};
  const std::filesystem::path file = folder_.path() / "friend.json";
  test::WriteText(file, mods::FormatModFile(mod));
  Bytes game = test::ReadFileBytes(gameFile());
  game.at(Laser1At(craft)) = static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 5);
  test::WriteFileBytes(gameFile(), game);
  previewButton_ = [](ModPreviewDialog& preview) {
    EXPECT_TRUE(preview.Fields->item(0, 4)->text().startsWith(QStringLiteral("Differs: this game holds")));
    EXPECT_TRUE(preview.Fields->item(1, 4)->text().startsWith(QStringLiteral("Refused: ")));
    EXPECT_FALSE(preview.BtnApply->isEnabled());
    EXPECT_FALSE(preview.BtnApplyAnyway->isVisible());
    // QAbstractButton::click() does nothing on a disabled button but does fire on a hidden one, so
    // hiding alone would not stop the write. Cancel is returned afterwards to end the preview.
    preview.BtnApplyAnyway->click();
    return preview.BtnCancel;
  };
  form_->filesDropped({PathToQString(file)});
  ASSERT_EQ(previews_.size(), 1);
  // The comparison is with the altered bytes, the state just before the drop, and no backup may
  // have appeared either.
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), game));
  EXPECT_FALSE(std::filesystem::exists(BackupPath(gameFile())));
}

// Several files dropped at once are previewed as one stack, in their order:
// the second, made against the original, meets the value the first sets.
TEST_F(MainWindowTest, SeveralDroppedFilesArePreviewedAsOneStackAndAppliedInOrder) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  const int laser = craft.raw.get(Field::Laser1);
  const std::filesystem::path first = WriteMod(folder_.path() / "first.json", craft, laser + 1);
  // Both files start from the same value. With a laser of 10, the first says 10 to 11 and the
  // second 10 to 12, so when stacked the second finds 11 where it expects 10.
  const std::filesystem::path second = WriteMod(folder_.path() / "second.json", craft, laser + 2);
  const Bytes before = test::ReadFileBytes(gameFile());
  // Captures by reference, which holds because the preview runs inside the sendEvent call below,
  // while the locals are alive.
  previewButton_ = [&](ModPreviewDialog& preview) {
    // Both files change the same field of the same craft, yet they keep a row apiece and are not
    // merged into one.
    EXPECT_EQ(preview.Fields->rowCount(), 2);
    // What the second covers is the first file's own value; each row names its file.
    EXPECT_EQ(preview.Fields->item(1, 5)->text(),
              QStringLiteral("set by layer 1, first.json: %1 -> %2").arg(laser + 1).arg(laser + 2));
    EXPECT_FALSE(preview.Fields->isColumnHidden(6));
    EXPECT_EQ(preview.Fields->item(0, 6)->text(), QStringLiteral("first.json"));
    EXPECT_EQ(preview.Fields->item(1, 6)->text(), QStringLiteral("second.json"));
    EXPECT_TRUE(preview.Fields->item(1, 4)->text().startsWith(QStringLiteral("Conflicts with layer 1, first.json")))
        << preview.Fields->item(1, 4)->text().toStdString();
    EXPECT_TRUE(preview.Summary->text().contains(QStringLiteral("than the mod files were made against")))
        << preview.Summary->text().toStdString();
    // One block per file, in the order applied.
    EXPECT_EQ(preview.FileHeads.size(), 2u);
    // EXPECT does not stop on failure, and ASSERT cannot be used in a lambda that returns a value,
    // so this check keeps the indexing below within range.
    if (preview.FileHeads.size() == 2) {
      EXPECT_TRUE(preview.FileHeads[0]->text().startsWith(QStringLiteral("first.json")));
      EXPECT_TRUE(preview.FileHeads[1]->text().startsWith(QStringLiteral("second.json")));
    }
    EXPECT_FALSE(preview.BtnApply->isEnabled());
    EXPECT_TRUE(preview.BtnApplyAnyway->isVisible());
    return preview.BtnApplyAnyway;
  };
  QMimeData data;
  // The order of the URLs is the order of the layers: the first becomes layer 1 and the second is
  // laid over it.
  data.setUrls({QUrl::fromLocalFile(PathToQString(first)), QUrl::fromLocalFile(PathToQString(second))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &drop);
  ASSERT_EQ(previews_.size(), 1);
  Bytes expected = before;
  // The last layer wins, so the byte ends at laser + 2 and the first file's value does not remain
  // in the game.
  expected.at(Laser1At(craft)) = static_cast<std::uint8_t>(laser + 2);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), expected));
  // One backup for the whole stack, taken before the first layer. A backup holding laser + 1 would
  // mean that it was made between the two files.
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), before));
  // The record beside the game file lists the applied files in the order of the stack.
  const std::string record = test::ReadText(StackRecordPath(gameFile()));
  EXPECT_LT(record.find("first.json"), record.find("second.json")) << record;
}

// Revert, Restore and Export stay unavailable, and say why, until a write made the backup.
TEST_F(MainWindowTest, TheBackupCommandsWaitForATrueBackupThenExportRevertAndRestore) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  const Bytes original = test::ReadFileBytes(gameFile());
  for (const Command command : {Command::ExportChanges, Command::RevertCraft, Command::RestoreOriginal}) {
    EXPECT_FALSE(form_->commandAction(command)->isEnabled());
    EXPECT_TRUE(form_->commandAction(command)->toolTip().contains(QStringLiteral("no backup yet")));
  }
  // An ordinary edit and write is what makes the backup here; no mod file is involved.
  click(form_->UDLaser1->upArrow());
  click(form_->BtnUpdate);
  for (const Command command : {Command::ExportChanges, Command::RevertCraft, Command::RestoreOriginal})
    EXPECT_TRUE(form_->commandAction(command)->isEnabled());

  // Ctrl+E: the save dialog names the file.
  const std::filesystem::path exported = folder_.path() / "mine.json";
  // The answer must be in place before the key is sent, since the save dialog is answered during
  // that call.
  dialogAnswers_ = {PathToQString(exported)};
  QTest::keyClick(form_->CboSelect, Qt::Key_E, Qt::ControlModifier);
  ASSERT_FALSE(dialogs_.isEmpty());
  EXPECT_EQ(dialogs_.back(), QStringLiteral("Export changes"));
  EXPECT_TRUE(test::ReadText(exported).find("\"Laser1\"") != std::string::npos);

  // Revert from the context menu, confirmed.
  answer_ = QMessageBox::Yes;
  form_->commandAction(Command::RevertCraft)->trigger();
  // Only this craft was edited, so reverting it alone brings the whole file back to its first
  // bytes.
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), original));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Reverted"));
  EXPECT_EQ(form_->PnlLaser1->text(), QString::number(craft.raw.get(Field::Laser1)));

  // Restore, declined, then confirmed.
  click(form_->UDLaser1->upArrow());
  // A second write makes the file differ from the backup again; without it neither the declined
  // nor the confirmed restore could be told from doing nothing.
  click(form_->BtnUpdate);
  answer_ = QMessageBox::Cancel;
  form_->commandAction(Command::RestoreOriginal)->trigger();
  EXPECT_NE(test::ReadFileBytes(gameFile()), original);
  answer_ = QMessageBox::Yes;
  form_->commandAction(Command::RestoreOriginal)->trigger();
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), original));
  // Restoring copies the backup and leaves it in place, with its contents unchanged.
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), original));
}

}  // namespace
}  // namespace vellmora::ui
