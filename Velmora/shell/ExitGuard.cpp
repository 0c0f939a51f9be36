#include "Velmora/shell/ExitGuard.h"

#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace velmora {

namespace {

std::atomic<ExitGuard*> armed{nullptr};
// The handler the guard's own replaced; messages go on to it.
std::atomic<QtMessageHandler> heardBefore{nullptr};

} // namespace

ExitGuard::ExitGuard(std::function<void()> end) : end_(std::move(end)) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(&ExitGuard::onExit); });
  armed.store(this);
  previous_ = qInstallMessageHandler(&ExitGuard::onMessage);
  heardBefore.store(previous_);
}

ExitGuard::~ExitGuard() {
  ExitGuard* self = this;
  if (!armed.compare_exchange_strong(self, nullptr)) return;
  qInstallMessageHandler(previous_);
}

bool ExitGuard::announcesExit(QtMsgType type, const QString& message) {
  // The plugin's two ways out (its event queue, and Xlib's I/O error
  // handler, whose default exits too) both begin so.
  return type == QtWarningMsg && message.startsWith(u"The X11 connection broke");
}

void ExitGuard::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (const QtMessageHandler previous = heardBefore.load()) previous(type, context, message);
  if (announcesExit(type, message)) endNow();
}

void ExitGuard::onExit() {
  endNow();
}

void ExitGuard::endNow() {
  ExitGuard* guard = armed.exchange(nullptr);
  if (!guard) return;
  if (guard->end_) guard->end_();
  std::fflush(nullptr);
  std::_Exit(0);
}

} // namespace velmora
