#pragma once
// Dates as words in the user's language: ICU's medium date style (in US
// English "Mar 4, 2026"), optionally followed by the short time, read in a
// time zone named by its database id. An id that names no zone stands for
// the process's current zone. Never fails: an unusable locale gives ICU's
// root formats.
//
// Formatters are costly to make and labels are asked for often (find, every
// preview, lists of writing), so each thread keeps the few it used last.

#include "core/foundation/Timestamp.h"

#include <QLocale>
#include <QString>

namespace velmora {

QString mediumDateText(Timestamp moment, const QLocale& locale, const QString& zoneID, bool withTime = false);

} // namespace velmora
