/*
 * Converts between Timestamp and the 1970-based times of Qt and the system clock, going through
 * Unix seconds.
 */
#include "core/foundation/Timestamp.h"

#include <QDateTime>

#include <chrono>
#include <cmath>

namespace velmora {

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime) {
  return fromUnixSeconds(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Timestamp::toDateTime() const {
  // Rounds, since truncating could lose a millisecond when the product lands just below a whole
  // number.
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixSeconds() * 1000.0)), Qt::UTC);
}

Timestamp SystemClock::now() const {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  return Timestamp::fromUnixSeconds(duration<double>(since).count());
}

} // namespace velmora
