#pragma once
// The one offscreen application of the look's tests, made by whichever test
// asks first.

#include <QApplication>

namespace velmora::testing {

inline QApplication& lookApplication() {
  static int argc = 1;
  static char name[] = "test_Velmora_controls_look";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

} // namespace velmora::testing
