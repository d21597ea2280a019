/*
 * Pairs a table of expected controls with helpers that read the same properties back from live
 * widgets, so a test can walk the rows and compare. A row's name finds its widget through
 * control(), and its kind picks the cast the readers use, which is why the kind has to be
 * confirmed with IsKind before a caption or font is read. The base test builds the window in its
 * constructor; show() puts it on a screen and opens every tab, while start() separately adds the
 * game folder, the editor and the event wiring. The pixel helpers work on a grab of the shown
 * window.
 */
#pragma once
// The window's designed layout as a table, and the measures of drawn widgets, as the layout tests share them.

// The main window's layout, placement, artwork and colours, checked on the
// real TMainFrm under a dark application palette. The suite runs these at
// several scale factors (QT_SCALE_FACTOR), on two offscreen screens.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QMap>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionFrame>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/EventTable.h"
#include "os/FileSystem.h"
#include "editor/ShipEditor.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/QtTestApp.h"
#include "tools/DemoGame.h"
#include "ui/Controls.h"
#include "ui/Main.h"

// Readable failures for the Qt values the tables compare.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// QColor::name() leaves the alpha out: QColor(0, 0, 128) prints as #000080, and two colours that
// differ in alpha alone print alike.
inline void PrintTo(const QColor& colour, std::ostream* out) { *out << colour.name().toStdString(); }
inline void PrintTo(const QPoint& point, std::ostream* out) { *out << '(' << point.x() << ", " << point.y() << ')'; }
// Same order as the table's rectangles: {5, 15, 200, 21} prints as (5, 15) 200 x 21.
inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << '(' << rect.x() << ", " << rect.y() << ") " << rect.width() << " x " << rect.height();
}

namespace vellmora::ui {

// Whatever is neither None nor Raised prints as Lowered, so a further Bevel value needs its own
// branch here.
inline void PrintTo(Bevel bevel, std::ostream* out) {
  *out << (bevel == Bevel::None ? "None" : bevel == Bevel::Raised ? "Raised" : "Lowered");
}

// Named, not anonymous: the test files of one program share these fixtures, which GoogleTest
// tells apart by type.
namespace main_layout_fixture {

// A small screen that the window outgrows from 1.5x on, and a large one.
constexpr char kScreens[] = R"({"screens": [
  {"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768},
  {"name": "large", "x": 1024, "y": 0, "width": 2560, "height": 1600}]})";

// Light text on near-black grounds, the reverse of the table's mostly black text: a colour the
// window took over from the application would show up as a mismatch.
inline QPalette DarkPalette() {
  const QColor text(230, 230, 230);
  // This QPalette constructor takes window text, button, light, dark, mid, text, bright text, base
  // and window, in that order. That is why the text colour is passed twice and the window's own
  // ground comes last.
  return {text, QColor(53, 53, 53),    QColor(90, 90, 90), QColor(20, 20, 20), QColor(40, 40, 40),
          text, QColor(255, 255, 255), QColor(30, 30, 30), QColor(45, 45, 48)};
}

// Decides how a row's widget is recognised and read. A new value needs a case in IsKind and in
// Caption, and a place in the list in IsDesignedKind, or its widgets will not count as designed.
enum class Kind { Page, Tabs, Panel, Label, GroupBox, Selector, Button, Edit, Spin, Check };

struct Type {
  int pixels;
  bool bold;
  bool underline;
};

// The font a row gets when it names none.
constexpr Type kForm{11, false, false};
constexpr Type kBold13{13, true, false};
constexpr Type kBold15{15, true, false};
constexpr Type kBold16{16, true, false};
constexpr Type kBold20{20, true, false};
constexpr Type kBold27{27, true, false};
constexpr Type kWorks{20, true, true};

constexpr QColor kBlack(0, 0, 0);
constexpr QColor kNavy(0, 0, 128);
constexpr QColor kWarningRed(176, 0, 0);

constexpr Qt::Alignment kCentre = Qt::AlignCenter;
// Has no vertical flag, so it does not compare equal to kTopLeft.
constexpr Qt::Alignment kLeft = Qt::AlignLeft;
constexpr Qt::Alignment kTopLeft = Qt::AlignLeft | Qt::AlignTop;

