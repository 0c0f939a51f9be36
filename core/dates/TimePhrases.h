#pragma once
// A time of day as typed inside a date phrase: "9", "9:30", "14:30", "9am",
// "9 a.m.", "noon", "midnight", and in Russian "9 утра", "3 часа дня",
// "полдень", "полночь"; each may follow "at" or "в".

#include "core/dates/DateMentionDraft.h"

#include <QString>

#include <optional>

namespace velmora {

// `text` is trimmed, lowercased and has single spaces. With `needsMark`, a bare
// number ("9") is not a time: only one that says so (a colon, am or pm, a
// part of the day, a named time or a leading "at") is.
std::optional<HourMinute> readTimePhrase(QString text, bool needsMark);

} // namespace velmora
