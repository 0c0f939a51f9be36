#pragma once
// The one main window: "Velmora", 1120×800 (at least 760×560), its geometry
// kept under the setting "OrvaneMainWindow". It shows the opening
// placeholder until the root view replaces it. Closing it never quits: the
// close handler decides whether the window may hide now (it may first wait
// for a save and then call approveClose()).

#include "Velmora/controls/look/ControlPalette.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

namespace velmora {

class DelayedCalls;
class Preferences;

class MainWindow final : public QMainWindow {
  Q_OBJECT
public:
  static constexpr const char* kGeometryKey = "OrvaneMainWindow";

  // `delays` times the opening placeholder's announcement; it must outlive
  // the window.
  MainWindow(Preferences& settings, Appearance appearance, DelayedCalls& delays, QWidget* parent = nullptr);

  // Replaces the placeholder (or a previous content) with the root view.
  void showContent(QWidget* content);

  // Returns true to hide now; false when the handler hides later (or refuses).
  void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }
  // Hides the window after a close the handler allowed asynchronously (or,
  // called from the handler itself, lets the close under way go on).
  void approveClose();
  // Where the keyboard goes when the window shows again: where it was when
  // the close began (leaving took it away to end the editing).
  void keepKeyboardFor(QWidget* widget) { keyboardOnReturn_ = widget; }
  // Brings the window forward (a second launch, a reminder).
  void bringForward();
  // Writes the frame under kGeometryKey (also done whenever it hides).
  void saveGeometryNow();

protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  Preferences& settings_;
  std::function<bool()> closeHandler_;
  bool closeApproved_ = false;
  bool inCloseEvent_ = false;
  QPointer<QWidget> keyboardOnReturn_;
};

} // namespace velmora
