#include "ui/Main.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QMimeData>
#include <QUrl>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSettings>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "app/EventTable.h"
#include "os/AnsiText.h"
#include "craft/Attributes.h"
#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "editor/ShipEditor.h"
#include "tests/support/ControlTags.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestApp.h"
#include "mods/ModFile.h"
#include "ui/ModPreviewDialog.h"
#include "ui/Readable.h"
#include "tools/DemoGame.h"

namespace vellmora::ui {
namespace {
using namespace test::tags;  // NOLINT: the control tags by name

struct Message {
  MessageKind kind;
  QString title;
  QString text;
};

const DemoCraft& FindCraft(bool shield, bool hyperdrive) {
  for (const DemoCraft& craft : BuildDemoGame().crafts)
    if ((craft.raw.get(Field::ShieldEquipped) == 1) == shield && (craft.raw.get(Field::Hyperdrive) == 1) == hyperdrive) return craft;
  throw std::logic_error("the demo game has no such craft");
}

QString CatalogueName(int position) {
  return QString::fromStdString(AnsiToUtf8(BuildDemoGame().catalogue.name(position)));
}

QString CatalogueKey(int position) {
  return QString::fromStdString(AnsiToUtf8(BuildDemoGame().catalogue.key(position)));
}

// The captions a panel is painted with, in order, while this lives.
class PaintedCaptions : public QObject {
 public:
  explicit PaintedCaptions(BevelPanel& panel) : panel_(panel) { panel_.installEventFilter(this); }
  ~PaintedCaptions() override { panel_.removeEventFilter(this); }
  PaintedCaptions(const PaintedCaptions&) = delete;
  PaintedCaptions& operator=(const PaintedCaptions&) = delete;

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) captions.append(panel_.caption());
    return false;
  }

  QStringList captions;

 private:
  BevelPanel& panel_;
};

// The window over a demo game folder, wired by the program's own event table.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() { test::QtTestApp(); }

  void SetUp() override { ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok()); }

  void open(FileSystem& fs = OsFileSystem()) {
    form_ = std::make_unique<TMainFrm>();
    form_->setMessageHandler([this](MessageKind kind, const QString& title, const QString& text) {
      messages_.push_back({kind, title, text});
    });
    form_->setQuestionHandler([this](QMessageBox& box) {
      questions_.push_back(box.standardButtons());
      // The text as written, without the breaks that let its paths wrap.
      questionTexts_.push_back({WithoutPathBreaks(box.text()), box.textFormat()});
      questionTitles_.push_back(box.windowTitle());
      if (beforeAnswer_) beforeAnswer_();
      return answer_;
    });
    // Never the user's own settings.
    form_->setSettings(std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat));
    form_->setFileDialogHandler([this](QFileDialog& dialog) {
      dialogs_.push_back(dialog.windowTitle());
      if (dialogAnswers_.empty()) return QStringList();
      return QStringList{dialogAnswers_.takeFirst()};
    });
    form_->setPreviewHandler([this](QDialog& dialog) {
      auto& preview = static_cast<ModPreviewDialog&>(dialog);
      previews_.push_back(preview.Summary->text());
      dialog.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      // Cancel unless the test says which button to click.
      QTest::mouseClick(previewButton_ ? previewButton_(preview) : preview.BtnCancel, Qt::LeftButton);
      return dialog.result();
    });
    editor_ = std::make_unique<ShipEditor>(*form_, fs, start_);
    events_ = std::make_unique<app::MainFrmEvents>(*form_, *editor_);
    events_->FormCreate();
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  [[nodiscard]] std::filesystem::path gameFile() const { return GameFilePath(folder_.path()); }
  [[nodiscard]] QString settingsFile() const { return PathToQString(settingsDir_.path() / "settings.ini"); }
  [[nodiscard]] QString rememberedFolder() const {
    return QSettings(settingsFile(), QSettings::IniFormat).value(QStringLiteral("gameFolder")).toString();
  }

  // Steps the closed selector with the arrow keys to `position`.
  void chooseByKeyboard(int position) {
    QComboBox* selector = form_->CboSelect;
    selector->setFocus(Qt::TabFocusReason);
    while (selector->currentIndex() < position) QTest::keyClick(selector, Qt::Key_Down);
    while (selector->currentIndex() > position) QTest::keyClick(selector, Qt::Key_Up);
  }

  void chooseByMouse(int position) {
    QComboBox* selector = form_->CboSelect;
    QTest::mouseClick(selector, Qt::LeftButton);
    QAbstractItemView* list = selector->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // A scrolling list of 15 rows.
    const QRect rows = list->viewport()->rect();
    EXPECT_TRUE(rows.contains(list->visualRect(selector->model()->index(14, 0))));
    EXPECT_FALSE(rows.intersects(list->visualRect(selector->model()->index(15, 0))));
    const QModelIndex item = selector->model()->index(position, 0);
    list->scrollTo(item);
    // The list ignores a release that comes too soon after it opened, which
    // would be the end of the click that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    ASSERT_EQ(selector->currentIndex(), position);
  }

  void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  [[nodiscard]] QWidget* focused() const {
    QWidget* widget = QApplication::focusWidget();
    return widget == form_->PageControl1->tabBar() ? form_->PageControl1 : widget;
  }

  // `editable`: the game file can be written, so a ticked shield box enables the shield's arrows.
  void expectCraftShown(const DemoCraft& craft, const QString& status = QStringLiteral("Search Done"),
                        bool editable = true) {
    const CraftAttributes display = ToDisplayUnits(craft.raw);
    const Field fields[] = {Field::MissileCapacity, Field::MissileMultiplier, Field::SpeedRating,
                            Field::Acceleration,    Field::HullRating,        Field::Power,
                            Field::Pitch,           Field::Roll,              Field::Laser1,
                            Field::Laser2,          Field::Countermeasure,    Field::ShieldRating};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      const UpDown* spin = form_->spinControls()[i];
      const int expected = display.get(fields[i]);
      EXPECT_EQ(spin->position(), expected) << spin->objectName().toStdString();
      EXPECT_EQ(spin->buddy()->text(), FormatPosition(expected, QLocale::system().groupSeparator()))
          << spin->objectName().toStdString();
    }
    EXPECT_EQ(form_->PnlFound->caption(), QStringLiteral("Found"));
    EXPECT_EQ(form_->PnlOffset->caption(), QString::number(craft.offset));
    EXPECT_EQ(form_->PnlStatus->caption(), status);
    EXPECT_EQ(form_->PnlPrefix->caption(), CatalogueKey(craft.position));
    EXPECT_EQ(form_->PnlTotalMissile->caption(), QString::number(display.totalMissiles()));
    EXPECT_EQ(form_->ChkEqShield->isChecked(), craft.raw.get(Field::ShieldEquipped) == 1);
    EXPECT_EQ(form_->ChkEqHyperdrive->isChecked(), craft.raw.get(Field::Hyperdrive) == 1);
    EXPECT_EQ(form_->UDShield->isEnabled(), editable && craft.raw.get(Field::ShieldEquipped) == 1);
    EXPECT_TRUE(form_->PnlMultiplierGroup->isEnabled());
    EXPECT_TRUE(form_->PnlGameValues->isEnabled());
    EXPECT_TRUE(form_->GBAdditional->isEnabled());
  }

  test::TempDir folder_;
  test::TempDir settingsDir_;
  // Started in the game folder with no argument, as most users start it.
  StartFolder start_{std::nullopt, folder_.path()};
  // The titles of the file dialogs shown, and the names they answer, one each.
  QStringList dialogs_;
  QStringList dialogAnswers_;
  // The summaries of the mod previews shown, and which button each gets.
  QStringList previews_;
  std::function<QPushButton*(ModPreviewDialog&)> previewButton_;
  // Outlives the editor that reads and writes through it.
  test::FaultyFileSystem faultyFs_;
  std::vector<Message> messages_;
  // The buttons of every question asked, and the answer each one gets.
  std::vector<QMessageBox::StandardButtons> questions_;
  QMessageBox::StandardButton answer_ = QMessageBox::Discard;
  std::vector<std::pair<QString, Qt::TextFormat>> questionTexts_;
  std::vector<QString> questionTitles_;
  // What the user does before answering (another program lets go, say).
  std::function<void()> beforeAnswer_;
  std::unique_ptr<TMainFrm> form_;
  std::unique_ptr<ShipEditor> editor_;
  std::unique_ptr<app::MainFrmEvents> events_;
};

