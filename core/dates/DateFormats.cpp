#include "core/dates/DateFormats.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace velmora {

namespace {

// The zone named by id, or ICU's default (the process's current zone) when the
// id names none.
std::unique_ptr<icu::TimeZone> zoneNamed(const QString& id) {
  const icu::UnicodeString name(reinterpret_cast<const char16_t*>(id.utf16()), static_cast<int32_t>(id.size()));
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(name));
  if (!zone || *zone == icu::TimeZone::getUnknown()) zone.reset(icu::TimeZone::createDefault());
  return zone;
}

icu::DateFormat* cachedFormat(const QString& localeName, bool withTime, const QString& zoneID) {
  struct Entry {
    QString localeName;
    bool withTime;
    QString zoneID;
    std::unique_ptr<icu::DateFormat> format;
  };
  thread_local std::vector<Entry> cache;
  for (std::size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].withTime == withTime && cache[i].localeName == localeName && cache[i].zoneID == zoneID) {
      if (i > 0) std::swap(cache[i], cache[0]);
      return cache[0].format.get();
    }
  }
  const icu::Locale icuLocale(localeName.toLatin1().constData());
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kMedium, withTime ? icu::DateFormat::kShort : icu::DateFormat::kNone, icuLocale));
  if (!format) return nullptr;
  format->adoptTimeZone(zoneNamed(zoneID).release());
  constexpr std::size_t kCapacity = 8;
  if (cache.size() == kCapacity) cache.pop_back();
  cache.insert(cache.begin(), Entry{localeName, withTime, zoneID, std::move(format)});
  return cache.front().format.get();
}

} // namespace

QString mediumDateText(Timestamp moment, const QLocale& locale, const QString& zoneID, bool withTime) {
  icu::DateFormat* format = cachedFormat(locale.name(), withTime, zoneID);
  if (!format) return {};
  icu::UnicodeString text;
  format->format(moment.unixSeconds() * 1000.0, text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace velmora
