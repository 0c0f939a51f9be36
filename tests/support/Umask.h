#pragma once
// Runs with a umask for the life of the object (the process's, so files made
// by threads and child processes meanwhile get it too).

#include <sys/stat.h>

namespace velmora::testing {

class Umask {
public:
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

private:
  mode_t previous_;
};

} // namespace velmora::testing