TEST_F(MainWindowTest, StartsOnTheShipPageWithTheCatalogueListedAndTheGroupsDisabled) {
  open();
  EXPECT_EQ(form_->windowHandle()->title(), QStringLiteral("Vellmora Editor"));
  EXPECT_FALSE(form_->windowIcon().isNull());
  EXPECT_EQ(form_->PageControl1->currentWidget(), form_->TbShipEd);
  const QStringList pages = {"Pilot Editor", "Ship Editor", "Mission Editor", "About"};
  ASSERT_EQ(form_->PageControl1->count(), pages.size());
  for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(form_->PageControl1->tabText(i), pages[i]);
  EXPECT_EQ(focused(), form_->PageControl1);

  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("None"));
  EXPECT_EQ(form_->PnlFound->caption(), QStringLiteral("None"));
  EXPECT_EQ(form_->PnlOffset->caption(), QStringLiteral("None"));
  EXPECT_FALSE(form_->PnlMultiplierGroup->isEnabled());
  EXPECT_FALSE(form_->PnlGameValues->isEnabled());
  EXPECT_FALSE(form_->GBAdditional->isEnabled());
  EXPECT_FALSE(form_->BtnUpdate->isEnabled());
  EXPECT_FALSE(form_->UDShield->isEnabled());
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_FALSE(form_->ChkEqShield->isChecked());
  EXPECT_FALSE(form_->ChkEqHyperdrive->isChecked());
  for (const UpDown* spin : form_->spinControls()) {
    EXPECT_EQ(spin->position(), 0);
    EXPECT_EQ(spin->buddy()->text(), QStringLiteral("0"));
  }

  ASSERT_EQ(form_->CboSelect->count(), kCatalogueEntries);
  EXPECT_EQ(form_->CboSelect->currentIndex(), -1);
  for (int position = 0; position < kCatalogueEntries; ++position)
    EXPECT_EQ(form_->CboSelect->itemText(position), CatalogueName(position)) << position;
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MainWindowTest, PickingACraftWithTheMouseShowsItsValuesAndTheStatusTexts) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByMouse(craft.position);
  expectCraftShown(craft);
  EXPECT_EQ(editor_->mode(), ShipEditor::Mode::Browsing);
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_FALSE(form_->BtnUpdate->isEnabled());
}

TEST_F(MainWindowTest, EveryKeyboardStepOfTheSelectorChoosesThatEntry) {
  open();
  const DemoCraft& withoutHyperdrive = FindCraft(true, false);
  chooseByKeyboard(withoutHyperdrive.position);
  expectCraftShown(withoutHyperdrive);
  QTest::keyClick(form_->CboSelect, Qt::Key_Up);
  const int previous = withoutHyperdrive.position - 1;
  ASSERT_FALSE(isNonCraft(previous));
  EXPECT_EQ(form_->PnlPrefix->caption(), CatalogueKey(previous));
  EXPECT_EQ(form_->PnlFound->caption(), QStringLiteral("Found"));
}

// "Searching..." during the scan and "Writing..." during the write are drawn
// before the work that blocks the window.
TEST_F(MainWindowTest, SearchingAndWritingArePaintedWhileTheWorkRuns) {
  open();
  PaintedCaptions recorder(*form_->PnlStatus);
  QStringList& painted = recorder.captions;
  chooseByKeyboard(FindCraft(true, true).position);
  EXPECT_TRUE(painted.contains(QStringLiteral("Searching..."))) << painted.join(", ").toStdString();
  click(form_->UDSpeed->upArrow());
  painted.clear();
  click(form_->BtnUpdate);
  EXPECT_TRUE(painted.contains(QStringLiteral("Writing..."))) << painted.join(", ").toStdString();
  EXPECT_TRUE(painted.contains(QStringLiteral("Write Done"))) << painted.join(", ").toStdString();
}

TEST_F(MainWindowTest, OneSpinArrowClickLocksTheSelectorAndEnablesTheButton) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  const int speed = form_->UDSpeed->position();
  click(form_->UDSpeed->upArrow());
  EXPECT_EQ(form_->UDSpeed->position(), speed + 1);
  EXPECT_EQ(form_->PnlSpeedRate->text(), QString::number(speed + 1));
  EXPECT_FALSE(form_->CboSelect->isEnabled());
  EXPECT_TRUE(form_->BtnUpdate->isEnabled());
  EXPECT_EQ(editor_->mode(), ShipEditor::Mode::Editing);
  EXPECT_EQ(editor_->values().get(Field::SpeedRating), speed + 1);
}

TEST_F(MainWindowTest, TheFirstArrowClickMovesTheFocusFromTheSelectorToThatSpinsBoxUnselected) {
  struct Case {
    UpDown* TMainFrm::*spin;
    bool up;
  };
  const Case cases[] = {{&TMainFrm::UDHull, true},    {&TMainFrm::UDMiss1, true}, {&TMainFrm::UDMiss2, true},
                        {&TMainFrm::UDCounter, false}, {&TMainFrm::UDShield, true}, {&TMainFrm::UDPower, false}};
  const DemoCraft& craft = FindCraft(true, true);
  for (const Case& c : cases) {
    open();
    UpDown* spin = (*form_).*c.spin;
    SCOPED_TRACE(spin->objectName().toStdString());
    chooseByKeyboard(craft.position);
    ASSERT_EQ(focused(), form_->CboSelect);
    click(c.up ? spin->upArrow() : spin->downArrow());
    ASSERT_FALSE(form_->CboSelect->isEnabled());
    EXPECT_EQ(focused(), spin->buddy());
    EXPECT_FALSE(spin->buddy()->hasSelectedText());
  }
}

TEST_F(MainWindowTest, TheMouseWheelOverThePageTabsLeavesThePageAsItIs) {
  open();
  QTabBar* tabs = form_->PageControl1->tabBar();
  for (const int delta : {120, -120, 360, -360}) {
    const QPointF at = tabs->tabRect(1).center();
    QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &wheel);
    EXPECT_EQ(form_->PageControl1->currentWidget(), form_->TbShipEd) << delta;
  }
}

TEST_F(MainWindowTest, TheMissileArrowsUpdateTheTotal) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDMiss1->upArrow());
  click(form_->UDMiss2->upArrow());
  const int total = (craft.raw.get(Field::MissileCapacity) + 1) * (craft.raw.get(Field::MissileMultiplier) + 1);
  EXPECT_EQ(form_->PnlTotalMissile->caption(), QString::number(total));
}

TEST_F(MainWindowTest, PressingTheButtonWritesExactlyTheEditedFields) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  const Bytes before = test::ReadFileBytes(gameFile());

  click(form_->UDSpeed->upArrow());
  click(form_->UDPower->downArrow());
  click(form_->ChkEqHyperdrive);
  ASSERT_FALSE(form_->ChkEqHyperdrive->isChecked());
  click(form_->BtnUpdate);

  CraftAttributes display = ToDisplayUnits(craft.raw);
  Bytes expected = before;
  const auto put16 = [&](int fieldOffset, int value) {
    const auto at = static_cast<std::size_t>(craft.offset + fieldOffset);
    expected[at] = static_cast<std::uint8_t>(value & 0xFF);
    expected[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  };
  put16(fieldInfo(Field::SpeedRating).offset, ToStored(Scale::Speed, display.get(Field::SpeedRating) + 1));
  put16(fieldInfo(Field::Power).offset, craft.raw.get(Field::Power) - 1);
  expected[static_cast<std::size_t>(craft.offset + fieldInfo(Field::Hyperdrive).offset)] = 0;

  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), before);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_FALSE(form_->BtnUpdate->isEnabled());
  // The first write tells where the backup went, through the window's message box.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, MessageKind::Information);
}

TEST_F(MainWindowTest, ANonCraftEntryClearsAndDisables) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  QTest::keyClick(form_->CboSelect, Qt::Key_Home);
  ASSERT_EQ(form_->CboSelect->currentIndex(), 0);
  ASSERT_TRUE(isNonCraft(0));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("None"));
  EXPECT_EQ(form_->PnlFound->caption(), QStringLiteral("None"));
  EXPECT_EQ(form_->PnlOffset->caption(), QStringLiteral("None"));
  EXPECT_EQ(form_->PnlPrefix->caption(), QString());
  EXPECT_EQ(form_->PnlTotalMissile->caption(), QString());
  EXPECT_FALSE(form_->ChkEqShield->isChecked());
  EXPECT_FALSE(form_->ChkEqHyperdrive->isChecked());
  for (const UpDown* spin : form_->spinControls()) EXPECT_EQ(spin->buddy()->text(), QStringLiteral("0"));
  EXPECT_FALSE(form_->PnlMultiplierGroup->isEnabled());
  EXPECT_FALSE(form_->PnlGameValues->isEnabled());
  EXPECT_FALSE(form_->GBAdditional->isEnabled());
  // Arrows of a disabled group do nothing.
  click(form_->UDSpeed->upArrow());
  EXPECT_EQ(form_->UDSpeed->position(), 0);
  EXPECT_TRUE(form_->CboSelect->isEnabled());
}

