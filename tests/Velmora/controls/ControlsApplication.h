#pragma once
// The one application of the controls' tests, offscreen, whichever test
// file makes it first.

#include <QApplication>

namespace velmora::testing {

inline QApplication& controlsApplication() {
  static int argc = 1;
  static char name[] = "test_Velmora_controls";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (auto* made = qobject_cast<QApplication*>(QCoreApplication::instance())) return made;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

} // namespace velmora::testing
