/*
 * Renders moments as text through ICU formatters that each thread caches for itself, so no lock is
 * needed. Medium-date and short-time labels first settle on a known zone, then take a formatter
 * from cachedFormat and hand it to formatted. Skeleton labels and day words keep caches of their
 * own, because their keys differ. A formatter pointer belongs to its cache, while the returned
 * texts stand alone.
 */
#include "core/dates/DateFormats.h"

#include "core/dates/DateEnvironment.h"
#include "core/dates/IcuZones.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace velmora {

namespace {

using icuzones::qstring;

// The zone a label is read in: the named one, else the fallback, else ICU's
// default. Resolved to a text so the cache can be keyed by it.
QString resolvedZone(const QString& zoneID, const QString& fallbackZoneID) {
  if (isKnownZone(zoneID)) return zoneID;
  if (isKnownZone(fallbackZoneID)) return fallbackZoneID;
  // Ids that name no zone all become the empty id here, so they share one cache entry instead of
  // each taking a slot.
  return {};
}

// The cache owns the result, and a later call on the same thread may evict it, so use the pointer
// at once and never store it. Null means ICU could not make the format.
icu::DateFormat* cachedFormat(const QLocale& locale, icu::DateFormat::EStyle dateStyle,
                              icu::DateFormat::EStyle timeStyle, const QString& zoneID) {
  // Keyed by the locale itself: naming it costs an allocation per label.
  struct Entry {
    QLocale locale;
    icu::DateFormat::EStyle dateStyle;
    icu::DateFormat::EStyle timeStyle;
    QString zoneID;
    std::unique_ptr<icu::DateFormat> format;
  };
  thread_local std::vector<Entry> cache;
  for (std::size_t i = 0; i < cache.size(); ++i) {
    const Entry& e = cache[i];
    if (e.dateStyle == dateStyle && e.timeStyle == timeStyle && e.locale == locale && e.zoneID == zoneID) {
      // A hit trades places with the front entry: from A, B, C a hit on C gives C, B, A. After the
      // swap e names a different entry, which is why the result is read from cache[0].
      if (i > 0) std::swap(cache[i], cache[0]);
      return cache[0].format.get();
    }
  }
  const icu::Locale icuLocale(locale.name().toLatin1().constData());
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icuLocale));
  if (!format) return nullptr;
  // The format takes ownership of the zone, hence the release.
  format->adoptTimeZone(icuzones::zoneNamed(zoneID).release());
  constexpr std::size_t kCapacity = 12;
  // Evicting before the insert keeps the vector at 12 entries or fewer.
  if (cache.size() == kCapacity) cache.pop_back();
  cache.insert(cache.begin(), Entry{locale, dateStyle, timeStyle, zoneID, std::move(format)});
  return cache.front().format.get();
}

QString formatted(Timestamp moment, icu::DateFormat* format) {
  if (!format) return {};
  icu::UnicodeString text;
  format->format(icuzones::udate(moment.unixSeconds()), text);
  return qstring(text);
}

} // namespace

bool isKnownZone(const QString& zoneID) {
  if (zoneID.isEmpty()) return false;
  // Asked per label: remember the last answers of this thread.
  struct Known {
    QString id;
    bool known;
  };
  thread_local std::vector<Known> recent;
  // Unknown ids are remembered too. Hits are not moved, so the entry dropped at 16 is the oldest
  // answer, not the least used.
  for (const Known& k : recent)
    if (k.id == zoneID) return k.known;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icuzones::unicode(zoneID)));
  // For an id it cannot find, ICU returns its special unknown zone rather than null, so a null
  // test alone would accept any text.
  const bool known = zone && *zone != icu::TimeZone::getUnknown();
  if (recent.size() == 16) recent.erase(recent.begin());
  recent.push_back({zoneID, known});
  return known;
}

QString mediumDateText(Timestamp moment, const QLocale& locale, const QString& zoneID, bool withTime,
                       const QString& fallbackZoneID) {
  return formatted(moment, cachedFormat(locale, icu::DateFormat::kMedium,
                                        withTime ? icu::DateFormat::kShort : icu::DateFormat::kNone,
                                        resolvedZone(zoneID, fallbackZoneID)));
}

QString shortTimeText(Timestamp moment, const QLocale& locale, const QString& zoneID, const QString& fallbackZoneID) {
  return formatted(moment, cachedFormat(locale, icu::DateFormat::kNone, icu::DateFormat::kShort,
                                        resolvedZone(zoneID, fallbackZoneID)));
}

QString skeletonDateText(Timestamp moment, const char* skeleton, const QLocale& locale, const QString& zoneID) {
  // The pattern generator and the format load the locale's data (about half
  // a millisecond a label): each thread keeps the few it used last.
  struct Entry {
    QLocale locale;
    // Only the pointer is kept, so the skeleton must outlive this thread's cache, as a string
    // literal does. Lookup compares the characters, so equal literals at different addresses still
    // match.
    const char* skeleton;
    QString zoneID;
    std::unique_ptr<icu::SimpleDateFormat> format;
  };
  thread_local std::vector<Entry> cache;
  icu::SimpleDateFormat* format = nullptr;
  for (std::size_t i = 0; i < cache.size(); ++i) {
    Entry& e = cache[i];
    if (std::strcmp(e.skeleton, skeleton) == 0 && e.locale == locale && e.zoneID == zoneID) {
      if (i > 0) std::swap(cache[i], cache[0]);
      format = cache[0].format.get();
      break;
    }
  }
  if (!format) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    // Failures return before anything is cached, so the next call tries again.
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    auto made = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
    if (U_FAILURE(status)) return {};
    made->adoptTimeZone(icu::TimeZone::createTimeZone(icuzones::unicode(zoneID)));
    constexpr std::size_t kCapacity = 8;
    if (cache.size() == kCapacity) cache.pop_back();
    cache.insert(cache.begin(), Entry{locale, skeleton, zoneID, std::move(made)});
    format = cache.front().format.get();
  }
  icu::UnicodeString text;
  format->format(icuzones::udate(moment.unixSeconds()), text);
  return qstring(text);
}

QString relativeDayWord(int days, const QLocale& locale) {
  if (days < -1 || days > 1) return {};
  struct Words {
    QLocale locale;
    std::array<QString, 3> words;
  };
  thread_local std::vector<Words> cache;
  // The index shifts the day by one: -1 is slot 0, 0 is slot 1 and 1 is slot 2, the order of the
  // directions below.
  for (const Words& w : cache)
    if (w.locale == locale) return w.words[static_cast<std::size_t>(days + 1)];

  Words made{locale, {}};
  const icu::Locale icuLocale(locale.name().toLatin1().constData());
  UErrorCode status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter formatter(icuLocale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
  const UDateDirection directions[] = {UDAT_DIRECTION_LAST, UDAT_DIRECTION_THIS, UDAT_DIRECTION_NEXT};
  for (std::size_t i = 0; i < 3; ++i) {
    icu::UnicodeString word;
    // Each word gets its own copy of the status, so one failure does not blank the words after it.
    // A failed word stays empty, which DateMention::displayLabel takes as the cue to show the
    // absolute label.
    UErrorCode wordStatus = status;
    if (U_SUCCESS(wordStatus)) formatter.format(directions[i], UDAT_ABSOLUTE_DAY, word, wordStatus);
    if (U_FAILURE(wordStatus)) word.remove();
    word.toTitle(nullptr, icuLocale);
    made.words[i] = qstring(word);
  }
  if (cache.size() == 8) cache.erase(cache.begin());
  cache.push_back(made);
  return made.words[static_cast<std::size_t>(days + 1)];
}

} // namespace velmora