TEST_F(MainWindowTest, SpinBoundsAndTheThousandsSeparator) {
  open();
  chooseByKeyboard(FindCraft(true, true).position);
  // Positions as the ship editor sets them, then real clicks at the bounds.
  form_->setSpinPosition(kTagPower, 999);
  EXPECT_EQ(form_->PnlPower->text(), QStringLiteral("999"));
  form_->setSpinPosition(kTagPower, 1234);
  EXPECT_EQ(form_->PnlPower->text(), QStringLiteral("1") + QLocale::system().groupSeparator() + QStringLiteral("234"));
  form_->setSpinPosition(kTagPower, 32767);
  click(form_->UDPower->upArrow());
  form_->setSpinPosition(kTagSpeed, 255);
  click(form_->UDSpeed->upArrow());
  form_->setSpinPosition(kTagHull, 0);
  click(form_->UDHull->downArrow());
  EXPECT_EQ(form_->UDPower->position(), 32767);
  EXPECT_EQ(form_->UDSpeed->position(), 255);
  EXPECT_EQ(form_->UDHull->position(), 0);
  // None of these clicks moved anything, so none began an edit.
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_EQ(editor_->mode(), ShipEditor::Mode::Browsing);
  EXPECT_EQ(form_->UDMiss1->maximum(), 255);
  EXPECT_EQ(form_->UDPower->maximum(), 32767);
}

TEST_F(MainWindowTest, TheMissileCapacityArrowsStandLeftOfTheirBuddyAndTheOthersRight) {
  open();
  for (const UpDown* spin : form_->spinControls()) {
    const QRect buddy = spin->buddy()->geometry();
    if (spin == form_->UDMiss1)
      EXPECT_EQ(spin->geometry().right() + 1, buddy.left());
    else
      EXPECT_EQ(buddy.right() + 1, spin->geometry().left()) << spin->objectName().toStdString();
    EXPECT_EQ(spin->parentWidget(), spin->buddy()->parentWidget());
  }
}

TEST_F(MainWindowTest, ClickingABoxEntersItBeforeTheClick) {
  open();
  chooseByKeyboard(FindCraft(true, true).position);
  std::vector<std::string> events;
  QObject::connect(form_->ChkEqHyperdrive, &CheckBox::entered, [&] { events.push_back("entered"); });
  QObject::connect(form_->ChkEqHyperdrive, &CheckBox::toggled, [&](bool) { events.push_back("toggled"); });
  click(form_->ChkEqHyperdrive);
  EXPECT_EQ(events, (std::vector<std::string>{"entered", "toggled"}));
  EXPECT_EQ(editor_->values().get(Field::Hyperdrive), 0);
  EXPECT_FALSE(form_->CboSelect->isEnabled());
  EXPECT_TRUE(form_->BtnUpdate->isEnabled());
  // Unticking the shield box disables its spin control.
  click(form_->ChkEqShield);
  EXPECT_FALSE(form_->UDShield->isEnabled());
  EXPECT_EQ(editor_->values().get(Field::ShieldEquipped), 0);
}

// The object names of `widgets`, so that a failure says which control is where.
std::vector<std::string> NamesOf(const std::vector<QWidget*>& widgets) {
  std::vector<std::string> names;
  for (const QWidget* widget : widgets) names.push_back(widget == nullptr ? "(none)" : widget->objectName().toStdString());
  return names;
}

TEST_F(MainWindowTest, TabOrderSkipsDisabledGroupsBothWays) {
  open();
  QWidget* const pageTabs = form_->PageControl1;
  const auto walk = [&](Qt::KeyboardModifiers modifiers, std::size_t steps) {
    std::vector<QWidget*> visited;
    for (std::size_t i = 0; i < steps; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
      visited.push_back(focused());
    }
    return NamesOf(visited);
  };
  // At start the three groups and the button are disabled.
  EXPECT_EQ(walk(Qt::NoModifier, 2), NamesOf({form_->CboSelect, pageTabs}));
  EXPECT_EQ(walk(Qt::ShiftModifier, 2), NamesOf({form_->CboSelect, pageTabs}));

  chooseByKeyboard(FindCraft(true, true).position);
  pageTabs->setFocus(Qt::TabFocusReason);
  // Entering a check box begins an edit: the selector locks, the button frees.
  const std::vector<QWidget*> forwards = {
      form_->CboSelect,   form_->PnlMissMult, form_->PnlMissCap,  form_->PnlSpeedRate,    form_->PnlAccelerate,
      form_->PnlHullRate, form_->PnlPower,    form_->PnlPitch,    form_->PnlRoll,         form_->PnlLaser2,
      form_->PnlLaser1,   form_->PnlCounter,  form_->ChkEqShield, form_->ChkEqHyperdrive, form_->PnlShield,
      form_->BtnUpdate,   pageTabs,           form_->PnlMissMult};
  EXPECT_EQ(walk(Qt::NoModifier, forwards.size()), NamesOf(forwards));

  const std::vector<QWidget*> backwards = {
      pageTabs,          form_->BtnUpdate,       form_->PnlShield,   form_->ChkEqHyperdrive, form_->ChkEqShield,
      form_->PnlCounter, form_->PnlLaser1,       form_->PnlLaser2,   form_->PnlRoll,         form_->PnlPitch,
      form_->PnlPower,   form_->PnlHullRate,     form_->PnlAccelerate, form_->PnlSpeedRate,  form_->PnlMissCap,
      form_->PnlMissMult, pageTabs};
  EXPECT_EQ(walk(Qt::ShiftModifier, backwards.size()), NamesOf(backwards));
}

TEST_F(MainWindowTest, TheWindowHasAFixedSizeAndNoMaximiseButton) {
  open();
  EXPECT_EQ(form_->size(), QSize(kClientWidth, kClientHeight));
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  form_->resize(500, 700);
  EXPECT_EQ(form_->size(), QSize(kClientWidth, kClientHeight));
  const Qt::WindowFlags flags = form_->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(form_->PageControl1->geometry(), QRect(0, 0, 370, 540));
  const QPoint offCentre = form_->frameGeometry().center() - form_->screen()->availableGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 1);
  // The ship page holds its status bar whole.
  const QRect statusBar = form_->Panel30->geometry();
  EXPECT_LE(statusBar.bottom(), form_->TbShipEd->height() - 1);
}

TEST_F(MainWindowTest, ClosingTheWindowClosesTheGameFileAndKeepsUnwrittenEditsOut) {
  const std::filesystem::path game = gameFile();
  faultyFs_.faults.failClose = [game](const std::filesystem::path& path) { return path == game; };
  open(faultyFs_);
  chooseByKeyboard(FindCraft(true, true).position);
  const Bytes before = test::ReadFileBytes(game);
  click(form_->UDSpeed->upArrow());
  form_->close();
  EXPECT_EQ(test::ReadFileBytes(game), before);
  // Asked once and answered Discard; the close went through FormClose to the
  // editor, whose report shows here.
  EXPECT_EQ(questions_.size(), 1u);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, MessageKind::Error);
}

TEST_F(MainWindowTest, EscapeDiscardsTheEditAndClosingAsksAboutAnUnwrittenOne) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  const Bytes before = test::ReadFileBytes(gameFile());
  EXPECT_TRUE(form_->BtnUpdate->toolTip().contains(QStringLiteral("Esc discards the changes")));
  // Browsing: Escape changes nothing.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Search Done"));

  click(form_->UDSpeed->upArrow());
  click(form_->UDMiss1->upArrow());
  click(form_->ChkEqHyperdrive);
  ASSERT_FALSE(form_->CboSelect->isEnabled());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  const QString undone = QStringLiteral("Edit undone");
  expectCraftShown(craft, undone);
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_FALSE(form_->BtnUpdate->isEnabled());
  // Whole in the status panel, inside its one-pixel bevel, at the window's font.
  EXPECT_LE(QFontMetrics(form_->PnlStatus->font()).horizontalAdvance(undone), form_->PnlStatus->width() - 2);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), before);
  EXPECT_FALSE(std::filesystem::exists(BackupPath(gameFile())));

  // Closing with an unwritten edit asks with Write, Discard and Stay; Stay stays.
  click(form_->UDLaser1->upArrow());
  answer_ = QMessageBox::Cancel;
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), before);

  answer_ = QMessageBox::Save;
  EXPECT_TRUE(form_->close());
  EXPECT_EQ(questions_.size(), 2u);
  Bytes expected = before;
  expected.at(static_cast<std::size_t>(craft.offset + fieldInfo(Field::Laser1).offset)) =
      static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 1);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), before);
}