// The looks are filled by position: two bevels, a flag, then the alignment. Both bevels have the
// same type, so swapping them still compiles; kRaisedFramed and kInnerFramed differ only in which
// of the two is Raised.
constexpr PanelLook kRaised{Bevel::Raised, Bevel::None, false, kCentre};
constexpr PanelLook kRaisedFramed{Bevel::Raised, Bevel::None, true, kCentre};
constexpr PanelLook kInnerFramed{Bevel::None, Bevel::Raised, true, kCentre};
constexpr PanelLook kLowered{Bevel::Lowered, Bevel::None, false, kCentre};
constexpr PanelLook kLoweredLeft{Bevel::Lowered, Bevel::None, false, kLeft};
constexpr PanelLook kLoweredFramed{Bevel::Lowered, Bevel::None, true, kCentre};

// A control's tag (0 for none) and whether it can be used when the window
// has started, and after a craft without a shield has been picked.
struct Use {
  int tag;
  bool atStart;
  bool afterPick;
};

constexpr Use kOn{0, true, true};
constexpr Use kOff{0, false, false};
// For controls that wait for a craft: unusable at the start, usable after the pick.
constexpr Use kInGroup{0, false, true};
// Stays unusable after the pick because the picked craft has no shield. Its edit box, PnlShield,
// is an ordinary kInGroup row.
constexpr Use kShieldSpin{12, false, false};
// Tags repeat across kinds: UDMiss1 and ChkEqShield both carry 1, UDMiss2 and ChkEqHyperdrive both
// carry 2. A tag alone therefore does not identify a control.
constexpr Use InGroup(int tag) { return {tag, false, true}; }

// Rows are filled by position, with the members that many rows leave alone last. To reach a later
// one, the earlier ones must be written out: a label passes {} for `look` to get to its alignment.
struct Row {
  const char* name;
  Kind kind;
  const char* parent;
  Use use;
  // Relative to the parent named in the row. Panel14 starts at 205 and is 75 wide, so PnlPrefix
  // beside it starts at 280.
  QRect geometry;  // pages take the page control's
  const char* caption;
  Type type = kForm;
  QColor colour = kBlack;
  std::optional<PanelLook> look = {};  // panels
  Qt::Alignment alignment = {};        // labels
  // Needed where rectangles overlap. UDMiss1 starts at y 5 and is 21 high, so it ends at 26, while
  // Panel15 starts at 25: the row of pixels they share belongs to whichever is on top.
  std::vector<const char*> over = {};  // siblings drawn beneath it
};

