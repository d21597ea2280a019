// The window through real events: what a screen reader finds, the keys of the buttons, and what each row and the title
// say.
#include "tests/ui/MainWindowFixture.h"

namespace vellmora::ui {
namespace {
using namespace main_window_fixture;  // NOLINT: the shared fixture by name

// Every interface a screen reader reaches from the window, depth first.
void Walk(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& found) {
  // A child may have no interface; the walk skips it and goes on with its siblings.
  if (node == nullptr) return;
  // The node goes in before its children, so a parent stands ahead of what it holds.
  found.push_back(node);
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), found);
}

TEST_F(MainWindowTest, AScreenReaderFindsEveryControlByNameReadsEveryCaptionAndHearsTheStatus) {
  open();
  std::vector<std::pair<QString, QString>> heard;  // panel, text, in the order told
  // Installed before the craft is picked, so that the texts of both the search and the write are
  // recorded. The object name is kept with the text because other panels report changes too.
  ListenAsScreenReader([&](QAccessibleEvent& event) {
    if (event.type() == QAccessible::NameChanged)
      heard.emplace_back(event.object()->objectName(), event.accessibleInterface()->text(QAccessible::Name));
  });
  const DemoCraft& craft = FindCraft(true, true);
  chooseByKeyboard(craft.position);
  click(form_->UDSpeed->upArrow());
  click(form_->BtnUpdate);
  // An empty callback replaces the recorder, so nothing told during the round of the pages below
  // gets into the list.
  ListenAsScreenReader({});
  // Every page opened once from the keyboard, Ctrl+Tab round to the Ship
  // Editor page again: a page's controls are made when it is first opened.
  form_->PageControl1->setFocus(Qt::TabFocusReason);
  // As many key presses as there are pages, which leads back to the starting page: four pages,
  // four presses. The focus widget is asked for afresh at each press, because the focus may move
  // when the page changes.
  for (int page = 0; page < form_->PageControl1->count(); ++page)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  // The table below describes the controls of this page, so going on from another page would make
  // the remaining checks pointless.
  ASSERT_EQ(form_->PageControl1->currentWidget(), form_->TbShipEd);

  // What a focusable control must report. An empty description accepts anything, since each string
  // contains the empty one.
  struct Focusable {
    QAccessible::Role role;
    QString name;
    QString description;  // a part of it, where there is one
  };
  // Keyed by object name, or by accessible name for a control that has no object name, such as the
  // craft list. The selector's expected name depends on the craft picked above, so it is computed
  // here.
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
  // Collects widgets that cannot take the focus as well; the checks on holder panels and captions
  // further down look them up here.
  std::set<QObject*> reached;
  for (QAccessibleInterface* node : tree) {
    auto* widget = qobject_cast<QWidget*>(node->object());
    if (widget == nullptr) continue;  // a tab or a list item, named by its text
    // Recorded ahead of the focusable test for that reason: a caption is skipped by the next line
    // but must still count as reached.
    reached.insert(widget);
    if (!node->state().focusable) continue;
    const QString key = widget->objectName().isEmpty() ? node->text(QAccessible::Name) : widget->objectName();
    SCOPED_TRACE(key.toStdString());
    const auto row = focusable.find(key);
    // Has to be an ASSERT, because the row is dereferenced just below. A new focusable control on
    // the page therefore fails here until it gets a row in the table.
    ASSERT_NE(row, focusable.end()) << "a focusable control the table does not know";
    EXPECT_EQ(node->role(), row->second.role);
    EXPECT_EQ(node->text(QAccessible::Name), row->second.name);
    EXPECT_TRUE(node->text(QAccessible::Description).contains(row->second.description))
        << node->text(QAccessible::Description).toStdString();
    // insert() reports false when the name is already in the set, which catches two controls a
    // listener could not tell apart.
    EXPECT_TRUE(names.insert(node->text(QAccessible::Name)).second) << "named twice";
  }
  // The loop has shown that what was found is in the table and that no name repeats, so equal
  // sizes mean that no row of the table was missed.
  EXPECT_EQ(names.size(), focusable.size());
  // The arrows are named after their row.
  for (const UpDown* spin : form_->spinControls()) {
    // The name comes from the edit box the arrows belong to: the box named "Speed rating" gives
    // "Speed rating, up" and "Speed rating, down".
    const QString row = spin->buddy()->accessibleName();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(spin->upArrow())->text(QAccessible::Name), row + ", up");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(spin->downArrow())->text(QAccessible::Name), row + ", down");
  }
  // The panels that hold others read as what they hold.
  const std::pair<BevelPanel*, const char*> holders[] = {{form_->Panel1, "Attributes"},
                                                         {form_->Panel30, "Status bar"},
                                                         {form_->Panel25, "About"},
                                                         {form_->Panel41, "Comments"},
                                                         {form_->Panel39, "Disclaimer"}};
  for (const auto& [panel, name] : holders) {
    // The controls of a page are made when it is first opened, so a panel could still be null
    // without the round of the pages above. Stopping here keeps the query below from working on a
    // null pointer.
    ASSERT_NE(panel, nullptr) << name;
    EXPECT_TRUE(reached.count(panel)) << name;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name), name);
  }
  // Every caption reads as text, on every page.
  for (QWidget* widget : form_->findChildren<QWidget*>()) {
    QString caption;
    // A panel with an accessible name of its own reads as that name, like the holders above, so
    // only unnamed panels are expected to read as their caption. Widgets that are neither panel
    // nor label are passed over.
    if (auto* panel = qobject_cast<BevelPanel*>(widget); panel != nullptr && panel->accessibleName().isEmpty())
      caption = panel->caption();
    else if (auto* label = qobject_cast<QLabel*>(widget))
      caption = label->text();
    else
      continue;
    SCOPED_TRACE(widget->objectName().toStdString());
    // Being able to query the widget directly is not enough: it must also have turned up in the
    // walk from the window, or a reader moving through the tree would miss it.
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
  // The exact sequence, so a text that is skipped, repeated or told late fails. Picking gives the
  // first two and writing the last two; the arrow click between them adds none.
  EXPECT_EQ(told, (std::vector<QString>{"Searching...", "Search Done", "Writing...", "Write Done"}));
  // Any count above zero passes: it matters that "Found" was told, not how often.
  EXPECT_TRUE(
      std::count(heard.begin(), heard.end(), std::make_pair(QStringLiteral("PnlFound"), QStringLiteral("Found"))));
  // The selector reads as its name, with the craft picked as its value.
  QAccessibleInterface* selector = QAccessible::queryAccessibleInterface(form_->CboSelect);
  EXPECT_EQ(selector->text(QAccessible::Value), CatalogueName(craft.position));
}