// A catalogue name is data, not markup: the box shows it as written.
TEST_F(MainWindowTest, AQuestionShowsACatalogueNameWithMarkupAsWritten) {
  const DemoCraft& craft = FindCraft(true, true);
  const std::filesystem::path catalogueFile = CataloguePath(folder_.path());
  CraftCatalogue catalogue = CraftCatalogue::parse(test::ReadFileBytes(catalogueFile));
  const std::string name = "<b>Sparrow</b> <i>Mk II";
  catalogue.setEntry(craft.position, {name, catalogue.key(craft.position)});
  test::WriteFileBytes(catalogueFile, catalogue.serialize());
  open();
  chooseByKeyboard(craft.position);
  const Bytes before = test::ReadFileBytes(gameFile());
  click(form_->UDSpeed->upArrow());
  answer_ = QMessageBox::Cancel;
  EXPECT_FALSE(form_->close());
  EXPECT_EQ(test::ReadFileBytes(gameFile()), before);
  EXPECT_FALSE(std::filesystem::exists(BackupPath(gameFile())));
  ASSERT_EQ(questionTexts_.size(), 1u);
  EXPECT_TRUE(questionTexts_[0].first.contains(QString::fromStdString(name))) << questionTexts_[0].first.toStdString();
  EXPECT_EQ(questionTexts_[0].second, Qt::PlainText);
}

TEST_F(MainWindowTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  faultyFs_.faults.failWrite = [](const std::filesystem::path&, std::uint64_t) -> bool {
    throw std::runtime_error("the disk caught fire");
  };
  open(faultyFs_);
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDSpeed->upArrow());
  click(form_->BtnUpdate);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back().kind, MessageKind::Error);
  EXPECT_EQ(messages_.back().text, QStringLiteral("the disk caught fire"));
  // The window still answers.
  chooseByKeyboard(craft.position + 1);
  EXPECT_EQ(form_->PnlPrefix->caption(), CatalogueKey(craft.position + 1));
}

TEST_F(MainWindowTest, StartingWithoutTheGameFilesShowsTheMessagesWithoutBlocking) {
  std::filesystem::remove(gameFile());
  std::filesystem::remove(CataloguePath(folder_.path()));
  start_.given = folder_.path();
  open();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].kind, MessageKind::Error);
  EXPECT_EQ(messages_[1].kind, MessageKind::Error);
  EXPECT_EQ(form_->CboSelect->count(), 0);
}

// The context menu opened by a real event, its command clicked; then the shortcut.
TEST_F(MainWindowTest, TheContextMenuAndItsShortcutOpenAnotherGameFolder) {
  test::TempDir other;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), other.path()).ok());
  open();
  const QPoint at(40, 100);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, form_->GroupBox1->mapToGlobal(at));
  QApplication::sendEvent(form_->GroupBox1, &event);
  QMenu* menu = form_->contextMenu();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QAction* open = form_->commandAction(Command::OpenGameFolder);
  ASSERT_TRUE(menu->actions().contains(open));
  EXPECT_TRUE(open->isEnabled());
  EXPECT_EQ(open->text(), QStringLiteral("Open game folder..."));
  EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
  EXPECT_TRUE(open->toolTip().endsWith(QStringLiteral("(Ctrl+O)"))) << open->toolTip().toStdString();
  dialogAnswers_ = {PathToQString(other.path())};
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
  EXPECT_EQ(dialogs_, QStringList{QStringLiteral("Choose the game folder")});
  const QString name = PathToQString(other.path().filename());
  // The platform's one dash, the one it puts in the dialogs' titles.
  EXPECT_EQ(form_->windowHandle()->title(), name + TitleSeparator() + QStringLiteral("Vellmora Editor"));
  EXPECT_TRUE(form_->Panel30->toolTip().contains(PathToQString(other.path())));
  EXPECT_EQ(form_->CboSelect->count(), kCatalogueEntries);
  EXPECT_EQ(rememberedFolder(), PathToQString(other.path()));
  // Ctrl+O wherever the focus is; cancelled, the folder stays.
  form_->CboSelect->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form_->CboSelect, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs_.size(), 2);
  EXPECT_EQ(editor_->gameFolder(), other.path());
}

// Started away from the game (from a desktop menu), the folder kept in the settings.
TEST_F(MainWindowTest, StartedAwayFromTheGameItOpensTheRememberedFolder) {
  test::TempDir home;
  start_ = StartFolder{std::nullopt, home.path()};
  QSettings(settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("gameFolder"), PathToQString(folder_.path()));
  open();
  EXPECT_TRUE(dialogs_.isEmpty());
  EXPECT_EQ(editor_->gameFolder(), folder_.path());
  EXPECT_EQ(form_->CboSelect->count(), kCatalogueEntries);
  EXPECT_TRUE(messages_.empty());
}

// A folder is kept for the next run only once it is shown to hold the game:
// a wrong one picked and then cancelled leaves nothing kept.
TEST_F(MainWindowTest, AFolderIsRememberedOnlyOnceItHoldsTheGame) {
  test::TempDir home;
  test::TempDir wrong;
  start_ = StartFolder{std::nullopt, home.path()};
  dialogAnswers_ = {PathToQString(wrong.path())};
  open();
  EXPECT_TRUE(editor_->stopped());
  EXPECT_EQ(dialogs_.size(), 2);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].title, QStringLiteral("Not the game folder"));
  EXPECT_TRUE(rememberedFolder().isEmpty()) << rememberedFolder().toStdString();

  // A wrong one, then the game's: that one is kept.
  messages_.clear();
  dialogs_.clear();
  dialogAnswers_ = {PathToQString(wrong.path()), PathToQString(folder_.path())};
  open();
  EXPECT_FALSE(editor_->stopped());
  EXPECT_EQ(editor_->gameFolder(), folder_.path());
  EXPECT_EQ(rememberedFolder(), PathToQString(folder_.path()));
}

// The folder kept from the last run is checked before it is used: gone, it
// is said so and the user picks again.
TEST_F(MainWindowTest, ARememberedFolderThatNoLongerHoldsTheGameIsNotUsed) {
  test::TempDir home;
  test::TempDir gone;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), gone.path()).ok());
  std::filesystem::remove(GameFilePath(gone.path()));
  start_ = StartFolder{std::nullopt, home.path()};
  QSettings(settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("gameFolder"), PathToQString(gone.path()));
  dialogAnswers_ = {PathToQString(folder_.path())};
  open();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, MessageKind::Warning);
  EXPECT_EQ(messages_[0].title, QStringLiteral("Game folder gone"));
  EXPECT_TRUE(messages_[0].text.contains(PathToQString(gone.path()))) << messages_[0].text.toStdString();
  EXPECT_EQ(dialogs_, QStringList{QStringLiteral("Choose the game folder")});
  EXPECT_EQ(editor_->gameFolder(), folder_.path());
  EXPECT_EQ(form_->CboSelect->count(), kCatalogueEntries);
  EXPECT_EQ(rememberedFolder(), PathToQString(folder_.path()));
}

// A mod file for the demo game: Laser1 of `craft` from its value to `value`.
std::filesystem::path WriteMod(const std::filesystem::path& file, const DemoCraft& craft, int value) {
  const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
  const mods::ModFile mod{"test",
                          {{craft.position, catalogue.name(craft.position), catalogue.key(craft.position),
                            craft.offset, {{Field::Laser1, value, craft.raw.get(Field::Laser1)}}}},
                          {}};
  test::WriteText(file, mods::FormatModFile(mod));
  return file;
}

std::size_t Laser1At(const DemoCraft& craft) {
  return static_cast<std::size_t>(craft.offset + fieldInfo(Field::Laser1).offset);
}

