#pragma once
// Shared between the date files: ICU zones and text conversions. Not for use
// outside core/dates (its headers keep ICU out of everyone else's includes).

#include <QString>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace velmora::icuzones {

inline icu::UnicodeString unicode(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

inline QString qstring(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The zone named by id, or ICU's default (the process's current zone) when the
// id names none.
inline std::unique_ptr<icu::TimeZone> zoneNamed(const QString& id) {
  std::unique_ptr<icu::TimeZone> zone;
  if (!id.isEmpty()) zone.reset(icu::TimeZone::createTimeZone(unicode(id)));
  if (!zone || *zone == icu::TimeZone::getUnknown()) zone.reset(icu::TimeZone::createDefault());
  return zone;
}

inline double udate(double unixSeconds) {
  return unixSeconds * 1000.0;
}

} // namespace velmora::icuzones
