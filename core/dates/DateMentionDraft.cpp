/*
 * Keeps the chip being edited and turns typed text into moments. A typed day passes through
 * stages, from fixed day words and the ISO form to the locale's styles and finally free phrases,
 * and the first stage to recognise it wins. A typed time has its locale symbols replaced and then
 * goes through one small grammar. Both parsers share ICU readers cached per thread by zone and
 * locale, and edits to the draft read and write wall time in the chip's own zone.
 */
#include "core/dates/DateMentionDraft.h"

#include "core/dates/DatePhrases.h"
#include "core/dates/DateWords.h"
#include "core/dates/IcuZones.h"
#include "core/dates/WallTime.h"
#include "core/foundation/Identifiers.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <QRegularExpression>

#include <array>
#include <memory>
#include <vector>

namespace velmora {

namespace {

using icuzones::qstring;
using icuzones::unicode;

// Formatters that read typed days, per thread: the strict ISO one and the
// locale's three styles, each in the calendar's zone.
struct DraftReaders {
  QString zoneID;
  QString localeName;
  // This reader and the styles may be null when ICU could not make them; readWhole treats null as
  // no match.
  std::unique_ptr<icu::DateFormat> iso;
  std::array<std::unique_ptr<icu::DateFormat>, 3> styles;
  QString amSymbol;
  QString pmSymbol;
};

// Never returns null. The cache owns the readers and keeps at most four sets, so the pointer must
// not be held across another call that could evict it.
DraftReaders* readersFor(const DateCalendar& calendar) {
  thread_local std::vector<std::unique_ptr<DraftReaders>> cache;
  const QString localeName = calendar.locale.name();
  for (std::size_t i = 0; i < cache.size(); ++i) {
    if (cache[i]->zoneID == calendar.zoneID && cache[i]->localeName == localeName) {
      if (i > 0) std::swap(cache[i], cache[0]);
      return cache[0].get();
    }
  }
  auto made = std::make_unique<DraftReaders>();
  made->zoneID = calendar.zoneID;
  made->localeName = localeName;
  const icu::Locale locale(localeName.toLatin1().constData());

  // The fixed POSIX locale and Gregorian calendar keep yyyy-MM-dd independent of the user's
  // language and calendar.
  UErrorCode status = U_ZERO_ERROR;
  auto iso =
      std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"yyyy-MM-dd"), icu::Locale("en_US_POSIX"), status);
  if (U_SUCCESS(status)) {
    UErrorCode calendarStatus = U_ZERO_ERROR;
    iso->adoptCalendar(new icu::GregorianCalendar(icuzones::zoneNamed(calendar.zoneID).release(),
                                                  icu::Locale("en_US_POSIX"), calendarStatus));
    // Leniency is set on the calendar the format holds at that moment, so this must come after
    // adoptCalendar.
    iso->setLenient(false);
    made->iso = std::move(iso);
  }
  const icu::DateFormat::EStyle styles[] = {icu::DateFormat::kShort, icu::DateFormat::kMedium, icu::DateFormat::kLong};
  for (std::size_t i = 0; i < 3; ++i) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(styles[i], locale));
    if (!format) continue;
    format->adoptTimeZone(icuzones::zoneNamed(calendar.zoneID).release());
    format->setLenient(false);
    made->styles[i] = std::move(format);
  }
  // Start from a clean status, since ICU calls do nothing when handed an earlier failure, and a
  // failed ISO reader would cost the AM/PM symbols too.
  status = U_ZERO_ERROR;
  const icu::DateFormatSymbols symbols(locale, status);
  if (U_SUCCESS(status)) {
    int32_t count = 0;
    const icu::UnicodeString* amPm = symbols.getAmPmStrings(count);
    if (amPm && count >= 2) {
      // Lowercased because parseTime searches a lowercased text.
      made->amSymbol = qstring(amPm[0]).toLower();
      made->pmSymbol = qstring(amPm[1]).toLower();
    }
  }
  if (cache.size() == 4) cache.pop_back();
  cache.insert(cache.begin(), std::move(made));
  return cache.front().get();
}

// The whole text read by the formatter, or nothing.
std::optional<Timestamp> readWhole(icu::DateFormat* format, const QString& text) {
  if (!format) return std::nullopt;
  const icu::UnicodeString source = unicode(text);
  icu::ParsePosition position(0);
  const UDate date = format->parse(source, position);
  // ICU stops at the first character it cannot use and still reports success, so trailing words
  // show only as an index short of the end.
  if (position.getErrorIndex() >= 0 || position.getIndex() != source.length()) return std::nullopt;
  return Timestamp::fromUnixSeconds(date / 1000.0);
}

std::optional<Timestamp> readIsoDay(icu::DateFormat* iso, const QString& text) {
  const std::optional<Timestamp> read = readWhole(iso, text);
  // A null iso has already given nothing here, so the pointer can be used below.
  if (!read) return std::nullopt;
  // Non-lenient ICU still rolls some impossible days over; the text must
  // come back unchanged.
  icu::UnicodeString back;
  iso->format(icuzones::udate(read->unixSeconds()), back);
  // If 2026-02-30 were rolled over to March 2, it would come back as 2026-03-02 and be refused.
  if (qstring(back) != text) return std::nullopt;
  return read;
}

