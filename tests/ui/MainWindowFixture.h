#pragma once
// The window over a demo game folder, wired by the program's own event table, as the window's tests share it.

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
// Named, not anonymous: the test files of one program share these fixtures, which GoogleTest
// tells apart by type.
namespace main_window_fixture {
using namespace test::tags;  // NOLINT: the control tags by name

struct Message {
  MessageKind kind;
  QString title;
  QString text;
};

inline const DemoCraft& FindCraft(bool shield, bool hyperdrive) {
  for (const DemoCraft& craft : BuildDemoGame().crafts)
    if ((craft.raw.get(Field::ShieldEquipped) == 1) == shield && (craft.raw.get(Field::Hyperdrive) == 1) == hyperdrive)
      return craft;
  throw std::logic_error("the demo game has no such craft");
}

inline QString CatalogueName(int position) {
  return QString::fromStdString(AnsiToUtf8(BuildDemoGame().catalogue.name(position)));
}

inline QString CatalogueKey(int position) {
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
    const Field fields[] = {Field::MissileCapacity, Field::MissileMultiplier,
                            Field::SpeedRating,     Field::Acceleration,
                            Field::HullRating,      Field::Power,
                            Field::Pitch,           Field::Roll,
                            Field::Laser1,          Field::Laser2,
                            Field::Countermeasure,  Field::ShieldRating};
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

}  // namespace main_window_fixture
}  // namespace vellmora::ui