// Every control of the window, as designed.
inline const std::vector<Row>& Layout() {
  // Built once, on the first call, and kept until the program ends, so references and pointers
  // into it stay valid. Parents stand before their children. Captions are the expected text
  // character for character, so spelling and spacing change here only together with the window.
  static const std::vector<Row> rows = {
      {"PageControl1", Kind::Tabs, "MainFrm", kOn, {0, 0, 370, 540}, ""},
      {"TabSheet2", Kind::Page, "PageControl1", kOn, {}, "Pilot Editor"},
      {"Panel3", Kind::Panel, "TabSheet2", kOn, {0, 0, 360, 510}, "IN THE WORKS", kWorks, kBlack, kRaised},
      {"TbShipEd", Kind::Page, "PageControl1", kOn, {}, "Ship Editor"},
      {"TbMissionEd", Kind::Page, "PageControl1", kOn, {}, "Mission Editor"},
      {"Panel2", Kind::Panel, "TbMissionEd", kOn, {0, 0, 360, 510}, "IN THE WORKS", kWorks, kBlack, kRaised},
      {"TabSheet1", Kind::Page, "PageControl1", kOn, {}, "About"},

      {"GroupBox1", Kind::GroupBox, "TbShipEd", kOn, {0, 0, 360, 449}, ""},
      {"BtnUpdate",
       Kind::Button,
       "TbShipEd",
       kOff,
       {5, 456, 350, 25},
       "Click here to update current craft's attributes",
       kBold13},
      {"Panel30", Kind::Panel, "TbShipEd", kOn, {0, 488, 360, 25}, "", kForm, kBlack, kRaisedFramed},

      {"CboSelect", Kind::Selector, "GroupBox1", kOn, {5, 15, 200, 21}, ""},
      {"Panel14", Kind::Panel, "GroupBox1", kOn, {205, 15, 75, 20}, "Prefix", kForm, kBlack, kRaisedFramed},
      {"PnlPrefix", Kind::Panel, "GroupBox1", kOn, {280, 15, 75, 20}, "", kForm, kBlack, kRaisedFramed},
      {"Panel11", Kind::Panel, "GroupBox1", kOn, {5, 45, 135, 20}, "Attributes", kForm, kBlack, kInnerFramed},
      {"Panel12", Kind::Panel, "GroupBox1", kOn, {140, 45, 105, 20}, "Multiplier", kForm, kBlack, kRaisedFramed},
      {"Panel13", Kind::Panel, "GroupBox1", kOn, {245, 45, 110, 20}, "In Game Values", kForm, kBlack, kRaisedFramed},
      {"Panel1", Kind::Panel, "GroupBox1", kOn, {5, 65, 135, 288}, "", kForm, kBlack, kRaisedFramed},
      {"PnlMultiplierGroup", Kind::Panel, "GroupBox1", kInGroup, {140, 65, 105, 288}, "", kForm, kBlack, kRaisedFramed},
      {"PnlGameValues", Kind::Panel, "GroupBox1", kInGroup, {245, 65, 110, 288}, "", kForm, kBlack, kRaisedFramed},
      {"GBAdditional", Kind::GroupBox, "GroupBox1", kInGroup, {5, 360, 350, 81}, "Additional"},

      {"Panel4", Kind::Panel, "Panel1", kOn, {5, 5, 120, 20}, "Missile Capacity", kForm, kBlack, kLoweredFramed},
      {"Panel5", Kind::Panel, "Panel1", kOn, {5, 25, 120, 20}, "Speed Rating", kForm, kBlack, kLoweredFramed},
      {"Panel20", Kind::Panel, "Panel1", kOn, {5, 45, 120, 20}, "Acceleration", kForm, kBlack, kLoweredFramed},
      {"Panel6", Kind::Panel, "Panel1", kOn, {5, 65, 120, 20}, "Hull Rating", kForm, kBlack, kLoweredFramed},
      {"Panel7", Kind::Panel, "Panel1", kOn, {5, 85, 120, 20}, "No idea what this is", kForm, kBlack, kLoweredFramed},
      {"Panel21", Kind::Panel, "Panel1", kOn, {5, 115, 75, 20}, "Maneuvaribility", kForm, kBlack, kLoweredFramed},
      {"Label4", Kind::Label, "Panel1", kOn, {83, 105, 15, 41}, "{", kBold27, kBlack, {}, kTopLeft},
      {"Panel8", Kind::Panel, "Panel1", kOn, {95, 105, 30, 20}, "Pitch", kForm, kBlack, kLoweredFramed, {}, {"Label4"}},
      {"Panel9", Kind::Panel, "Panel1", kOn, {95, 125, 30, 20}, "Roll", kForm, kBlack, kLoweredFramed, {}, {"Label4"}},
      {"Panel22",
       Kind::Panel,
       "Panel1",
       kOn,
       {5, 145, 120, 20},
       "Laser 1 (Primary)",
       kForm,
       kBlack,
       kLoweredFramed,
       {},
       {"Label4"}},
      {"Panel24", Kind::Panel, "Panel1", kOn, {5, 165, 120, 20}, "Laser 2 (Secondary)", kForm, kBlack, kLoweredFramed},
      {"Panel28", Kind::Panel, "Panel1", kOn, {5, 260, 120, 20}, "Countermeasure", kForm, kBlack, kLoweredFramed},

      {"UDMiss1", Kind::Spin, "PnlMultiplierGroup", InGroup(1), {0, 5, 15, 21}, "", kForm, kBlack, {}, {}, {"Panel15"}},
      {"PnlMissCap",
       Kind::Edit,
       "PnlMultiplierGroup",
       kInGroup,
       {15, 5, 25, 21},
       "0",
       kForm,
       kBlack,
       {},
       {},
       {"Panel15"}},
      {"Label3", Kind::Label, "PnlMultiplierGroup", kInGroup, {43, 5, 15, 15}, "X", kBold13, kBlack, {}, kCentre},
      {"PnlMissMult",
       Kind::Edit,
       "PnlMultiplierGroup",
       kInGroup,
       {60, 5, 25, 21},
       "0",
       kForm,
       kBlack,
       {},
       {},
       {"Panel15"}},
      {"UDMiss2",
       Kind::Spin,
       "PnlMultiplierGroup",
       InGroup(2),
       {85, 5, 15, 21},
       "",
       kForm,
       kBlack,
       {},
       {},
       {"Panel15"}},
      {"Panel15", Kind::Panel, "PnlMultiplierGroup", kInGroup, {5, 25, 90, 20}, "2.25", kForm, kBlack, kLoweredFramed},
      {"Panel16", Kind::Panel, "PnlMultiplierGroup", kInGroup, {5, 45, 90, 20}, "2.25", kForm, kBlack, kLoweredFramed},
      {"Panel17", Kind::Panel, "PnlMultiplierGroup", kInGroup, {5, 65, 90, 20}, "105", kForm, kBlack, kLoweredFramed},
      {"Panel18",
       Kind::Panel,
       "PnlMultiplierGroup",
       kInGroup,
       {5, 85, 90, 20},
       "No Idea(Raw)",
       kForm,
       kBlack,
       kLoweredFramed},
      {"Panel19",
       Kind::Panel,
       "PnlMultiplierGroup",
       kInGroup,
       {5, 105, 90, 20},
       "No Idea(Raw)",
       kForm,
       kBlack,
       kLoweredFramed},
      {"Panel23",
       Kind::Panel,
       "PnlMultiplierGroup",
       kInGroup,
       {5, 125, 90, 20},
       "No Idea(Raw)",
       kForm,
       kBlack,
       kLoweredFramed},
      {"Panel27", Kind::Panel, "PnlMultiplierGroup", kInGroup, {5, 145, 90, 20}, "None", kForm, kBlack, kLoweredFramed},
      {"Panel26", Kind::Panel, "PnlMultiplierGroup", kInGroup, {5, 165, 90, 20}, "None", kForm, kBlack, kLoweredFramed},
      {"Panel29", Kind::Panel, "PnlMultiplierGroup", kInGroup, {5, 260, 90, 20}, "None", kForm, kBlack, kLoweredFramed},

      {"PnlTotalMissile", Kind::Panel, "PnlGameValues", kInGroup, {5, 5, 95, 20}, "", kForm, kBlack, kLoweredFramed},
      {"PnlSpeedRate",
       Kind::Edit,
       "PnlGameValues",
       kInGroup,
       {5, 24, 80, 20},
       "0",
       kForm,
       kBlack,
       {},
       {},
       {"PnlTotalMissile"}},
      {"UDSpeed",
       Kind::Spin,
       "PnlGameValues",
       InGroup(3),
       {85, 24, 15, 20},
       "",
       kForm,
       kBlack,
       {},
       {},
       {"PnlTotalMissile"}},
      {"PnlAccelerate", Kind::Edit, "PnlGameValues", kInGroup, {5, 45, 80, 20}, "0"},
      {"UDAccel", Kind::Spin, "PnlGameValues", InGroup(4), {85, 45, 15, 20}, ""},
      {"PnlHullRate", Kind::Edit, "PnlGameValues", kInGroup, {5, 65, 80, 20}, "0"},
      {"UDHull", Kind::Spin, "PnlGameValues", InGroup(5), {85, 65, 15, 20}, ""},
      {"PnlPower", Kind::Edit, "PnlGameValues", kInGroup, {5, 85, 80, 20}, "0"},
      {"UDPower", Kind::Spin, "PnlGameValues", InGroup(6), {85, 85, 15, 20}, ""},
      {"PnlPitch", Kind::Edit, "PnlGameValues", kInGroup, {5, 105, 80, 20}, "0"},
      {"UDPitch", Kind::Spin, "PnlGameValues", InGroup(7), {85, 105, 15, 20}, ""},
      {"PnlRoll", Kind::Edit, "PnlGameValues", kInGroup, {5, 125, 80, 20}, "0"},
      {"UDRoll", Kind::Spin, "PnlGameValues", InGroup(8), {85, 125, 15, 20}, ""},
      {"PnlLaser1", Kind::Edit, "PnlGameValues", kInGroup, {5, 145, 80, 20}, "0"},
      {"UDLaser1", Kind::Spin, "PnlGameValues", InGroup(9), {85, 145, 15, 20}, ""},
      {"PnlLaser2", Kind::Edit, "PnlGameValues", kInGroup, {5, 165, 80, 20}, "0"},
      {"UDLaser2", Kind::Spin, "PnlGameValues", InGroup(10), {85, 165, 15, 20}, ""},
      {"PnlCounter", Kind::Edit, "PnlGameValues", kInGroup, {5, 260, 80, 21}, "0"},
      {"UDCounter", Kind::Spin, "PnlGameValues", InGroup(11), {85, 260, 15, 21}, ""},

      {"ChkEqShield", Kind::Check, "GBAdditional", InGroup(1), {5, 15, 150, 17}, "Equipped with shield system"},
      {"Panel10",
       Kind::Panel,
       "GBAdditional",
       kInGroup,
       {5, 35, 120, 20},
       "Shield Rating",
       kForm,
       kBlack,
       kLoweredFramed},
      {"PnlShldMult", Kind::Panel, "GBAdditional", kInGroup, {142, 35, 90, 20}, "50", kForm, kBlack, kLoweredFramed},
      {"PnlShield", Kind::Edit, "GBAdditional", kInGroup, {245, 35, 80, 21}, "0"},
      {"UDShield", Kind::Spin, "GBAdditional", kShieldSpin, {325, 35, 15, 21}, ""},
      {"ChkEqHyperdrive", Kind::Check, "GBAdditional", InGroup(2), {5, 60, 150, 17}, "Equipped with Hyperdrive"},

      {"Panel31", Kind::Panel, "Panel30", kOn, {5, 3, 70, 15}, "Offset (Dec) :", kForm, kBlack, kLoweredLeft},
      {"PnlOffset", Kind::Panel, "Panel30", kOn, {75, 3, 70, 15}, "", kForm, kBlack, kLowered},
      {"PnlFound", Kind::Panel, "Panel30", kOn, {149, 3, 70, 15}, "", kForm, kBlack, kLowered},
      {"Panel33", Kind::Panel, "Panel30", kOn, {223, 3, 40, 15}, "Status :", kForm, kBlack, kLoweredLeft},
      {"PnlStatus", Kind::Panel, "Panel30", kOn, {263, 3, 90, 15}, "", kForm, kBlack, kLowered},

      {"Panel25", Kind::Panel, "TabSheet1", kOn, {0, 0, 361, 510}, "", kForm, kBlack, kLowered},
      {"Panel32",
       Kind::Panel,
       "Panel25",
       kOn,
       {8, 8, 345, 25},
       "Universal Editor for Vellmora",
       kBold16,
       kBlack,
       kRaised},
      {"GroupBox3", Kind::GroupBox, "Panel25", kOn, {8, 30, 345, 475}, "", kForm, kBlack, {}, {}, {"Panel32"}},
      {"Panel34", Kind::Panel, "GroupBox3", kOn, {5, 10, 100, 20}, "Version", kBold16, kBlack, kRaisedFramed},
      {"Panel36", Kind::Panel, "GroupBox3", kOn, {105, 10, 235, 20}, "Alpha 0.3", kBold16, kBlack, kRaisedFramed},
      {"Panel35", Kind::Panel, "GroupBox3", kOn, {5, 30, 100, 20}, "Author", kBold16, kBlack, kRaisedFramed},
      {"Panel37",
       Kind::Panel,
       "GroupBox3",
       kOn,
       {105, 30, 235, 20},
       "The Vellmora Editor developers",
       kBold16,
       kBlack,
       kRaisedFramed},
      {"Label5",
       Kind::Label,
       "GroupBox3",
       kOn,
       {8, 80, 329, 65},
       "Fly fast, shoot straight, and always keep a backup.",
       kBold20,
       kNavy,
       {},
       kCentre},
      {"Panel40", Kind::Panel, "GroupBox3", kOn, {5, 185, 335, 20}, "Comments", kBold16, kBlack, kRaisedFramed},
      {"Panel41", Kind::Panel, "GroupBox3", kOn, {5, 205, 335, 150}, "", kForm, kBlack, kRaisedFramed},
      {"Label2",
       Kind::Label,
       "Panel41",
       kOn,
       {5, 5, 325, 100},
       "NOTE : Multiply the In Game values by 16 for capital ships. This is the strength multiplier for the capital "
       "ships. Its recommended that you only change the fighter's attributes, because I have not added the x16 code "
       "for the capital ships yet.",
       kBold15,
       kBlack,
       {},
       kTopLeft},
      // Sized to its text: the size is what the text needs, checked below.
      {"Label6",
       Kind::Label,
       "Panel41",
       kOn,
       {16, 112, 0, 0},
       "PLEASE READ THE README.TXT!!",
       kBold16,
       kWarningRed,
       {},
       kTopLeft},
      {"Panel38", Kind::Panel, "GroupBox3", kOn, {5, 360, 335, 20}, "Disclaimer", kBold16, kBlack, kRaisedFramed},
      {"Panel39", Kind::Panel, "GroupBox3", kOn, {5, 380, 335, 90}, "", kForm, kBlack, kRaisedFramed},
      {"Label1",
       Kind::Label,
       "Panel39",
       kOn,
       {5, 5, 325, 80},
       "Use this program at your own risk. I will not be  responsible for what you do with this program. Also, I am "
       "in no way affiliated with Dunmarrow.",
       kBold16,
       kBlack,
       {},
       kTopLeft},
  };
  return rows;
}

