#include "core/dates/DateMention.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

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

} // namespace

QString DateMention::label(const QLocale& locale) const {
  const icu::Locale icuLocale(locale.name().toLatin1().constData());
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kMedium, reminder ? icu::DateFormat::kShort : icu::DateFormat::kNone, icuLocale));
  if (!format) return {};
  format->adoptTimeZone(zoneNamed(timeZoneID).release());
  icu::UnicodeString text;
  format->format(date.unixSeconds() * 1000.0, text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

DateMention JsonCoding<DateMention>::read(const JsonValue& v) {
  return {v.required<QString>("id"), v.required<Timestamp>("date"), v.required<bool>("reminder"),
          v.required<QString>("timeZoneID")};
}

void JsonCoding<DateMention>::write(JsonWriter& w, const DateMention& mention) {
  w.beginObject();
  w.field("id", mention.id);
  w.field("date", mention.date);
  w.field("reminder", mention.reminder);
  w.field("timeZoneID", mention.timeZoneID);
  w.endObject();
}

} // namespace velmora
