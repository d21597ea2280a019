#pragma once
// One QApplication for all window tests of a test program, made on first use
// on the headless platform unless another one is asked for. It is never
// destroyed: as a static it would outlive globals that Qt's own teardown uses.

#include <QApplication>

namespace vellmora::test {

inline QApplication& QtTestApp() {
  static int argc = 1;
  static char name[] = "vellmora-ui-test";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* application = new QApplication(argc, argv);
  return *application;
}

}  // namespace vellmora::test