// A page's parent is its page control; a widget's is the one it lies in.
inline QString ParentName(const QWidget& widget) {
  // QTabWidget keeps its pages in an inner stacked widget, so a page's direct parent is not the
  // tab control and the search has to climb. The index is asked for the widget itself, not its
  // ancestors: TbShipEd has one and yields PageControl1, whereas GroupBox1 meets the same tab
  // control, gets -1 and falls through to its direct parent, TbShipEd.
  for (QWidget* up = widget.parentWidget(); up != nullptr; up = up->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(up); tabs != nullptr && tabs->indexOf(&widget) >= 0)
      return tabs->objectName();
  // The top-level window has no parent and gives an empty name.
  return widget.parentWidget() == nullptr ? QString() : widget.parentWidget()->objectName();
}

// Finds the nearest tab control above a widget at any depth, so a result does not mean the widget
// is itself a page; callers that need that must check indexOf as well.
inline QTabWidget* PagesOf(const QWidget& page) {
  for (QWidget* up = page.parentWidget(); up != nullptr; up = up->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(up)) return tabs;
  return nullptr;
}

// The casts below are unchecked, so the widget must already be known to be of this kind, as IsKind
// reports.
inline QString Caption(const QWidget& widget, Kind kind) {
  switch (kind) {
    // Dereferences PagesOf without a null check, so the widget must lie below a tab control. One
    // that does but is not a page has index -1, for which tabText gives an empty string. The
    // const_cast only satisfies indexOf, which changes nothing.
    case Kind::Page: return PagesOf(widget)->tabText(PagesOf(widget)->indexOf(const_cast<QWidget*>(&widget)));
    case Kind::Panel: return static_cast<const BevelPanel&>(widget).caption();
    case Kind::Label: return static_cast<const QLabel&>(widget).text();
    case Kind::GroupBox: return static_cast<const QGroupBox&>(widget).title();
    case Kind::Selector: return static_cast<const QComboBox&>(widget).currentText();
    case Kind::Button:
    case Kind::Check: return static_cast<const QAbstractButton&>(widget).text();
    case Kind::Edit: return static_cast<const QLineEdit&>(widget).text();
    // Neither has a caption; the null string returned compares equal to the "" in their rows.
    case Kind::Tabs:
    case Kind::Spin: return {};
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when a new Kind is not handled above.
  return {};
}

inline bool IsKind(const QWidget& widget, Kind kind) {
  switch (kind) {
    // True for anything below a tab control, at any depth, and so weaker than the other cases.
    // IsDesignedKind makes the exact test by page index.
    case Kind::Page: return PagesOf(widget) != nullptr;
    case Kind::Tabs: return qobject_cast<const QTabWidget*>(&widget) != nullptr;
    case Kind::Panel: return qobject_cast<const BevelPanel*>(&widget) != nullptr;
    case Kind::Label: return qobject_cast<const QLabel*>(&widget) != nullptr;
    case Kind::GroupBox: return qobject_cast<const QGroupBox*>(&widget) != nullptr;
    case Kind::Selector: return qobject_cast<const QComboBox*>(&widget) != nullptr;
    // Asks for the program's own button class, narrower than the QAbstractButton that Caption
    // reads through, so a plain Qt button does not pass. The spin and check cases are just as
    // strict.
    case Kind::Button: return qobject_cast<const GlyphButton*>(&widget) != nullptr;
    case Kind::Edit: return qobject_cast<const QLineEdit*>(&widget) != nullptr;
    case Kind::Spin: return qobject_cast<const UpDown*>(&widget) != nullptr;
    case Kind::Check: return qobject_cast<const CheckBox*>(&widget) != nullptr;
  }
  return false;
}

// Whether a widget is of a kind the layout lists: one of the page control's
// pages, or any other kind but the parts Qt's own widgets are made of.
inline bool IsDesignedKind(const QWidget& widget) {
  if (const QTabWidget* tabs = PagesOf(widget); tabs != nullptr && tabs->indexOf(const_cast<QWidget*>(&widget)) >= 0)
    return true;
  // Page has to stay out of this list: IsKind accepts it for everything below a tab control, so
  // Qt's inner stacked widget and tab bar would count as designed controls.
  for (const Kind kind : {Kind::Tabs, Kind::Panel, Kind::Label, Kind::GroupBox, Kind::Selector, Kind::Button,
                          Kind::Edit, Kind::Spin, Kind::Check})
    if (IsKind(widget, kind)) return true;
  return false;
}

// The font the caption is drawn in: a panel picks its own to fit.
inline QFont DrawnFont(const QWidget& widget, Kind kind) {
  return kind == Kind::Panel ? static_cast<const BevelPanel&>(widget).captionFont() : widget.font();
}

inline QColor TextColour(const QWidget& widget, Kind kind) {
  // The role must be the one the widget class paints its text with. Check boxes, selectors,
  // labels, panels and group boxes all take the last branch.
  const QPalette::ColorRole role = kind == Kind::Edit     ? QPalette::Text
                                   : kind == Kind::Button ? QPalette::ButtonText
                                                          : QPalette::WindowText;
  // Naming the Active group keeps the result independent of the widget's state: a disabled control
  // still reports its designed colour, not the greyed one.
  return widget.palette().color(QPalette::Active, role);
}

// Qt keeps a parent's children in stacking order and moves a raised widget to the end, so of two
// siblings the one with the higher index is drawn on top. Children that are not widgets count too,
// so only compare indexes, and only under the same parent. The widget must have a parent.
inline int StackIndex(const QWidget& widget) {
  return static_cast<int>(widget.parentWidget()->children().indexOf(const_cast<QWidget*>(&widget)));
}

// Returned in stacking order, lowest first, hidden siblings included. The widget must have a
// parent.
inline std::vector<QWidget*> Siblings(const QWidget& widget) {
  std::vector<QWidget*> siblings;
  for (QObject* child : widget.parentWidget()->children())
    if (auto* sibling = qobject_cast<QWidget*>(child); sibling != nullptr && sibling != &widget)
      siblings.push_back(sibling);
  return siblings;
}

// Relative luminance, from 0 for black to 1 for white. Each channel is made linear before
// weighting, because sRGB values do not grow in proportion to light.
inline double Luminance(QColor colour) {
  const auto channel = [](double value) {
    // Very dark values lie on the straight part of the sRGB curve, the rest on the power part. A
    // blue of 128 is about 0.502 and becomes about 0.216.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, which makes white exactly the top of the range. Navy, with blue alone
  // at 128, comes to about 0.016.
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 21 for
// black on white, 1.05 / 0.05; navy on white gives about 16. The added 0.05 also keeps black from
// dividing by zero.
inline double Contrast(QColor a, QColor b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A control's rectangle in the device pixels of its window as drawn at
// `ratio`, snapped as the window snaps its edges.
inline QRect DeviceRect(const QWidget& widget, const QWidget& window, qreal ratio) {
  // A QRectF's right edge is left plus width, without the one-pixel difference of QRect::right(),
  // so the edges can be scaled directly. `window` must be an ancestor of the widget for mapTo to
  // work.
  const QRectF logical(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  // Each edge is rounded by itself, not the width, so neighbours that touch still touch after
  // scaling. At 1.5, a control from 5 to 20 has edges 7.5 and 30, rounded to 8 and 30: it covers
  // pixels 8 to 29, and a neighbour starting at 20 begins at pixel 30. The -1 is there because
  // QRect's corner constructor includes the bottom right pixel.
  return {QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
          QPoint(qRound(logical.right() * ratio) - 1, qRound(logical.bottom() * ratio) - 1)};
}

// How often each colour occurs in `box` of `image`.
inline QMap<QRgb, int> ColourCounts(const QImage& image, const QRect& box) {
  // The box must lie inside the image, since pixel() has no meaningful value outside it. The loops
  // include the right and bottom edges, as DeviceRect produces them. An empty box gives an empty
  // map, which Commonest cannot take.
  QMap<QRgb, int> counts;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) ++counts[image.pixel(x, y)];
  return counts;
}

// What a box's contents are drawn on: its commonest colour.
inline QColor Commonest(const QMap<QRgb, int>& counts) {
  // Needs at least one entry: an empty map has no first key.
  QRgb commonest = counts.firstKey();
  // The map is ordered by colour value and only a strictly higher count replaces the current
  // choice, so a tie goes to the lowest value and the result is the same on every run.
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > counts[commonest]) commonest = it.key();
  // Building a QColor from a QRgb drops the alpha, so the result is always opaque.
  return QColor(commonest);
}

// Each test gets a window of its own, built but not yet shown. Tests that look at drawn pixels or
// at controls on other pages call show() first; those that need a craft to pick call start().
class MainLayoutTest : public ::testing::Test {
 protected:
  MainLayoutTest() {
    // Comes first because Qt cannot build a widget before the application object exists.
    test::QtTestAppOnScreens(kScreens);
    // The desktop's palette is dark; the window keeps its own.
    QApplication::setPalette(DarkPalette());
    // Built after the palette is set, so the window is constructed with the dark colours already
    // in force.
    form_ = std::make_unique<TMainFrm>();
  }

  // The assertion inside returns from this function alone. A test that must not go on with an
  // unexposed window has to check for a fatal failure after the call.
  void show(QScreen* screen = QGuiApplication::primaryScreen()) {
    // A window opens on the screen it stands on.
    form_->move(screen->geometry().topLeft());
    // Moving sets only a position; this ties the window to the screen as well, before show() makes
    // it visible there.
    form_->setScreen(screen);
    form_->show();
    // The tab clicks that follow are real mouse events, so the window has to be on screen first.
    // If the wait fails, the pages stay unopened.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    openEveryPage();
  }

  // A page's controls exist once it has been opened; the window is left on
  // the page it opens on.
  void openEveryPage() {
    // Clicks the tabs as a user would instead of setting the page from code, so whatever a page
    // does on being opened happens here too.
    QTabBar* tabs = form_->PageControl1->tabBar();
    for (int page = 0; page < tabs->count(); ++page)
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    // The loop ends with the last tab current, so the starting page has to be selected again.
    form_->PageControl1->setCurrentWidget(form_->TbShipEd);
  }

  // Returns null for an unknown name, and for a control whose page has not been opened yet.
  [[nodiscard]] QWidget* control(const char* name) const {
    // findChild searches descendants only, so the window's own name, used as PageControl1's parent
    // in the table, needs its own branch.
    return name == QStringLiteral("MainFrm") ? form_.get() : form_->findChild<QWidget*>(QString::fromLatin1(name));
  }

  // The window as drawn on its screen, in device pixels.
  [[nodiscard]] QImage drawnWindow() const { return form_->grab().toImage(); }

  // A control's rectangle in the drawn window's device pixels.
  [[nodiscard]] QRect deviceRect(const QWidget& widget) const {
    // Takes the ratio from the window, the same widget drawnWindow() grabs, so the rectangle and
    // the image are in the same pixels.
    return DeviceRect(widget, *form_, form_->devicePixelRatioF());
  }

  // The program's start over a demo game folder: the ship editor wired to
  // the window by the event table.
  void start() {
    // The game has to be on disk before the editor is given the folder. As in show(), a failure
    // here returns from start() only, leaving editor_ and events_ null.
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok());
    editor_ = std::make_unique<ShipEditor>(*form_, OsFileSystem(), folder_.path());
    // Built over both the window and the editor, so it comes after them.
    events_ = std::make_unique<app::MainFrmEvents>(*form_, *editor_);
    // Called by hand, since nothing else in this fixture triggers the start-up handler.
    events_->FormCreate();
  }

  // Declaration order matters: members are destroyed in reverse, so the event wiring goes first,
  // then the editor, then the window both were built over, and the temporary folder last.
  test::TempDir folder_;
  std::unique_ptr<TMainFrm> form_;
  // Null, like events_, until start() has run.
  std::unique_ptr<ShipEditor> editor_;
  std::unique_ptr<app::MainFrmEvents> events_;
};

}  // namespace main_layout_fixture
}  // namespace vellmora::ui
