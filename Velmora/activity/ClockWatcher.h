#pragma once
// Tells the history screen that the calendar day or the time zone changed.
// This desktop announces neither, so it looks for itself: a wait armed for
// the next local midnight (at most a quarter of an hour, since a wait over a
// suspend may run late) and a look at the zone's identifier every 60 s. The
// clock, the zone and the waits are given, so tests move time by hand.

#include <QObject>

#ifndef Q_MOC_RUN
#include "Velmora/store/DelayedCalls.h"

#include "core/activity/DayCalendar.h"
#endif

#include <QDate>
#include <QString>

#include <memory>

namespace velmora {

class ClockWatcher final : public QObject {
  Q_OBJECT
public:
  static constexpr std::chrono::milliseconds kZoneCheck{60'000};
  static constexpr std::chrono::milliseconds kLongestDayWait{15 * 60'000};

  // All three must outlive the watcher.
  ClockWatcher(const Clock& clock, const ZoneSource& zone, DelayedCalls& delays, QObject* parent = nullptr);
  ~ClockWatcher() override;

Q_SIGNALS:
  void dayChanged();
  void zoneChanged();

private:
  void armDay();
  void checkDay();
  void checkZone();

  const Clock& clock_;
  const ZoneSource& zone_;
  DelayedCalls& delays_;
  QDate day_;
  QString zoneID_;
  std::unique_ptr<DelayedCall> dayWait_;
  std::unique_ptr<DelayedCall> zoneWait_;
};

} // namespace velmora