// Ctrl+M and a dropped file open the preview; its buttons decide.
TEST_F(MainWindowTest, AModFileByShortcutOrDropIsPreviewedAndAppliedByItsButtons) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  const std::filesystem::path mod = WriteMod(folder_.path() / "friend.json", craft, craft.raw.get(Field::Laser1) + 1);
  const Bytes before = test::ReadFileBytes(gameFile());
  EXPECT_TRUE(form_->commandAction(Command::ApplyModFile)->toolTip().endsWith(QStringLiteral("(Ctrl+M)")));

  // Dropped, and cancelled: nothing written.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(PathToQString(mod))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &drop);
  ASSERT_EQ(previews_.size(), 1);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), before));
  EXPECT_FALSE(std::filesystem::exists(BackupPath(gameFile())));

  // Ctrl+M, the open dialog, then Apply.
  dialogAnswers_ = {PathToQString(mod)};
  previewButton_ = [](ModPreviewDialog& preview) {
    EXPECT_EQ(preview.Fields->rowCount(), 1);
    EXPECT_EQ(preview.Fields->item(0, 4)->text(), QStringLiteral("Will change"));
    EXPECT_TRUE(preview.BtnApply->isEnabled());
    EXPECT_FALSE(preview.BtnApplyAnyway->isVisible());
    return preview.BtnApply;
  };
  // The preview was a window of its own; the keys go to the main window again.
  QApplication::setActiveWindow(form_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_->CboSelect, Qt::Key_M, Qt::ControlModifier);
  ASSERT_FALSE(dialogs_.isEmpty());
  EXPECT_EQ(dialogs_.back(), QStringLiteral("Apply mod file"));
  ASSERT_EQ(previews_.size(), 2);
  Bytes expected = before;
  expected.at(Laser1At(craft)) = static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 1);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), expected));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), before));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Applied 1 craft"));
  EXPECT_EQ(form_->PnlLaser1->text(), QString::number(craft.raw.get(Field::Laser1) + 1));
}

// A mod made against other values: only Apply anyway writes it.
TEST_F(MainWindowTest, ApplyAnywayIsOfferedOnlyWhenStartingValuesDiffer) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  const std::filesystem::path mod = WriteMod(folder_.path() / "friend.json", craft, craft.raw.get(Field::Laser1) + 1);
  Bytes game = test::ReadFileBytes(gameFile());
  game.at(Laser1At(craft)) = static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 5);
  test::WriteFileBytes(gameFile(), game);
  previewButton_ = [](ModPreviewDialog& preview) {
    EXPECT_FALSE(preview.BtnApply->isEnabled());
    EXPECT_TRUE(preview.BtnApplyAnyway->isVisible());
    EXPECT_TRUE(preview.Fields->item(0, 4)->text().startsWith(QStringLiteral("Changed in this game: the mod was made for")));
    return preview.BtnApplyAnyway;
  };
  form_->filesDropped({PathToQString(mod)});
  ASSERT_EQ(previews_.size(), 1);
  EXPECT_EQ(test::ReadFileBytes(gameFile()).at(Laser1At(craft)), craft.raw.get(Field::Laser1) + 1);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), game));
}

// A refused row takes Apply anyway away even where starting values differ;
// a click that reaches the hidden button anyway writes nothing.
TEST_F(MainWindowTest, NeitherApplyNorApplyAnywayIsOfferedWhileARowIsRefused) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  const CraftCatalogue& catalogue = BuildDemoGame().catalogue;
  const mods::ModFile mod{"test",
                          {{craft.position, catalogue.name(craft.position), catalogue.key(craft.position),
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
    EXPECT_TRUE(preview.Fields->item(0, 4)->text().startsWith(QStringLiteral("Changed in this game: the mod was made for")));
    EXPECT_TRUE(preview.Fields->item(1, 4)->text().startsWith(QStringLiteral("Cannot be applied: ")));
    EXPECT_FALSE(preview.BtnApply->isEnabled());
    EXPECT_FALSE(preview.BtnApplyAnyway->isVisible());
    preview.BtnApplyAnyway->click();
    return preview.BtnCancel;
  };
  form_->filesDropped({PathToQString(file)});
  ASSERT_EQ(previews_.size(), 1);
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
  const std::filesystem::path second = WriteMod(folder_.path() / "second.json", craft, laser + 2);
  const Bytes before = test::ReadFileBytes(gameFile());
  previewButton_ = [&](ModPreviewDialog& preview) {
    EXPECT_EQ(preview.Fields->rowCount(), 2);
    EXPECT_EQ(preview.Fields->item(1, 5)->text(), QStringLiteral("set by layer 1, first.json: %1 -> %2").arg(laser).arg(laser + 2));
    EXPECT_FALSE(preview.BtnApply->isEnabled());
    EXPECT_TRUE(preview.BtnApplyAnyway->isVisible());
    return preview.BtnApplyAnyway;
  };
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(PathToQString(first)), QUrl::fromLocalFile(PathToQString(second))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &drop);
  ASSERT_EQ(previews_.size(), 1);
  EXPECT_TRUE(previews_[0].contains(QStringLiteral("first.json"))) << previews_[0].toStdString();
  EXPECT_TRUE(previews_[0].contains(QStringLiteral("second.json"))) << previews_[0].toStdString();
  Bytes expected = before;
  expected.at(Laser1At(craft)) = static_cast<std::uint8_t>(laser + 2);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), expected));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), before));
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
  click(form_->UDLaser1->upArrow());
  click(form_->BtnUpdate);
  for (const Command command : {Command::ExportChanges, Command::RevertCraft, Command::RestoreOriginal})
    EXPECT_TRUE(form_->commandAction(command)->isEnabled());

  // Ctrl+E: the save dialog names the file.
  const std::filesystem::path exported = folder_.path() / "mine.json";
  dialogAnswers_ = {PathToQString(exported)};
  QTest::keyClick(form_->CboSelect, Qt::Key_E, Qt::ControlModifier);
  ASSERT_FALSE(dialogs_.isEmpty());
  EXPECT_EQ(dialogs_.back(), QStringLiteral("Export changes"));
  EXPECT_TRUE(test::ReadText(exported).find("\"Laser1\"") != std::string::npos);

  // Revert from the context menu, confirmed.
  answer_ = QMessageBox::Yes;
  form_->commandAction(Command::RevertCraft)->trigger();
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), original));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Reverted"));
  EXPECT_EQ(form_->PnlLaser1->text(), QString::number(craft.raw.get(Field::Laser1)));

  // Restore, declined, then confirmed.
  click(form_->UDLaser1->upArrow());
  click(form_->BtnUpdate);
  answer_ = QMessageBox::Cancel;
  form_->commandAction(Command::RestoreOriginal)->trigger();
  EXPECT_NE(test::ReadFileBytes(gameFile()), original);
  answer_ = QMessageBox::Yes;
  form_->commandAction(Command::RestoreOriginal)->trigger();
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(gameFile()), original));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(gameFile())), original));
}

// Every interface a screen reader reaches from the window, depth first.
void Walk(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& found) {
  if (node == nullptr) return;
  found.push_back(node);
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), found);
}

