#pragma once
// A point in time as the library stores it: seconds since 2001-01-01T00:00:00Z,
// held as a double exactly as it appears in JSON. Records never hold QDateTime
// (millisecond precision would break equality after a round trip); convert at
// the display edge only.

#include <compare>

class QDateTime;

namespace velmora {

struct Timestamp {
  double seconds = 0;

  // Seconds between 1970-01-01 and 2001-01-01.
  static constexpr double kUnixOffset = 978307200.0;

  static constexpr Timestamp fromUnixSeconds(double unix) { return {unix - kUnixOffset}; }
  constexpr double unixSeconds() const { return seconds + kUnixOffset; }
  constexpr Timestamp adding(double delta) const { return {seconds + delta}; }
  constexpr double secondsSince(Timestamp other) const { return seconds - other.seconds; }

  // Display edge only: QDateTime keeps milliseconds, so the way back is lossy.
  static Timestamp fromDateTime(const QDateTime& dateTime);
  QDateTime toDateTime() const;

  friend constexpr bool operator==(Timestamp, Timestamp) = default;
  friend constexpr auto operator<=>(Timestamp a, Timestamp b) { return a.seconds <=> b.seconds; }
};

// The source of "now". Every component that reads the time takes a Clock so
// tests can move time.
class Clock {
public:
  virtual ~Clock() = default;
  virtual Timestamp now() const = 0;
};

// The real wall clock.
class SystemClock final : public Clock {
public:
  Timestamp now() const override;
};

// A clock that says what it is told; for tests.
class ManualClock final : public Clock {
public:
  explicit ManualClock(Timestamp start = {}) : current_(start) {}
  Timestamp now() const override { return current_; }
  void set(Timestamp t) { current_ = t; }
  void advance(double seconds) { current_.seconds += seconds; }

private:
  Timestamp current_;
};

} // namespace velmora