TEST_F(MainWindowTest, EnterKeypadEnterAndSpacePressTheFocusedWriteButton) {
  // Qt has two keys here: Key_Return on the main keyboard and Key_Enter on the keypad, which
  // carries the keypad modifier.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, {}}};
  const DemoCraft& craft = FindCraft(true, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    // Opened anew for each key, because the write of the pass before has ended the edit and
    // disabled the button.
    open();
    chooseByKeyboard(craft.position);
    click(form_->UDLaser1->upArrow());
    // Taken after the arrow click, so the difference found below can come only from the key press.
    const Bytes before = test::ReadFileBytes(gameFile());
    form_->BtnUpdate->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form_->BtnUpdate, c.key, c.modifiers);
    EXPECT_EQ(form_->PnlStatus->caption(), QStringLiteral("Write Done"));
    EXPECT_NE(test::ReadFileBytes(gameFile()), before);
    // The button goes dead again once the edit is written, so the key did more than change the
    // status text.
    EXPECT_FALSE(form_->BtnUpdate->isEnabled());
  }
}

// The close question's buttons by their words, each pressed by the keyboard
// on the real box.
TEST_F(MainWindowTest, EnterAndKeypadEnterPressTheFocusedButtonOfTheCloseQuestion) {
  // `closes` is what close() should return: true for Discard and Write, false for Stay.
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
    // Stands in for the way the box is normally run: it shows the real box, presses a key on it
    // and returns the answer the window acts on.
    form_->setQuestionHandler([&](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons()) words.append(button->text());
      // The box must be visible before one of its buttons can be given the focus.
      box.show();
      QAbstractButton* chosen = nullptr;
      for (QAbstractButton* button : box.buttons())
        if (button->text() == QString::fromLatin1(c.button)) chosen = button;
      // A missing button ends the question with Cancel rather than a null pointer; the list of
      // words checked after closing then shows what was offered.
      if (chosen == nullptr) return QMessageBox::Cancel;
      chosen->setFocus(Qt::TabFocusReason);
      QTest::keyClick(chosen, c.key, c.modifiers);
      // The answer is read from the button the box itself registered. Had the key pressed nothing,
      // there would be no clicked button and the result would be NoButton.
      return box.standardButton(box.clickedButton());
    });
    EXPECT_EQ(form_->close(), c.closes);
    // The order of buttons in a message box depends on the platform, so the words are sorted
    // before comparing. A question asked twice would double the list and fail as well.
    words.sort();
    EXPECT_EQ(words, (QStringList{"Discard", "Stay", "Write"}));
  }
}