HourMinute hourMinuteOf(Timestamp moment, const DateCalendar& calendar) {
  const WallFields f = WallTime::fields(moment, calendar);
  return {f.hour, f.minute};
}

} // namespace

DateMentionDraft::DateMentionDraft(std::optional<DateMention> existing, Timestamp now,
                                   const DateEnvironment& environment) {
  if (existing) {
    mention = std::move(*existing);
    return;
  }
  mention = DateMention{newIdentifier(), now, false, environment.zoneID};
  const DateCalendar calendar = environment.currentCalendar();
  const WallFields f = WallTime::fields(now, calendar);
  std::optional<Timestamp> hour = WallTime::make(f.year, f.month, f.day, f.hour, 0, calendar);
  // The first whole hour strictly after now: an hour's start at or before it
  // moves on by an hour.
  if (hour && *hour <= now) hour = hour->adding(3600);
  // At 14:20 the hour 14:00 moves on to 15:00, and so it does at 14:00 exactly. At 23:30 the
  // candidate is tomorrow's 00:00, so the chip takes 23:30 itself and stays on today.
  const Timestamp candidate = hour.value_or(now.adding(3600));
  mention.date = WallTime::sameDay(candidate, now, calendar) ? candidate : now;
}

void DateMentionDraft::selectDay(Timestamp day, const DateEnvironment& environment) {
  const DateCalendar calendar = environment.calendar(mention.timeZoneID);
  const HourMinute time = hourMinuteOf(mention.date, calendar);
  // When that wall time cannot be made on the day, the given moment is taken as it is.
  mention.date = WallTime::onDay(day, time.hour, time.minute, calendar).value_or(day);
}

void DateMentionDraft::selectTime(Timestamp time, const DateEnvironment& environment) {
  const DateCalendar calendar = environment.calendar(mention.timeZoneID);
  const HourMinute chosen = hourMinuteOf(time, calendar);
  // The time is read in the chip's zone, not the onlooker's. If it cannot be placed on the chip's
  // day, the old date stays.
  if (const auto date = WallTime::onDay(mention.date, chosen.hour, chosen.minute, calendar)) mention.date = *date;
}

std::optional<Timestamp> DateMentionDraft::parse(const QString& typed, const DateCalendar& calendar, Timestamp now) {
  const QString text = typed.trimmed().toLower();
  if (text.isEmpty()) return std::nullopt;
  if (const std::optional<int> days = plainDayWord(text))
    return WallTime::addingDays(WallTime::startOfDay(now, calendar), *days, calendar);

  DraftReaders* readers = readersFor(calendar);
  static const QRegularExpression isoPattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  // Text shaped like an ISO day ends here even when the day does not exist, so the later readers
  // never get to reinterpret it.
  if (isoPattern.match(text).hasMatch()) return readIsoDay(readers->iso.get(), text);

  // Styles are tried from short to long, and each must consume the whole text. A date followed by
  // a time of day therefore falls through to the phrases.
  for (const auto& style : readers->styles)
    if (const auto read = readWhole(style.get(), text)) return read;

  return parseDatePhrase(text, calendar, now);
}

std::optional<HourMinute> readTimeOfDay(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm)?$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  int hour = match.captured(1).toInt();
  // Minutes are optional but need two digits: "9" is 9:00, while "9:5" does not match at all.
  const int minute = match.hasCaptured(2) ? match.captured(2).toInt() : 0;
  if (minute > 59) return std::nullopt;
  const QString suffix = match.captured(3);
  if (suffix.isEmpty()) {
    if (hour > 23) return std::nullopt;
  } else {
    if (hour < 1 || hour > 12) return std::nullopt;
    // The remainder turns 12 into 0 before the afternoon is added: "12 am" is 0, "12 pm" is 12 and
    // "11 pm" is 23.
    hour = hour % 12 + (suffix == u"pm" ? 12 : 0);
  }
  return HourMinute{hour, minute};
}

std::optional<Timestamp> DateMentionDraft::parseTime(const QString& typed, const DateCalendar& calendar,
                                                     Timestamp day) {
  QString text = typed.trimmed().toLower();
  const DraftReaders* readers = readersFor(calendar);
  // The emptiness test matters because an empty search text would match at every position and
  // scatter "am" through the input.
  if (!readers->amSymbol.isEmpty()) text.replace(readers->amSymbol, QStringLiteral("am"));
  if (!readers->pmSymbol.isEmpty()) text.replace(readers->pmSymbol, QStringLiteral("pm"));
  const std::optional<HourMinute> time = readTimeOfDay(text);
  if (!time) return std::nullopt;
  return WallTime::onDay(day, time->hour, time->minute, calendar);
}

} // namespace velmora
