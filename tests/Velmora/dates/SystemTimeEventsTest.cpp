// The local midnight as the clock passes it, and activation passed on. The
// other sources (clock set, wake, zone) need a machine whose time can be
// changed; their absence must simply leave the rest working.
#include "Velmora/dates/SystemTimeEvents.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velmora {
namespace {

Timestamp localMoment(int day, int hour, int minute) {
  return Timestamp::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::systemTimeZone()));
}

TEST(SystemTimeEvents, MidnightIsAnnouncedOncePerNewLocalDay) {
  Timestamp now = localMoment(10, 23, 59);
  SystemTimeEvents events(QDBusConnection(QStringLiteral("velmora-no-bus")), [&] { return now; });
  int midnights = 0;
  int changes = 0;
  int activations = 0;
  QObject::connect(&events, &SystemTimeEvents::midnight, &events, [&] { ++midnights; });
  QObject::connect(&events, &SystemTimeEvents::timeChanged, &events, [&] { ++changes; });
  QObject::connect(&events, &SystemTimeEvents::activated, &events, [&] { ++activations; });

  events.checkDay();
  EXPECT_EQ(midnights, 0) << "the same day";
  now = localMoment(11, 0, 1);
  events.checkDay();
  EXPECT_EQ(midnights, 1);
  events.checkDay();
  EXPECT_EQ(midnights, 1);
  // A clock set back a day is a new day too.
  now = localMoment(10, 12, 0);
  events.checkDay();
  EXPECT_EQ(midnights, 2);
  EXPECT_EQ(changes, 2);

  events.noteActivated();
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(changes, 3);
}

} // namespace
} // namespace velmora