TEST_F(MainWindowTest, TheTitleMarksUnwrittenEditsAndTheLockedSelectorSaysWhy) {
  open();
  chooseByKeyboard(FindCraft(true, true).position);
  // One user action and the state the window must show after it. The steps build on each other, so
  // their order matters: the Esc steps need the edit begun just before them.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool unwritten;
    const char* status;
  };
  // Beginning an edit leaves the status text of the last action standing, which is why the arrow
  // after the write still expects "Write Done". Moving into a check box by Tab counts as an edit
  // even though nothing is toggled.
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
    // Asks the platform window, where the modified marker is already resolved;
    // QWidget::windowTitle() would return the text with a [*] placeholder still in it.
    EXPECT_EQ(form_->windowHandle()->title(),
              step.unwritten ? QStringLiteral("*Vellmora Editor") : QStringLiteral("Vellmora Editor"));
    EXPECT_EQ(form_->isWindowModified(), step.unwritten);
    // The selector is locked exactly while there are unwritten edits, and its tool tip mentions
    // Esc only then.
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
  // The game file stores some fields scaled, so the raw values are converted to what the boxes
  // show.
  const CraftAttributes shown = ToDisplayUnits(craft.raw);
  // Captions as they are drawn, which differ in places from the accessible names. The missile row
  // has two boxes, the capacity and to its right the multiplier.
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
  // Captions and boxes may have different parents, so their rectangles can be compared only after
  // mapping them to the window.
  const auto inWindow = [&](const QWidget& widget) {
    return QRect(widget.mapTo(form_.get(), QPoint()), widget.size());
  };
  for (const auto& [caption, values] : rows) {
    SCOPED_TRACE(caption);
    std::vector<BevelPanel*> captions;
    for (BevelPanel* panel : form_->TbShipEd->findChildren<BevelPanel*>())
      if (panel->caption() == QString::fromLatin1(caption)) captions.push_back(panel);
    // The caption has to be unique; with two of them the row to search would be undecided.
    ASSERT_EQ(captions.size(), 1u);
    const QRect row = inWindow(*captions.front());
    std::vector<QLineEdit*> boxes;
    for (QLineEdit* box : form_->TbShipEd->findChildren<QLineEdit*>()) {
      // A box belongs to the row if its vertical middle falls within the caption's height, so the
      // two need not line up to the pixel.
      const int middle = inWindow(*box).center().y();
      if (middle >= row.top() && middle <= row.bottom()) boxes.push_back(box);
    }
    // findChildren does not order by position, and the missile row depends on left to right.
    std::sort(boxes.begin(), boxes.end(),
              [&](QLineEdit* a, QLineEdit* b) { return inWindow(*a).x() < inWindow(*b).x(); });
    QStringList expected;
    QStringList texts;
    // Formatted as the boxes do it, with the system's group separator, so 1234 is expected with a
    // separator after the 1.
    for (const int value : values) expected.append(FormatPosition(value, QLocale::system().groupSeparator()));
    for (const QLineEdit* box : boxes) texts.append(box->text());
    // Comparing the lists also fails when a row has a box too many or too few.
    EXPECT_EQ(texts, expected);
  }
}

}  // namespace
}  // namespace vellmora::ui
