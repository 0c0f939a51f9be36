#pragma once
// Calendar days in one time zone, Gregorian: the day a moment falls on, where
// that day starts and ends, one calendar year back, and the UTC offset in
// force at a moment. Everything that asks "which day" in the activity ledger
// (retention, the timeline's days) goes through one value of this, so tests
// fix the zone the same way they fix the clock.
//
// Moments are Timestamps; Qt's date-time keeps milliseconds, so day bounds
// are whole milliseconds (in practice whole seconds). A day that does not
// start at midnight (a daylight-saving jump at 00:00) starts at its first
// valid moment.

#include "core/foundation/Timestamp.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace velmora {

// The half-open span of one calendar day: start <= t < end.
struct DayRange {
  Timestamp start;
  Timestamp end;

  bool contains(Timestamp t) const { return start <= t && t < end; }
  friend bool operator==(const DayRange&, const DayRange&) = default;
};

class DayCalendar {
public:
  // An invalid zone stands for UTC, so a calendar always answers.
  explicit DayCalendar(QTimeZone zone);

  const QTimeZone& zone() const { return zone_; }
  // The zone's identifier ("Europe/Berlin", "UTC+02:00").
  QString zoneID() const;
  // Seconds east of UTC in force at `t`.
  std::int64_t offsetAt(Timestamp t) const;

  QDate dateOf(Timestamp t) const;
  // The first moment of the day.
  Timestamp startOf(QDate date) const;
  DayRange dayContaining(Timestamp t) const;
  Timestamp startOfDay(Timestamp t) const { return dayContaining(t).start; }
  // Calendar days from the day of `from` to the day of `to` (negative when
  // `to` is on an earlier day).
  std::int64_t dayDifference(Timestamp from, Timestamp to) const;
  // The same wall time one calendar year earlier (29 February goes to
  // 28 February); none when the zone cannot place that date.
  std::optional<Timestamp> oneYearBefore(Timestamp t) const;

private:
  QTimeZone zone_;
};

// Where the current time zone comes from: the system's in the application,
// a fixed one in tests.
class ZoneSource {
public:
  virtual ~ZoneSource() = default;
  virtual QTimeZone current() const = 0;
  DayCalendar calendar() const { return DayCalendar(current()); }
};

class FixedZone final : public ZoneSource {
public:
  explicit FixedZone(QTimeZone zone) : zone_(std::move(zone)) {}
  QTimeZone current() const override { return zone_; }
  void set(QTimeZone zone) { zone_ = std::move(zone); }

private:
  QTimeZone zone_;
};

} // namespace velmora
