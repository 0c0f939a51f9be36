#pragma once
// The moments when anything that shows or schedules by the clock must look
// again: the clock was set (timerfd cancelled on set), the computer woke
// (logind's PrepareForSleep(false)), the time zone changed (timedate1, or the
// file /etc/localtime replaced), a local midnight passed, and the program
// was brought to the front (told by the shell, since this folder knows no
// windows). A source that is missing on this machine is skipped; nothing
// here blocks.

// Qt first: moc reads headers as C++17 and trips over <compare> reached
// through the core's headers before Qt's own.
#include <QObject>

#include "core/foundation/Timestamp.h"

#include <QDBusConnection>
#include <QDate>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

class QFileSystemWatcher;
class QSocketNotifier;

namespace velmora {

class SystemTimeEvents final : public QObject {
  Q_OBJECT

public:
  // `systemBus` is where logind and timedate1 live; `now` reads the clock
  // (midnight is computed in the process's current zone).
  SystemTimeEvents(QDBusConnection systemBus, std::function<Timestamp()> now, QObject* parent = nullptr);
  ~SystemTimeEvents() override;

  // The program came to the front.
  void noteActivated();
  // Looks at the local day now; emits `midnight` when it changed since the
  // last look and sets the timer to the next one.
  void checkDay();

  // Whether the clock-set watch could be made (absent off Linux or when
  // timerfd is refused).
  bool watchingClockChanges() const { return clockNotifier_ != nullptr; }

  // The longest wait for the next midnight check: a timer over a suspend or
  // a clock change may run late, so it looks again at least this often.
  static constexpr int kLongestDayWaitMs = 15 * 60 * 1000;

Q_SIGNALS:
  void clockSet();
  void woke();
  void zoneChanged();
  void midnight();
  void activated();
  // Any of the above.
  void timeChanged();

private Q_SLOTS:
  void onPrepareForSleep(bool starting);
  void onTimedateProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
  void armClockWatch();
  void onClockWatch();
  void watchZoneFile();
  void onZoneFileChanged();
  void announceZoneChange();

  std::function<Timestamp()> now_;
  int clockFd_ = -1;
  QSocketNotifier* clockNotifier_ = nullptr;
  QFileSystemWatcher* zoneWatcher_ = nullptr;
  QTimer dayTimer_;
  std::optional<QDate> day_;
};

} // namespace velmora
