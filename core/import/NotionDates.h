#pragma once
// Dates of exported pages. The HTML conversion writes a placeholder
// "VELMORADATE" + chip id (36 characters) + "END" in place of each date it
// recognises and records the chip's mention under the whole placeholder;
// once the page has become blocks, restoreDates() turns every recorded
// placeholder into a date chip (U+FFFC under a one-character mark carrying
// the mention).
//
// restoreDates(): an empty table changes nothing at all. Otherwise each
// block's text, then each table cell, is processed: matches of
// "VELMORADATE[0-9A-F-]{36}END" from last to first; one the table lacks stays
// as it is. For a placeholder at L of length N, marks ending at or before L
// stay, marks starting at or after L + N move back by N - 1, and marks
// touching it are stretched or shrunk to cover the chip; marks left empty by
// either of the first two are dropped. The chip's own mark is appended after
// all others. A table block processed this way gets cell marks for every
// cell.
//
// readExportedDay(): "yyyy-MM-dd" read strictly (no 30 February) as the
// start of that day in the zone; nothing for anything else.
// Pure.

#include "core/dates/DateMention.h"
#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/model/TextMark.h"

#include <QString>
#include <QTimeZone>

#include <map>
#include <optional>
#include <vector>

namespace velmora {

using NotionDateTable = std::map<QString, DateMention>;

namespace NotionImporter {

void restoreDates(const NotionDateTable& table, std::vector<Block>& blocks);

// The placeholder of a chip id.
QString datePlaceholder(const QString& chipID);

std::optional<Timestamp> readExportedDay(const QString& value, const QTimeZone& zone);

} // namespace NotionImporter

} // namespace velmora
