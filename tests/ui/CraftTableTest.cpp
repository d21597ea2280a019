// The table of every craft in the window, driven by real key events over a
// demo game with a mod applied as a layer: opened by Ctrl+T and made then,
// sorted and filtered, cells typed into and checked, written, Esc and Enter.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <functional>
#include <memory>
#include <sstream>

#include "app/EventTable.h"
#include "craft/GameFile.h"
#include "editor/ShipEditor.h"
#include "mods/ModFile.h"
#include "os/AnsiText.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestApp.h"
#include "tools/DemoGame.h"
#include "tools/cli/Commands.h"
#include "ui/CraftTableDialog.h"
#include "ui/Main.h"

namespace vellmora::ui {
namespace {

namespace fs = std::filesystem;

// Drives the craft table through key and mouse events over a demo game in a temporary folder,
// where one mod has raised one craft's pitch by 1. The fixture gives the window its own handlers
// for messages, questions and the table, so nothing waits for a person. A test queues acts in
// acts_, one for each time it expects the table to be shown, and then calls open(). The acts run
// inside that call, so they may capture the test's locals by reference. What follows open() checks
// the count of showings, the questions asked and the bytes on disk.
const DemoCraft& Craft(std::size_t index) { return BuildDemoGame().crafts.at(index); }
// The field columns follow the order of the Field enum from kFirstFieldColumn on, so an
// enumerator's value is its distance from the first of them.
int PitchColumn() { return CraftTableDialog::kFirstFieldColumn + static_cast<int>(Field::Pitch); }
int PowerColumn() { return CraftTableDialog::kFirstFieldColumn + static_cast<int>(Field::Power); }

class CraftTableWindowTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget. gtest runs the constructor before
  // SetUp, where the window is made.
  CraftTableWindowTest() { test::QtTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok());
    const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
    const int pitch = Craft(0).raw.get(Field::Pitch);
    // One craft and one field: the new value comes first, then the value the mod started from. The
    // title carries its own quotes inside the string, while the table later shows the layer's name
    // as Low without them.
    const mods::ModFile mod{"test",
                            {{Craft(0).position,
                              AnsiToUtf8(catalogue.name(Craft(0).position)),
                              AnsiToUtf8(catalogue.key(Craft(0).position)),
                              std::nullopt,
                              {{Field::Pitch, pitch + 1, pitch}}}},
                            {{"title", "\"Low\""}}};
    test::WriteText(folder_ / "low.json", mods::FormatModFile(mod));
    // The mod goes in through the command line's apply, before the window exists, so the editor
    // opens a game that already has a layer.
    const auto parsed =
        cli::ParseCommandLine({"--dir", folder_.path().string(), "apply", (folder_ / "low.json").string()});
    ASSERT_TRUE(std::holds_alternative<cli::Invocation>(parsed));
    std::istringstream in;
    std::ostringstream out;
    // The same stream takes both output and errors, so a failed setup prints everything the
    // command said.
    ASSERT_TRUE(cli::RunCommand(std::get<cli::Invocation>(parsed), in, out, out).ok()) << out.str();

    // The handlers are set before FormCreate below, so a message or question raised while the game
    // opens is recorded too.
    form_ = std::make_unique<TMainFrm>();
    form_->setMessageHandler([this](MessageKind, const QString&, const QString& text) { messages_ << text; });
    // The box is never shown: its text is kept and answer_ is returned as if its button had been
    // pressed. answer_ is read at that moment, so an act can change it between two questions.
    form_->setQuestionHandler([this](QMessageBox& box) {
      questions_ << box.text();
      return answer_;
    });
    // Stands in for running the dialog modally: it shows the table, lets one act work on it and
    // hands back the result the act left.
    form_->setCraftTableHandler([this](QDialog& dialog) {
      ++shown_;
      dialog.show();
      QApplication::setActiveWindow(&dialog);
      // Focus and typed keys depend on the window being active, so no act starts before that.
      EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
      // With no act left, Esc closes the table, so a showing the test did not plan for still ends
      // and is counted in shown_.
      if (acts_.empty()) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
      } else {
        // The act is taken off the queue before it runs, which leaves the act for the next showing
        // at the front.
        const auto act = acts_.front();
        acts_.erase(acts_.begin());
        act(static_cast<CraftTableDialog&>(dialog));
      }
      return dialog.result();
    });
    editor_ = std::make_unique<ShipEditor>(*form_, OsFileSystem(), folder_.path());
    events_ = std::make_unique<app::MainFrmEvents>(*form_, *editor_);
    events_->FormCreate();
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  void TearDown() override { editor_->CloseEditor(); }