TEST_F(MainWindowTest, AScreenReaderFindsEveryControlByNameReadsEveryCaptionAndHearsTheStatus) {
  open();
  std::vector<std::pair<QString, QString>> heard;  // panel, text, in the order told
  ListenAsScreenReader([&](QAccessibleEvent& event) {
    if (event.type() == QAccessible::NameChanged)
      heard.emplace_back(event.object()->objectName(), event.accessibleInterface()->text(QAccessible::Name));
  });
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDSpeed->upArrow());
  click(form_->BtnUpdate);
  ListenAsScreenReader({});
  // Every page opened once from the keyboard, Ctrl+Tab round to the Ship
  // Editor page again: a page's controls are made when it is first opened.
  form_->PageControl1->setFocus(Qt::TabFocusReason);
  for (int page = 0; page < form_->PageControl1->count(); ++page)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  ASSERT_EQ(form_->PageControl1->currentWidget(), form_->TbShipEd);

  struct Focusable {
    QAccessible::Role role;
    QString name;
    QString description;  // a part of it, where there is one
  };
  const std::map<QString, Focusable> focusable = {
      {"PageControl1", {QAccessible::Client, "Pages", ""}},
      {"qt_tabwidget_tabbar", {QAccessible::PageTabList, "Ship Editor", ""}},
      {"ScrollLeftButton", {QAccessible::Button, "Scroll Left", ""}},
      {"ScrollRightButton", {QAccessible::Button, "Scroll Right", ""}},
      // Named by the craft picked, labelled "Craft".
      {"CboSelect", {QAccessible::ComboBox, CatalogueName(craft.position), ""}},
      {"Craft list", {QAccessible::List, "Craft list", ""}},
      {"PnlMissCap", {QAccessible::EditableText, "Missile capacity", "total missiles"}},
      {"PnlMissMult", {QAccessible::EditableText, "Missile multiplier", "total missiles"}},
      {"PnlSpeedRate", {QAccessible::EditableText, "Speed rating", "Factor 2.25"}},
      {"PnlAccelerate", {QAccessible::EditableText, "Acceleration", "Factor 2.25"}},
      {"PnlHullRate", {QAccessible::EditableText, "Hull rating", "Factor 105"}},
      {"PnlPower", {QAccessible::EditableText, "Power", "No idea what this is"}},
      {"PnlPitch", {QAccessible::EditableText, "Pitch", "Maneuverability"}},
      {"PnlRoll", {QAccessible::EditableText, "Roll", "Maneuverability"}},
      {"PnlLaser1", {QAccessible::EditableText, "Laser 1 (primary)", "No factor"}},
      {"PnlLaser2", {QAccessible::EditableText, "Laser 2 (secondary)", "No factor"}},
      {"PnlCounter", {QAccessible::EditableText, "Countermeasure", "No factor"}},
      {"PnlShield", {QAccessible::EditableText, "Shield rating", "Factor 50"}},
      {"ChkEqShield", {QAccessible::CheckBox, "Equipped with shield system", ""}},
      {"ChkEqHyperdrive", {QAccessible::CheckBox, "Equipped with Hyperdrive", ""}},
      {"BtnUpdate", {QAccessible::Button, "Click here to update current craft's attributes", "Esc discards"}},
  };
  std::vector<QAccessibleInterface*> tree;
  Walk(QAccessible::queryAccessibleInterface(form_.get()), tree);
  std::set<QString> names;
  std::set<QObject*> reached;
  for (QAccessibleInterface* node : tree) {
    auto* widget = qobject_cast<QWidget*>(node->object());
    if (widget == nullptr) continue;  // a tab or a list item, named by its text
    reached.insert(widget);
    if (!node->state().focusable) continue;
    const QString key = widget->objectName().isEmpty() ? node->text(QAccessible::Name) : widget->objectName();
    SCOPED_TRACE(key.toStdString());
    const auto row = focusable.find(key);
    ASSERT_NE(row, focusable.end()) << "a focusable control the table does not know";
    EXPECT_EQ(node->role(), row->second.role);
    EXPECT_EQ(node->text(QAccessible::Name), row->second.name);
    EXPECT_TRUE(node->text(QAccessible::Description).contains(row->second.description))
        << node->text(QAccessible::Description).toStdString();
    EXPECT_TRUE(names.insert(node->text(QAccessible::Name)).second) << "named twice";
  }
  EXPECT_EQ(names.size(), focusable.size());
  // The arrows are named after their row.
  for (const UpDown* spin : form_->spinControls()) {
    const QString row = spin->buddy()->accessibleName();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(spin->upArrow())->text(QAccessible::Name), row + ", up");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(spin->downArrow())->text(QAccessible::Name), row + ", down");
  }
  // The panels that hold others read as what they hold.
  const std::pair<BevelPanel*, const char*> holders[] = {
      {form_->Panel1, "Attributes"}, {form_->Panel30, "Status bar"}, {form_->Panel25, "About"},
      {form_->Panel41, "Comments"},  {form_->Panel39, "Disclaimer"}};
  for (const auto& [panel, name] : holders) {
    ASSERT_NE(panel, nullptr) << name;
    EXPECT_TRUE(reached.count(panel)) << name;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name), name);
  }
  // Every caption reads as text, on every page.
  for (QWidget* widget : form_->findChildren<QWidget*>()) {
    QString caption;
    if (auto* panel = qobject_cast<BevelPanel*>(widget); panel != nullptr && panel->accessibleName().isEmpty())
      caption = panel->caption();
    else if (auto* label = qobject_cast<QLabel*>(widget))
      caption = label->text();
    else
      continue;
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_TRUE(reached.count(widget));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    EXPECT_EQ(node->text(QAccessible::Name), caption);
  }
  // The status panels lie in a status bar and tell each change of text.
  QAccessibleInterface* status = QAccessible::queryAccessibleInterface(form_->PnlStatus);
  EXPECT_EQ(status->parent()->role(), QAccessible::StatusBar);
  std::vector<QString> told;
  for (const auto& [panel, text] : heard)
    if (panel == QStringLiteral("PnlStatus")) told.push_back(text);
  EXPECT_EQ(told, (std::vector<QString>{"Searching...", "Search Done", "Writing...", "Write Done"}));
  EXPECT_TRUE(std::count(heard.begin(), heard.end(), std::make_pair(QStringLiteral("PnlFound"), QStringLiteral("Found"))));
  // The selector reads as its name, with the craft picked as its value.
  QAccessibleInterface* selector = QAccessible::queryAccessibleInterface(form_->CboSelect);
  EXPECT_EQ(selector->text(QAccessible::Value), CatalogueName(craft.position));
}

TEST_F(MainWindowTest, EnterKeypadEnterAndSpacePressTheFocusedWriteButton) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, {}}};
  const DemoCraft& craft = FindCraft(true, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    open();
    chooseByKeyboard(craft.position);
    click(form_->UDLaser1->upArrow());
    const Bytes before = test::ReadFileBytes(gameFile());
    form_->BtnUpdate->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form_->BtnUpdate, c.key, c.modifiers);
    EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
    EXPECT_NE(test::ReadFileBytes(gameFile()), before);
    EXPECT_FALSE(form_->BtnUpdate->isEnabled());
  }
}

