#include "Velmora/shell/ExitGuard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace velmora {

namespace {

std::atomic<ExitGuard*> armed{nullptr};

} // namespace

ExitGuard::ExitGuard(std::function<void()> end) : end_(std::move(end)) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(&ExitGuard::onExit); });
  armed.store(this);
}

ExitGuard::~ExitGuard() {
  ExitGuard* self = this;
  armed.compare_exchange_strong(self, nullptr);
}

void ExitGuard::onExit() {
  ExitGuard* guard = armed.exchange(nullptr);
  if (!guard) return;
  if (guard->end_) guard->end_();
  std::fflush(nullptr);
  std::_Exit(0);
}

} // namespace velmora
