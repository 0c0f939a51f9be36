// Typed days and times: any text gives a moment or nothing, never a crash
// or a hang, in a zone with daylight saving and in one that names nothing.
#include "core/dates/DateMentionDraft.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size > 512) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const Timestamp now{800000000};
  for (const char* zone : {"America/New_York", "Not/AZone"}) {
    const DateCalendar calendar{QString::fromLatin1(zone), QLocale(QLocale::English, QLocale::UnitedStates)};
    (void)DateMentionDraft::parse(text, calendar, now);
    (void)DateMentionDraft::parseTime(text, calendar, now);
  }
  return 0;
}