// The close question's buttons by their words, each pressed by the keyboard
// on the real box.
TEST_F(MainWindowTest, EnterAndKeypadEnterPressTheFocusedButtonOfTheCloseQuestion) {
  struct Case {
    const char* button;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool closes;
  };
  const Case cases[] = {{"Stay", Qt::Key_Return, {}, false},
                        {"Stay", Qt::Key_Enter, Qt::KeypadModifier, false},
                        {"Discard", Qt::Key_Enter, Qt::KeypadModifier, true},
                        {"Write", Qt::Key_Return, {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    open();
    chooseByKeyboard(FindCraft(true, true).position);
    click(form_->UDSpeed->upArrow());
    QStringList words;
    form_->setQuestionHandler([&](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons()) words.append(button->text());
      box.show();
      QAbstractButton* chosen = nullptr;
      for (QAbstractButton* button : box.buttons())
        if (button->text() == QString::fromLatin1(c.button)) chosen = button;
      if (chosen == nullptr) return QMessageBox::Cancel;
      chosen->setFocus(Qt::TabFocusReason);
      QTest::keyClick(chosen, c.key, c.modifiers);
      return box.standardButton(box.clickedButton());
    });
    EXPECT_EQ(form_->close(), c.closes);
    words.sort();
    EXPECT_EQ(words, (QStringList{"Discard", "Stay", "Write"}));
  }
}

TEST_F(MainWindowTest, TheTitleMarksUnwrittenEditsAndTheLockedSelectorSaysWhy) {
  open();
  chooseByKeyboard(FindCraft(true, true).position);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool unwritten;
    const char* status;
  };
  const Step steps[] = {
      {"an arrow", [&] { click(form_->UDSpeed->upArrow()); }, true, "Search Done"},
      {"Enter on the button",
       [&] {
         form_->BtnUpdate->setFocus(Qt::TabFocusReason);
         QTest::keyClick(form_->BtnUpdate, Qt::Key_Return);
       },
       false, "Write Done"},
      {"another arrow", [&] { click(form_->UDHull->downArrow()); }, true, "Write Done"},
      {"Esc", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false, "Edit undone"},
      {"Tab into a box", [&] { form_->ChkEqShield->setFocus(Qt::TabFocusReason); }, true, "Edit undone"},
      {"Esc again", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false, "Edit undone"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(form_->windowHandle()->title(), step.unwritten ? QStringLiteral("*Vellmora Editor") : QStringLiteral("Vellmora Editor"));
    EXPECT_EQ(form_->isWindowModified(), step.unwritten);
    EXPECT_EQ(form_->CboSelect->isEnabled(), !step.unwritten);
    EXPECT_EQ(form_->CboSelect->toolTip().contains(QStringLiteral("Esc")), step.unwritten);
    EXPECT_EQ(form_->PnlStatus->caption(), QString::fromLatin1(step.status));
  }
}

// The values of a known craft, found by the caption of their row as a user
// reads the window: the edit boxes level with the caption, left to right.
TEST_F(MainWindowTest, EveryRowShowsThePickedCraftsValueBesideItsCaption) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByMouse(craft.position);
  const CraftAttributes shown = ToDisplayUnits(craft.raw);
  const std::pair<const char*, std::vector<int>> rows[] = {
      {"Missile Capacity", {shown.get(Field::MissileCapacity), shown.get(Field::MissileMultiplier)}},
      {"Speed Rating", {shown.get(Field::SpeedRating)}},
      {"Acceleration", {shown.get(Field::Acceleration)}},
      {"Hull Rating", {shown.get(Field::HullRating)}},
      {"No idea what this is", {shown.get(Field::Power)}},
      {"Pitch", {shown.get(Field::Pitch)}},
      {"Roll", {shown.get(Field::Roll)}},
      {"Laser 1 (Primary)", {shown.get(Field::Laser1)}},
      {"Laser 2 (Secondary)", {shown.get(Field::Laser2)}},
      {"Countermeasure", {shown.get(Field::Countermeasure)}},
      {"Shield Rating", {shown.get(Field::ShieldRating)}},
  };
  const auto inWindow = [&](const QWidget& widget) { return QRect(widget.mapTo(form_.get(), QPoint()), widget.size()); };
  for (const auto& [caption, values] : rows) {
    SCOPED_TRACE(caption);
    std::vector<BevelPanel*> captions;
    for (BevelPanel* panel : form_->TbShipEd->findChildren<BevelPanel*>())
      if (panel->caption() == QString::fromLatin1(caption)) captions.push_back(panel);
    ASSERT_EQ(captions.size(), 1u);
    const QRect row = inWindow(*captions.front());
    std::vector<QLineEdit*> boxes;
    for (QLineEdit* box : form_->TbShipEd->findChildren<QLineEdit*>()) {
      const int middle = inWindow(*box).center().y();
      if (middle >= row.top() && middle <= row.bottom()) boxes.push_back(box);
    }
    std::sort(boxes.begin(), boxes.end(), [&](QLineEdit* a, QLineEdit* b) { return inWindow(*a).x() < inWindow(*b).x(); });
    QStringList expected;
    QStringList texts;
    for (const int value : values) expected.append(FormatPosition(value, QLocale::system().groupSeparator()));
    for (const QLineEdit* box : boxes) texts.append(box->text());
    EXPECT_EQ(texts, expected);
  }
}

// Runs the event loop until `done` holds, for at most `limit`.
template <class Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limit.count()) QTest::qWait(20);
  return done();
}

std::size_t FieldAt(const DemoCraft& craft, Field field) {
  return static_cast<std::size_t>(craft.offset + fieldInfo(field).offset);
}

// Another editor holds the lock; the click on the write button returns at
// once, and the window goes on painting and taking input while it waits.
class MainWindowLockWaitTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    open();
    chooseByKeyboard(craft_.position);
    before_ = test::ReadFileBytes(gameFile());
    click(form_->UDLaser1->upArrow());
    auto other = GameFile::open(OsFileSystem(), gameFile());
    ASSERT_TRUE(other.ok()) << other.error().describe();
    other_.emplace(std::move(other).value());
    lock_.emplace(other_->lockForWriting().value());
    click(form_->BtnUpdate);
  }
  void expectWaiting() {
    EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Waiting for another editor..."));
    EXPECT_TRUE(form_->TmrLockWait->isActive());
    EXPECT_FALSE(form_->PnlGameValues->isEnabled());
    EXPECT_FALSE(form_->BtnUpdate->isEnabled());
    EXPECT_FALSE(form_->CboSelect->isEnabled());
    EXPECT_EQ(test::ReadFileBytes(gameFile()), before_);
  }

  const DemoCraft& craft_ = FindCraft(true, true);
  Bytes before_;
  std::optional<GameFile> other_;
  std::optional<GameFileLock> lock_;
};

TEST_F(MainWindowLockWaitTest, TheWindowAnswersWhileItWaitsThenWrites) {
  expectWaiting();
  // Whole in the narrow status panel, inside its one-pixel bevel.
  EXPECT_LE(QFontMetrics(form_->PnlStatus->captionFont()).horizontalAdvance(form_->PnlStatus->caption()),
            form_->PnlStatus->width() - 2);
  // Input is handled and the status painted while the other editor writes.
  PaintedCaptions recorder(*form_->PnlStatus);
  const QStringList& painted = recorder.captions;
  QTest::mouseClick(form_->PageControl1->tabBar(), Qt::LeftButton, {},
                    form_->PageControl1->tabBar()->tabRect(3).center());
  EXPECT_EQ(form_->PageControl1->currentWidget(), form_->TabSheet1);
  QTest::mouseClick(form_->PageControl1->tabBar(), Qt::LeftButton, {},
                    form_->PageControl1->tabBar()->tabRect(1).center());
  form_->PnlStatus->update();
  QTest::qWait(300);
  EXPECT_TRUE(painted.contains(QStringLiteral("Waiting for another editor..."))) << painted.join(", ").toStdString();
  expectWaiting();

  lock_.reset();
  ASSERT_TRUE(WaitUntil([this] { return form_->PnlStatus->caption() == QStringLiteral("Write Done"); }))
      << form_->PnlStatus->caption().toStdString();
  EXPECT_FALSE(form_->TmrLockWait->isActive());
  EXPECT_TRUE(form_->PnlGameValues->isEnabled());
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  Bytes expected = before_;
  expected.at(FieldAt(craft_, Field::Laser1)) = static_cast<std::uint8_t>(craft_.raw.get(Field::Laser1) + 1);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), before_);
}

TEST_F(MainWindowLockWaitTest, EscapeEndsTheWaitAndWritesNothing) {
  expectWaiting();
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Edit undone"));
  EXPECT_FALSE(form_->TmrLockWait->isActive());
  EXPECT_EQ(form_->UDLaser1->position(), craft_.raw.get(Field::Laser1));
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  lock_.reset();
  QTest::qWait(300);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Edit undone"));
  EXPECT_EQ(test::ReadFileBytes(gameFile()), before_);
  EXPECT_FALSE(std::filesystem::exists(BackupPath(gameFile())));
}

TEST_F(MainWindowTest, AfterAWriteTheWindowShowsWhatAnotherProgramChanged) {
  open();
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDLaser1->upArrow());
  // Another program changes the craft's Roll meanwhile.
  Bytes theirs = test::ReadFileBytes(gameFile());
  const auto roll = static_cast<std::uint8_t>(craft.raw.get(Field::Roll) + 7);
  theirs.at(FieldAt(craft, Field::Roll)) = roll;
  test::WriteFileBytes(gameFile(), theirs);
  click(form_->BtnUpdate);

  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
  EXPECT_EQ(form_->UDRoll->position(), roll);
  EXPECT_EQ(form_->PnlRoll->text(), QString::number(roll));
  Bytes expected = theirs;
  expected.at(FieldAt(craft, Field::Laser1)) = static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 1);
  EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
  ASSERT_EQ(messages_.size(), 2u);  // this, then the backup note
  EXPECT_EQ(messages_[0].kind, MessageKind::Warning);
  EXPECT_EQ(messages_[0].title, QStringLiteral("Changed by another program"));
  EXPECT_TRUE(messages_[0].text.contains(QStringLiteral("Roll was changed by another program")))
      << messages_[0].text.toStdString();
  EXPECT_EQ(messages_[1].title, QStringLiteral("Backup made"));
}

