#pragma once
// One QApplication for all window tests of a test program, made on first use
// on the headless platform unless another one is asked for. It is never
// destroyed: as a static it would outlive globals that Qt's own teardown uses.

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

namespace vellmora::test {

inline QApplication& MakeQtTestApp() {
  static int argc = 1;
  static char name[] = "vellmora-ui-test";
  static char* argv[] = {name, nullptr};
  static auto* application = new QApplication(argc, argv);
  return *application;
}

inline QApplication& QtTestApp() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return MakeQtTestApp();
}

// The same on the headless platform with the screens that `screens` (the
// offscreen platform's JSON configuration) describes. The file is named
// relative to the working folder: a drive letter's colon would end the
// platform option early.
inline QApplication& QtTestAppOnScreens(const QByteArray& screens) {
  if (QCoreApplication::instance() != nullptr) return MakeQtTestApp();
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && platform != QStringLiteral("offscreen")) return MakeQtTestApp();
  const QString config = QStringLiteral("vellmora-ui-screens-%1.json").arg(qint64(QCoreApplication::applicationPid()));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly) || file.write(screens) != screens.size())
    qFatal("cannot write %s", qPrintable(config));
  file.close();
  qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toLocal8Bit());
  QApplication& application = MakeQtTestApp();
  QFile::remove(config);
  return application;
}

}  // namespace vellmora::test