  // The key goes to a control inside the window, so the shortcut has to work from there. The call
  // returns after the table's handler has finished, which lets a test check results on the next
  // line.
  void open() { QTest::keyClick(form_->CboSelect, Qt::Key_T, Qt::ControlModifier); }

  // Reads the game file afresh each time, so it sees what was written and not what the editor
  // holds in memory. The position is the craft's offset in the file plus the field's offset within
  // the craft.
  [[nodiscard]] std::uint8_t byteAt(std::size_t craft, Field field) const {
    return test::ReadFileBytes(GameFilePath(folder_.path()))
        .at(static_cast<std::size_t>(Craft(craft).offset + FieldInfoOf(field).offset));
  }

  // Types `keys` into the cell at the source model's `row` and `column`, then presses `end`.
  static void Type(CraftTableDialog& dialog, int row, int column, const QString& keys, Qt::Key end = Qt::Key_Return) {
    // The view works with the sorted model's indexes, so the source cell has to be mapped first. A
    // row that the filter hides has no such index, and typing into it would not work.
    const QModelIndex at = dialog.sorted()->mapFromSource(dialog.model()->index(row, column));
    dialog.Table->setCurrentIndex(at);
    dialog.Table->setFocus();
    // The first key opens the cell's editor, which takes the rest.
    QTest::keyClicks(dialog.Table, keys.left(1));
    QWidget* editor = QApplication::focusWidget();
    // A failed ASSERT leaves only this function, not the act that called it; the act goes on with
    // its own checks.
    ASSERT_NE(editor, dialog.Table) << "typing opened no editor";
    QTest::keyClicks(editor, keys.mid(1));
    QTest::keyClick(editor, end);
    // The cell takes the value once the editor's queued commit has run.
    QCoreApplication::processEvents();
  }

  // Declared first and so destroyed last: the window, the editor and the events are gone before
  // the folder is removed.
  test::TempDir folder_;
  std::unique_ptr<TMainFrm> form_;
  std::unique_ptr<ShipEditor> editor_;
  std::unique_ptr<app::MainFrmEvents> events_;
  std::vector<std::function<void(CraftTableDialog&)>> acts_;
  int shown_ = 0;
  QStringList messages_;
  QStringList questions_;
  QMessageBox::StandardButton answer_ = QMessageBox::Discard;
};

