/*
 * Fixed sentences shared by the whole program: being inline, each constant is one object however
 * many sources include the header. Notes are collected in sets of strings and joined by
 * NotionImportPlan::adaptations, so the text itself is the key, and two spellings of one note
 * would both be listed.
 */
#pragma once
// The adaptation notes of a Notion import, word for word: each tells the user
// how the conversion simplified a page.

#include <QString>

namespace velmora::NotionNotes {

inline const QString database =
    QStringLiteral("Databases become simple tables. Filters, formulas and views remain in Notion.");
inline const QString wideTable =
    QStringLiteral("Wide tables are split into readable sections; the first column repeats for context.");
// The row count is plain text here, so it has to be kept in step with the size at which tables are
// split.
inline const QString longTable =
    QStringLiteral("Long tables are split into sections of 50 rows with repeated headers.");
inline const QString embedded = QStringLiteral("Embedded content is kept as a link when its destination is available.");
// The escape yields a typographic apostrophe whatever the encoding of the source.
inline const QString dates =
    QStringLiteral("Dates are preserved. Notion reminder notifications aren\u2019t transferred.");
inline const QString media = QStringLiteral(
    "Images and files are preserved. Embedded media becomes native media blocks; links inside text remain links.");
inline const QString comments =
    QStringLiteral("Exported comments are preserved as writing, including their authors and timestamps.");
inline const QString structure =
    QStringLiteral("Columns become a reading sequence. Callouts and toggles keep their structure.");
inline const QString databaseJoined = QStringLiteral("Page writing and its database snapshot are kept together.");

} // namespace velmora::NotionNotes
