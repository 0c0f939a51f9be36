#pragma once
// A client of an X server that stands in for the person in front of it:
// keys, clicks and the wheel go in through the XTEST extension, and every
// update of the screen is seen as the server receives it, from the DAMAGE
// extension's reports on the root window (without compositing, drawing into
// any window is drawing onto the root's screen), stamped on the steady clock
// as the report arrives. Pixels are read back with the core GetImage.
//
// Only the core protocol library (xcb) is needed: the two extensions'
// requests are written out here. One thread; a round trip (a window look-up,
// a grab) reads reports early and would stamp them late, so none is made
// while an update is being timed.

#include <QImage>
#include <QRect>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace velmora {

class ScreenProbe {
public:
  using Clock = std::chrono::steady_clock;
  struct Update {
    Clock::time_point at;
    QRect area;
  };
  // X keysyms of the keys the benchmarks press.
  enum Keysym : std::uint32_t {
    backspace = 0xff08,
    enter = 0xff0d,
    escape = 0xff1b,
    control = 0xffe3,
  };

  // Connected to `display`; none when it cannot be reached or lacks either
  // extension (`why` says which).
  static std::unique_ptr<ScreenProbe> connect(const QString& display, QString* why = nullptr);
  ~ScreenProbe();
  ScreenProbe(const ScreenProbe&) = delete;
  ScreenProbe& operator=(const ScreenProbe&) = delete;

  struct Window {
    std::uint32_t id = 0;
    QRect area;
  };
  // The largest viewable top-level window of process `pid` (by the
  // _NET_WM_PID it sets), on the screen; none before it is mapped.
  std::optional<Window> windowOf(qint64 pid);
  // Keys go to `window` from now on, as a window manager that gives the
  // keyboard to the window clicked into would have it.
  void giveKeyboard(const Window& window);

  // Each input first drops the updates received so far, so that the next
  // update waited for came after the input's moment.
  // A key pressed and released, with Control held when `withControl`; the
  // moment the press went out. A letter's keysym is its Latin-1 code.
  Clock::time_point press(std::uint32_t keysym, bool withControl = false);
  // The primary button pressed and released at `at`; the moment it went out.
  Clock::time_point click(QPoint at);
  // The wheel turned `steps` notches (negative: towards the person) with the
  // pointer at `at` and Control held when `withControl`.
  Clock::time_point wheel(QPoint at, int steps, bool withControl = false);
  void movePointer(QPoint at);

  // The first update received (from now on, or since the last input but not
  // yet taken) that `wanted` accepts, within `within`; those before it are dropped.
  // `meanwhile`, when given, is called at least every 2 ms while waiting.
  std::optional<Update> nextUpdate(const std::function<bool(const Update&)>& wanted, std::chrono::milliseconds within,
                                   const std::function<void()>& meanwhile = {});
  // Waits until no update came for `quiet`, at most `within`; false when
  // updates kept coming.
  bool settle(std::chrono::milliseconds quiet, std::chrono::milliseconds within);
  // Drops the updates received so far.
  void forget();

  // The screen's pixels in `area` (a round trip).
  QImage grab(const QRect& area);

private:
  ScreenProbe() = default;
  std::uint8_t keycodeOf(std::uint32_t keysym);
  void fake(std::uint8_t type, std::uint8_t detail, QPoint at = {});
  // Reads what arrived within `ms` (0: only what is there) into updates_.
  void receive(int ms);

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint8_t xtestOpcode_ = 0;
  std::uint8_t damageEvent_ = 0;
  std::uint8_t minKeycode_ = 0;
  int keysymsPerKeycode_ = 0;
  std::vector<std::uint32_t> keymap_;
  std::deque<Update> updates_;
};

} // namespace velmora
