#pragma once
// releaseOnDetachedThread(value): the value's destructor runs on a thread of
// its own that nobody waits for, and the call returns at once. Freeing a
// large library value piece by piece takes seconds (a million blocks, each
// with its strings and nodes); whoever lets go of it last, a database closing
// as the program ends, has no use for that time. The value must own all it
// frees and reach no state of the caller's: the process may end while it is
// still being freed. When no thread can be started it is freed here.
//
// Under AddressSanitizer it is freed here too: the leak check at exit stops
// every thread to read its stack, and a thread that is ending at that moment
// makes the check itself fail (the tracer faults on the half-released
// thread), which would turn every quit of a sanitized run into a coin toss.

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace velmora {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kReleaseWhereLetGo = true;
#else
inline constexpr bool kReleaseWhereLetGo = false;
#endif

template <class T>
void releaseOnDetachedThread(T value) {
  if constexpr (kReleaseWhereLetGo) {
    return; // the value goes here, as the parameter ends
  } else {
    auto held = std::make_unique<T>(std::move(value));
    try {
      std::thread([held = std::move(held)]() mutable { held.reset(); }).detach();
    } catch (const std::system_error&) {
      // The callable, and the value with it, went when starting failed.
    }
  }
}

} // namespace velmora