TEST_F(MainWindowTest, BrowsingAReadOnlyGameFileDisablesTheArrowsBoxesAndButtonWithATip) {
  const std::filesystem::path game = gameFile();
  faultyFs_.faults.failOpen = [game](const std::filesystem::path& path, OpenMode mode) {
    return path == game && mode == OpenMode::Update;
  };
  open(faultyFs_);
  // Asked once, with Retry; answered Cancel, it browses.
  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], QMessageBox::Retry | QMessageBox::Cancel);
  EXPECT_EQ(questionTitles_[0], QStringLiteral("Game file cannot be changed"));
  EXPECT_TRUE(questionTexts_[0].first.contains(QStringLiteral("nothing will be written")));
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  expectCraftShown(craft, QStringLiteral("Search Done"), false);
  const Bytes before = test::ReadFileBytes(game);
  // Said where the user looks: the title (the program's name last) and the status bar's tip.
  EXPECT_EQ(form_->windowHandle()->title(), QStringLiteral("(read-only)") + TitleSeparator() + QStringLiteral("Vellmora Editor"));
  EXPECT_TRUE(form_->Panel30->toolTip().contains(QStringLiteral("Read-only"))) << form_->Panel30->toolTip().toStdString();
  EXPECT_TRUE(form_->Panel30->toolTip().contains(QStringLiteral("Permission denied")));
  // The arrows are drawn as disabled arrows are, not as live ones.
  UpDown live(form_->PnlGameValues);
  live.setGeometry(form_->UDLaser1->geometry());
  live.show();
  EXPECT_NE(form_->UDLaser1->grab().toImage(), live.grab().toImage());

  std::vector<QWidget*> locked(form_->spinControls().begin(), form_->spinControls().end());
  locked.insert(locked.end(), form_->equipmentBoxes().begin(), form_->equipmentBoxes().end());
  locked.push_back(form_->BtnUpdate);
  for (QWidget* widget : locked) {
    EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_TRUE(widget->toolTip().contains(QStringLiteral("Permission denied"))) << widget->objectName().toStdString();
  }
  // The tip shows over a disabled arrow too.
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), form_->UDLaser1->upArrow()->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(form_->UDLaser1->upArrow(), &help);
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Values can only be browsed"))) << QToolTip::text().toStdString();
  QToolTip::hideText();

  click(form_->UDLaser1->upArrow());
  click(form_->ChkEqHyperdrive);
  EXPECT_EQ(form_->UDLaser1->position(), craft.raw.get(Field::Laser1));
  EXPECT_TRUE(form_->ChkEqHyperdrive->isChecked());
  EXPECT_TRUE(form_->CboSelect->isEnabled());
  EXPECT_EQ(test::ReadFileBytes(game), before);
  EXPECT_FALSE(std::filesystem::exists(BackupPath(game)));
}

// Made writable while the question is open, the file opens for writing on Retry.
TEST_F(MainWindowTest, RetryOpensAGameFileMadeWritableMeanwhile) {
  const std::filesystem::path game = gameFile();
  faultyFs_.faults.failOpen = [game](const std::filesystem::path& path, OpenMode mode) {
    return path == game && mode == OpenMode::Update;
  };
  answer_ = QMessageBox::Retry;
  beforeAnswer_ = [this] { faultyFs_.faults.failOpen = nullptr; };
  open(faultyFs_);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(form_->windowHandle()->title(), QStringLiteral("Vellmora Editor"));
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("None"));
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  expectCraftShown(craft);
  click(form_->UDLaser1->upArrow());
  click(form_->BtnUpdate);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
}

// Browsed, then made writable: opening the game folder again picks it up.
TEST_F(MainWindowTest, OpeningTheFolderAgainPicksUpAGameFileMadeWritable) {
  const std::filesystem::path game = gameFile();
  faultyFs_.faults.failOpen = [game](const std::filesystem::path& path, OpenMode mode) {
    return path == game && mode == OpenMode::Update;
  };
  answer_ = QMessageBox::Cancel;
  open(faultyFs_);
  const QString ownTip = QStringLiteral("Writes the values shown into the game file. Esc discards the changes.");
  ASSERT_NE(form_->BtnUpdate->toolTip(), ownTip);
  faultyFs_.faults.failOpen = nullptr;
  dialogAnswers_ = {PathToQString(folder_.path())};
  form_->commandAction(Command::OpenGameFolder)->trigger();
  ASSERT_EQ(dialogs_.size(), 1);
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_FALSE(form_->windowHandle()->title().contains(QStringLiteral("read-only")))
      << form_->windowHandle()->title().toStdString();
  EXPECT_FALSE(form_->Panel30->toolTip().contains(QStringLiteral("Read-only")));
  EXPECT_EQ(form_->BtnUpdate->toolTip(), ownTip);
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  expectCraftShown(craft);
  for (const UpDown* spin : form_->spinControls()) {
    EXPECT_TRUE(spin->isEnabled()) << spin->objectName().toStdString();
    EXPECT_TRUE(spin->toolTip().isEmpty()) << spin->objectName().toStdString();
  }
  click(form_->UDLaser1->upArrow());
  click(form_->BtnUpdate);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
}

// While "Write failed" is open, the window already is as its advice says:
// the edit open, so the button retries.
TEST_F(MainWindowTest, AfterAFailedWriteTheEditIsOpenWhileTheMessageIsReadAndTheButtonRetries) {
  const std::filesystem::path game = gameFile();
  open(faultyFs_);
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDLaser1->upArrow());
  faultyFs_.faults.failWrite = [game](const std::filesystem::path& path, std::uint64_t) { return path == game; };
  struct Seen {
    QString title;
    bool button;
    bool selector;
    bool marked;
  };
  std::vector<Seen> seen;
  form_->setMessageHandler([&](MessageKind, const QString& title, const QString&) {
    seen.push_back({title, form_->BtnUpdate->isEnabled(), form_->CboSelect->isEnabled(), form_->isWindowModified()});
  });
  click(form_->BtnUpdate);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].title, QStringLiteral("Write failed"));
  EXPECT_TRUE(seen[0].button);
  EXPECT_FALSE(seen[0].selector);
  EXPECT_TRUE(seen[0].marked);
  faultyFs_.faults.failWrite = nullptr;
  click(form_->BtnUpdate);
  EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
  EXPECT_EQ(test::ReadFileBytes(game).at(static_cast<std::size_t>(craft.offset + fieldInfo(Field::Laser1).offset)),
            craft.raw.get(Field::Laser1) + 1);
}

class MainWindowInUseTest : public MainWindowTest {
 protected:
  // The one question of a start with the game file in use: Retry or Cancel,
  // naming the file with its folder and what happened, and no other message.
  void expectAskedOnceAboutAFileInUse() {
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], QMessageBox::Retry | QMessageBox::Cancel);
    EXPECT_EQ(questionTitles_[0], QStringLiteral("Game file in use"));
    const QString& text = questionTexts_[0].first;
    EXPECT_TRUE(text.contains(QString::fromStdString(DisplayPath(gameFile())))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("in use by another program"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("game's folder"))) << text.toStdString();
    EXPECT_TRUE(messages_.empty());
  }

  // Once opened, a click on a Laser1 arrow and the write button reach the file.
  void expectALaser1ClickWritten() {
    const DemoCraft& craft = FindCraft(true, true);
    chooseByKeyboard(craft.position);
    const Bytes before = test::ReadFileBytes(gameFile());
    click(form_->UDLaser1->upArrow());
    click(form_->BtnUpdate);
    EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
    Bytes expected = before;
    expected.at(FieldAt(craft, Field::Laser1)) = static_cast<std::uint8_t>(craft.raw.get(Field::Laser1) + 1);
    EXPECT_EQ(test::ReadFileBytes(gameFile()), expected);
    EXPECT_EQ(test::ReadFileBytes(BackupPath(gameFile())), before);
  }
};

TEST_F(MainWindowInUseTest, AGameFileInUseAtStartOffersRetryAndOpensOnceLetGo) {
  const std::filesystem::path game = gameFile();
  auto refused = std::make_shared<int>(0);
  // Held by another program for the first attempt: even reading refused.
  faultyFs_.faults.inUse = [game, refused](const std::filesystem::path& path, OpenMode) {
    if (path != game || *refused >= 1) return false;
    ++*refused;
    return true;
  };
  answer_ = QMessageBox::Retry;
  open(faultyFs_);
  expectAskedOnceAboutAFileInUse();
  expectALaser1ClickWritten();
}

#ifdef _WIN32
// The game (here a handle that shares nothing) holds the file as the editor
// starts; the user closes it and presses Retry.
TEST_F(MainWindowInUseTest, AGameFileHeldByAWindowsProgramAtStartOpensOnRetry) {
  const std::filesystem::path game = gameFile();
  HANDLE holder = CreateFileW(game.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  beforeAnswer_ = [&holder] {
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(holder, INVALID_HANDLE_VALUE));
  };
  answer_ = QMessageBox::Retry;
  open();
  beforeAnswer_();
  expectAskedOnceAboutAFileInUse();
  expectALaser1ClickWritten();
}
#endif

}  // namespace
}  // namespace vellmora::ui
