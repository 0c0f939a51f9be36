#include "core/dates/DateMention.h"

#include "core/dates/DateFormats.h"
#include "core/foundation/JsonRecord.h"

namespace velmora {

QString DateMention::label(const QLocale& locale) const { return mediumDateText(date, locale, timeZoneID, reminder); }

DateMention JsonCoding<DateMention>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("id"), r.required<Timestamp>("date"), r.required<bool>("reminder"),
          r.required<QString>("timeZoneID")};
}

void JsonCoding<DateMention>::write(JsonWriter& w, const DateMention& mention) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("date", mention.date);
  w.field("id", mention.id);
  w.field("reminder", mention.reminder);
  w.field("timeZoneID", mention.timeZoneID);
  w.endObject();
}

} // namespace velmora
