// Built into the test programs of the ThreadSanitizer build only.
//
// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): until it
// execs, the child runs in the parent's memory. ThreadSanitizer's clone
// interceptor treats every clone as a fork and does its after-fork
// bookkeeping in the child, which here is the parent's own state: the
// calling thread's ignore counters are undone twice and end below zero. From
// then on TSan skips that thread's locks, atomics and waits and drops the
// races it would report, yet still records its plain reads and writes, so
// every hand-off from that thread looks like a race (the journeys' read of
// the saved library, after hundreds of xdotool runs, drew 229 of them).
// Without CLONE_VM the child is an ordinary fork, which TSan handles; with
// CLONE_VFORK kept, the parent still waits for the exec.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*entry)(void*), void* stack, int flags, void* argument, ...) {
  va_list rest;
  va_start(rest, argument);
  auto* parentTid = va_arg(rest, pid_t*);
  void* tls = va_arg(rest, void*);
  auto* childTid = va_arg(rest, pid_t*);
  va_end(rest);
  if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD)) flags &= ~CLONE_VM;
  // The next clone is ThreadSanitizer's own, which goes on to the C library's.
  using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
  const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
  return next(entry, stack, flags, argument, parentTid, tls, childTid);
}
