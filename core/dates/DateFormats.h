#pragma once
// Dates as words in the user's language: ICU's medium date style (in US
// English "Mar 4, 2026"), optionally followed by the short time, read in a
// time zone named by its database id. An id that names no zone stands for
// `fallbackZoneID`, or the process's current zone when that names none
// either. Never fails: an unusable locale gives ICU's root formats.
//
// Formatters are costly to make and labels are asked for often (find, every
// preview, lists of writing, chips redrawn at midnight), so each thread keeps
// the few it used last.

#include "core/foundation/Timestamp.h"

#include <QLocale>
#include <QString>

namespace velmora {

QString mediumDateText(Timestamp moment, const QLocale& locale, const QString& zoneID, bool withTime = false,
                       const QString& fallbackZoneID = {});

// The locale's short time alone ("9:00 AM").
QString shortTimeText(Timestamp moment, const QLocale& locale, const QString& zoneID,
                      const QString& fallbackZoneID = {});

// The fields a skeleton names ("MMMd", "yMMMd") in the locale's own
// arrangement, read in the zone with database id `zoneID`.
QString skeletonDateText(Timestamp moment, const char* skeleton, const QLocale& locale, const QString& zoneID);

// The locale's word for the day `days` (-1, 0 or 1) from today, capitalised
// as a word starts ("Yesterday", "Today", "Tomorrow"); empty for other counts.
QString relativeDayWord(int days, const QLocale& locale);

} // namespace velmora
