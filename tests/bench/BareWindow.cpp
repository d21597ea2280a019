// The yardstick for the editor's start-up: a plain Qt Widgets window of the
// same Qt with about the editor's set of controls (pages, group boxes, a
// selector, thirteen spin boxes, two check boxes, a button, captions), none of
// the editor's own fonts, artwork, palette or files.
// scripts/bench-startup.sh starts both.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  window.setFixedSize(370, 540);
  auto* pages = new QTabWidget(&window);
  pages->setGeometry(0, 0, 370, 540);
  for (const char* caption : {"Pilot", "Mission", "About"})
    pages->addTab(new QLabel(QString::fromLatin1(caption)), caption);
  auto* page = new QWidget;
  pages->insertTab(1, page, QStringLiteral("Ship"));
  pages->setCurrentIndex(1);
  // As in the editor: a box around the controls, a titled one around the
  // check boxes, and one on the About page.
  auto* outer = new QGroupBox(page);
  outer->setGeometry(0, 0, 360, 510);
  (void)new QGroupBox(pages->widget(3));
  auto* grid = new QGridLayout(outer);
  // Rows as close as the editor's.
  grid->setVerticalSpacing(0);
  auto* selector = new QComboBox;
  for (int i = 0; i < 71; ++i) selector->addItem(QStringLiteral("Craft %1").arg(i));
  grid->addWidget(selector, 0, 0, 1, 3);
  for (int row = 1; row <= 13; ++row) {
    grid->addWidget(new QLabel(QStringLiteral("Value %1").arg(row)), row, 0);
    auto* spin = new QSpinBox;
    spin->setRange(0, 32767);
    grid->addWidget(spin, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("0")), row, 2);
  }
  auto* additional = new QGroupBox(QStringLiteral("Additional"));
  auto* equipment = new QGridLayout(additional);
  equipment->addWidget(new QCheckBox(QStringLiteral("Shield")), 0, 0);
  equipment->addWidget(new QCheckBox(QStringLiteral("Hyperdrive")), 0, 1);
  grid->addWidget(additional, 14, 0, 1, 3);
  grid->addWidget(new QPushButton(QStringLiteral("Update")), 15, 0, 1, 3);
  for (int panel = 0; panel < 4; ++panel) grid->addWidget(new QLabel(QStringLiteral("Status")), 16, panel % 3);
  window.show();
  return QApplication::exec();
}