TEST_F(CraftTableWindowTest, CtrlTMakesTheTableOnFirstOpenWithChangedCellsMarkedAndSaid) {
  QAction* table = form_->commandAction(Command::ShowCraftTable);
  EXPECT_TRUE(form_->contextMenu()->actions().contains(table));
  EXPECT_TRUE(table->toolTip().endsWith(QStringLiteral("(Ctrl+T)"))) << table->toolTip().toStdString();
  // Nothing is made until the first open, so a start that never uses the table does not pay for
  // it.
  EXPECT_EQ(form_->craftTable(), nullptr);
  acts_.push_back([&](CraftTableDialog& dialog) {
    ASSERT_EQ(dialog.model()->rowCount(), static_cast<int>(BuildDemoGame().crafts.size()));
    EXPECT_EQ(dialog.model()->headerData(PitchColumn(), Qt::Horizontal).toString(), QStringLiteral("Pitch"));
    EXPECT_EQ(dialog.model()
                  ->headerData(CraftTableDialog::kFirstFieldColumn + static_cast<int>(Field::Power), Qt::Horizontal)
                  .toString(),
              QStringLiteral("No idea what this is (Power)"));
    // This pointer is read again after the origin view is switched on, so the dialog has to change
    // its items in place. Building new items would leave it dangling.
    const QStandardItem* pitch = dialog.model()->item(0, PitchColumn());
    const QString original = QString::number(Craft(0).raw.get(Field::Pitch));
    // With an original pitch of 40 the cell reads "41 *", and its accessible text says "41,
    // changed, original 40", so the star is not the only sign of a change.
    EXPECT_EQ(pitch->text(), QString::number(Craft(0).raw.get(Field::Pitch) + 1) + QStringLiteral(" *"));
    EXPECT_EQ(pitch->data(Qt::AccessibleTextRole).toString(),
              QString::number(Craft(0).raw.get(Field::Pitch) + 1) + QStringLiteral(", changed, original ") + original);
    EXPECT_EQ(pitch->toolTip(),
              QStringLiteral("From layer 1, Low; the original holds ") + original + QStringLiteral("."));
    // The neighbouring cell of the same craft is one the mod leaves alone, which shows that the
    // mark belongs to a cell and not to a row.
    const QStandardItem* roll = dialog.model()->item(0, PitchColumn() + 1);
    EXPECT_FALSE(roll->text().endsWith(QStringLiteral("*")));
    // The origin view says it in every cell.
    QTest::mouseClick(dialog.ShowOrigins, Qt::LeftButton);
    EXPECT_TRUE(pitch->text().endsWith(QStringLiteral("(layer 1, Low)"))) << pitch->text().toStdString();
    EXPECT_TRUE(roll->text().endsWith(QStringLiteral("(the original)"))) << roll->text().toStdString();
    // Within the screen it opened on; Tab leaves the table.
    EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    EXPECT_FALSE(dialog.Table->tabKeyNavigation());
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  open();
  EXPECT_EQ(shown_, 1);
  CraftTableDialog* made = form_->craftTable();
  ASSERT_NE(made, nullptr);
  // No act is left, so the handler closes this showing with Esc. The same pointer afterwards means
  // that the dialog was kept and not made again.
  open();
  EXPECT_EQ(shown_, 2);
  EXPECT_EQ(form_->craftTable(), made);
}

TEST_F(CraftTableWindowTest, SortsNumbersAsNumbersAndFiltersByName) {
  acts_.push_back([&](CraftTableDialog& dialog) {
    QHeaderView* header = dialog.Table->horizontalHeader();
    // A point 5 pixels inside the column's left edge at half the header's height. The click goes
    // to the header's viewport, the widget that receives the mouse in a scrolling view.
    const QPoint power(header->sectionViewportPosition(PowerColumn()) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, power);
    std::vector<int> shown;
    for (int row = 0; row < dialog.sorted()->rowCount(); ++row)
      shown.push_back(dialog.sorted()->index(row, PowerColumn()).data(Qt::UserRole + 1).toInt());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // Equal values would count as sorted even if the click had done nothing.
    EXPECT_NE(shown.front(), shown.back());
    const QString first = dialog.sorted()->index(0, PowerColumn()).data().toString();
    const QString last = dialog.sorted()->index(dialog.sorted()->rowCount() - 1, PowerColumn()).data().toString();
    // toInt works on the shown text because the mod touches no Power cell. A marked text such as
    // "41 *" would give 0.
    EXPECT_LT(first.toInt(), last.toInt());
    // Text order would put "1000" before "999"; the widest value is last here.
    EXPECT_GE(last.size(), first.size());

    // Read from the source model, whose rows the sort above does not move. The name is then typed
    // in lower case to show that the filter ignores case.
    const QString name = dialog.model()->item(5, CraftTableDialog::kNameColumn)->text();
    dialog.Filter->setFocus();
    QTest::keyClicks(dialog.Filter, name.toLower());
    ASSERT_GE(dialog.sorted()->rowCount(), 1);
    EXPECT_LT(dialog.sorted()->rowCount(), dialog.model()->rowCount());
    for (int row = 0; row < dialog.sorted()->rowCount(); ++row)
      EXPECT_TRUE(dialog.sorted()
                      ->index(row, CraftTableDialog::kNameColumn)
                      .data()
                      .toString()
                      .contains(name, Qt::CaseInsensitive));
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  open();
}

TEST_F(CraftTableWindowTest, TypedValuesAreCheckedHeldAndWrittenTogether) {
  const int pitch = Craft(2).raw.get(Field::Pitch);
  // Differs from the value held and fits in a byte: 40 gives 43, 198 gives 1 and 250 gives 53.
  const int other = (pitch + 3) % 200;
  acts_.push_back([&](CraftTableDialog& dialog) {
    // Out of range: said, nothing held.
    Type(dialog, 2, PitchColumn(), QStringLiteral("300"));
    EXPECT_TRUE(dialog.Problem->text().contains(QStringLiteral("255"))) << dialog.Problem->text().toStdString();
    EXPECT_TRUE(dialog.Held->text().isEmpty());
    EXPECT_FALSE(dialog.BtnWrite->isEnabled());
    // Esc while typing cancels the cell, not the table.
    Type(dialog, 2, PitchColumn(), QStringLiteral("9"), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.Held->text().isEmpty());
    Type(dialog, 2, PitchColumn(), QString::number(other));
    // Rows of the source model are in the order of the demo crafts, so row 3 here is the craft
    // that byteAt(3, ...) reads at the end.
    Type(dialog, 3, PitchColumn(), QStringLiteral("4"));
    EXPECT_TRUE(dialog.Held->text().startsWith(QStringLiteral("2 values typed"))) << dialog.Held->text().toStdString();
    EXPECT_TRUE(dialog.model()->item(2, PitchColumn())->text().endsWith(QStringLiteral("\u270E")));
    // The accessible text says in words what the pencil sign shows.
    EXPECT_TRUE(dialog.model()
                    ->item(2, PitchColumn())
                    ->data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("typed, not written")));
    // Tab leaves the table for the buttons, the first of them Write.
    QTest::keyClick(dialog.Table, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.BtnWrite);
    // Space presses the focused button. The act ends here, and the window writes the values and
    // shows the table again, which takes the second act.
    QTest::keyClick(dialog.BtnWrite, Qt::Key_Space);
  });
  acts_.push_back([&](CraftTableDialog& dialog) {
    // Shown again after the write, as the file holds it now.
    EXPECT_TRUE(dialog.Held->text().isEmpty());
    EXPECT_TRUE(
        dialog.model()->item(2, PitchColumn())->text().startsWith(QString::number(other) + QStringLiteral(" *")));
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  open();
  EXPECT_EQ(shown_, 2);
  EXPECT_EQ(byteAt(2, Field::Pitch), other);
  EXPECT_EQ(byteAt(3, Field::Pitch), 4);
}

TEST_F(CraftTableWindowTest, EscWithValuesHeldAsksAndStayKeepsThem) {
  const std::uint8_t before = byteAt(2, Field::Pitch);
  answer_ = QMessageBox::Cancel;  // Stay
  acts_.push_back([&](CraftTableDialog& dialog) {
    Type(dialog, 2, PitchColumn(), QStringLiteral("5"));
    QTest::keyClick(dialog.Table, Qt::Key_Escape);
  });
  acts_.push_back([&](CraftTableDialog& dialog) {
    EXPECT_TRUE(dialog.Held->text().startsWith(QStringLiteral("1 value typed")));
    // Answers the next question, so the second Esc drops the value and the table stays closed.
    answer_ = QMessageBox::Discard;
    QTest::keyClick(dialog.Table, Qt::Key_Escape);
  });
  open();
  EXPECT_EQ(shown_, 2);
  // One question for each Esc. This is an ASSERT because front() below needs an entry.
  ASSERT_EQ(questions_.size(), 2);
  EXPECT_TRUE(questions_.front().startsWith(QStringLiteral("1 value in the table is not written")));
  EXPECT_EQ(byteAt(2, Field::Pitch), before);
}

TEST_F(CraftTableWindowTest, EnterShowsTheRowsCraftInTheWindow) {
  QString expected;
  acts_.push_back([&](CraftTableDialog& dialog) {
    // Sorted by name descending, the row under the cursor is still its own craft.
    dialog.Table->sortByColumn(CraftTableDialog::kNameColumn, Qt::DescendingOrder);
    dialog.Table->setCurrentIndex(dialog.sorted()->index(0, CraftTableDialog::kNameColumn));
    // Noted while the table is open, since the test compares it with the window after the table
    // has closed.
    expected = dialog.Table->currentIndex().data().toString();
    QTest::keyClick(dialog.Table, Qt::Key_Return);
  });
  open();
  EXPECT_EQ(shown_, 1);
  EXPECT_EQ(form_->CboSelect->currentText(), expected);
  // The list could show the name with no craft loaded, so the editor's record is checked as well.
  EXPECT_TRUE(editor_->record().has_value());
}

}  // namespace
}  // namespace vellmora::ui
