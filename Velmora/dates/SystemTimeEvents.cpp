/*
 * Turns several system sources into signals for code that depends on the clock. A timerfd reports
 * clock changes, two D-Bus subscriptions report waking and zone changes, a file watch covers the
 * zone file, and a single-shot timer looks for a new local day. A reported event emits its own
 * signal and then timeChanged; the clock, wake and zone handlers end in checkDay(), since any of
 * these can move the local date and make the running timer's wait wrong.
 */
#include "Velmora/dates/SystemTimeEvents.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

const QString kTimeEventsZoneFile = QStringLiteral("/etc/localtime");
// 2096: far enough, and inside what the kernel accepts for a timer.
constexpr time_t kTimeEventsFarAway = 4'000'000'000;

QDateTime timeEventsLocal(Timestamp t) {
  return t.toDateTime().toTimeZone(QTimeZone::systemTimeZone());
}

} // namespace

SystemTimeEvents::SystemTimeEvents(QDBusConnection systemBus, std::function<Timestamp()> now, QObject* parent)
    : QObject(parent), now_(std::move(now)) {
  armClockWatch();
  if (systemBus.isConnected()) {
    // The string-based SLOT connections need the two handlers to stay declared as slots with these
    // exact parameter types.
    systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                      SLOT(onPrepareForSleep(bool)));
    systemBus.connect(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                      SLOT(onTimedateProperties(QString, QVariantMap, QStringList)));
  }
  watchZoneFile();
  dayTimer_.setSingleShot(true);
  dayTimer_.setTimerType(Qt::CoarseTimer);
  connect(&dayTimer_, &QTimer::timeout, this, &SystemTimeEvents::checkDay);
  // Comes last, as it starts the timer configured above; day_ is empty here, so this first look
  // emits nothing.
  checkDay();
}

SystemTimeEvents::~SystemTimeEvents() {
#ifdef __linux__
  if (clockFd_ >= 0) ::close(clockFd_);
#endif
}

void SystemTimeEvents::noteActivated() {
  Q_EMIT activated();
  Q_EMIT timeChanged();
}

void SystemTimeEvents::checkDay() {
  const QDateTime now = timeEventsLocal(now_());
  const QDate today = now.date();
  // A date that went back counts as changed too, as after a clock set to yesterday.
  const bool changed = day_ && *day_ != today;
  day_ = today;
  const QDateTime next = QDateTime(today.addDays(1), QTime(0, 0), QTimeZone::systemTimeZone());
  // At noon the wait is cut to 15 minutes, 900000 ms; at 23:59:50 it is 10000 ms and the timer
  // gets 10050. Starting a running timer restarts it, and a timer that fires early finds the same
  // day and just waits again.
  const qint64 wait = std::clamp<qint64>(now.msecsTo(next), 0, kLongestDayWaitMs);
  // A little past midnight, so the look lands on the new day.
  dayTimer_.start(static_cast<int>(wait) + 50);
  if (changed) {
    Q_EMIT midnight();
    Q_EMIT timeChanged();
  }
}

void SystemTimeEvents::armClockWatch() {
#ifdef __linux__
  if (clockFd_ < 0) {
    // Non-blocking, so a read with nothing waiting returns at once instead of stalling the event
    // loop.
    clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clockFd_ < 0) return;
    clockNotifier_ = new QSocketNotifier(clockFd_, QSocketNotifier::Read, this);
    connect(clockNotifier_, &QSocketNotifier::activated, this, &SystemTimeEvents::onClockWatch);
  }
  // A timer far away that the kernel cancels when the clock is set.
  itimerspec spec{};
  spec.it_value.tv_sec = kTimeEventsFarAway;
  if (::timerfd_settime(clockFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
    delete clockNotifier_;
    clockNotifier_ = nullptr;
    ::close(clockFd_);
    clockFd_ = -1;
  }
#endif
}

void SystemTimeEvents::onClockWatch() {
#ifdef __linux__
  std::uint64_t expirations = 0;
  const ssize_t got = ::read(clockFd_, &expirations, sizeof expirations);
  // Judged before rearming, whose system calls may overwrite errno. Any other wake-up only rearms
  // the timer.
  const bool cancelled = got < 0 && errno == ECANCELED;
  armClockWatch();
  if (!cancelled) return;
  Q_EMIT clockSet();
  Q_EMIT timeChanged();
  checkDay();
#endif
}

void SystemTimeEvents::onPrepareForSleep(bool starting) {
  if (starting) return;
  Q_EMIT woke();
  Q_EMIT timeChanged();
  checkDay();
}

void SystemTimeEvents::onTimedateProperties(const QString&, const QVariantMap& changed,
                                            const QStringList& invalidated) {
  // PropertiesChanged gives a property either with its new value or by name alone, so both lists
  // are searched.
  if (changed.contains(QStringLiteral("Timezone")) || invalidated.contains(QStringLiteral("Timezone")))
    announceZoneChange();
}

void SystemTimeEvents::watchZoneFile() {
  if (!QFileInfo::exists(kTimeEventsZoneFile)) return;
  if (!zoneWatcher_) {
    zoneWatcher_ = new QFileSystemWatcher(this);
    connect(zoneWatcher_, &QFileSystemWatcher::fileChanged, this, &SystemTimeEvents::onZoneFileChanged);
  }
  // A replaced file drops its watch; watch it again.
  if (!zoneWatcher_->files().contains(kTimeEventsZoneFile)) zoneWatcher_->addPath(kTimeEventsZoneFile);
}

void SystemTimeEvents::onZoneFileChanged() {
  watchZoneFile();
  announceZoneChange();
}

void SystemTimeEvents::announceZoneChange() {
  // timedate1 and the file may both report one change; listeners only look
  // again, so twice does no harm.
  Q_EMIT zoneChanged();
  Q_EMIT timeChanged();
  checkDay();
}

} // namespace velmora
