#pragma once
// Leaving a whole-library pass early when its owner no longer wants it (the
// program is ending). The persistent maps have no early exit from their
// iteration, and walking the rest of a million entries only to skip them
// would cost much of what stopping saves, so a visit that sees the stop
// throws PassStopped and runUntilStopped() catches it at the pass's edge.
// A stopped pass's partial result is its owner's to throw away.
//
//   const bool whole = runUntilStopped([&] {
//     map.forEach([&](const auto& key, const auto& value) {
//       throwIfStopped(stop.stop_requested());
//       ...
//     });
//   });

namespace velmora {

struct PassStopped {};

inline void throwIfStopped(bool stopRequested) {
  if (stopRequested) throw PassStopped{};
}

// Runs `work`; false when it stopped through throwIfStopped().
template <class Work>
bool runUntilStopped(Work&& work) {
  try {
    work();
    return true;
  } catch (const PassStopped&) {
    return false;
  }
}

} // namespace velmora
