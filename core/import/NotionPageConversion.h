#pragma once
// The extracted files of one export turned into a NotionImportPlan.
//
// NotionImporter::parse(files, folder, batchID, name, progress, cancelled):
// 1. page files: isPage(), not under "__MACOSX/", no name starting with ".";
//    none is noPages, more than 20,000 is tooLarge (both before any page is
//    read);
// 2. read order: every HTML and Markdown page, then "_all.csv" files, then
//    other CSV files, each group by path in code-point order;
// 3. per page file, after a cancellation poll and "Preparing page n of m…":
//    page id from the file name, else the hash of its path; a second file of
//    a taken id is passed over (a CSV joins its page once); files over
//    20,000,000 bytes are "This page is too large to convert."; bytes decode
//    as UTF-8, else UTF-16 with a byte-order mark, else invalidText; one
//    leading U+FEFF goes; the HTML, Markdown or database conversion runs;
//    paragraphs that are only a link to an exported file of this batch become
//    media blocks whose file is copied into "WritingAssets"; an empty page
//    gets one empty paragraph; a block whose JSON reaches 1,900,000 bytes is
//    "A block is too large to import safely.";
// 4. a CSV whose page exists joins it (its empty paragraph dropped, tables
//    the page has already left out, the fingerprint combined, the note "Page
//    writing and its database snapshot are kept together."); otherwise the
//    file becomes a page with stable block ids;
// 5. any failure of one file is an issue (path and sentence) and the file is
//    left out; cancellation ends the run;
// 6. no page at all: the first issue's message, or "No readable pages were
//    found in this export.";
// 7. parents: the page named by the folder that holds a page (its path
//    without extension, or its folder plus title) when exactly one page
//    claims it, else the id in the folder's name;
// 8. pages sorted by path as a file manager sorts (numbers by value) in the
//    settings' locale, stably.
// Writes only the batch's "WritingAssets" folder.

#include "core/import/NotionImportError.h"
#include "core/import/NotionImportRecords.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <vector>

namespace velmora {

// Where the conversion reads dates and sorts titles: the current zone and
// locale unless a caller (a test) says otherwise.
struct NotionConversionSettings {
  QTimeZone timeZone = QTimeZone::systemTimeZone();
  QLocale locale;
};

namespace NotionImporter {

inline constexpr int kMaximumPageFiles = 20'000;
inline constexpr std::int64_t kMaximumPageBytes = 20'000'000;
inline constexpr qsizetype kMaximumBlockJsonBytes = 1'900'000;

using TextProgress = std::function<void(const QString&)>;
using Cancelled = std::function<bool()>;

NotionOutcome<NotionImportPlan> parse(const std::vector<NotionImportFile>& files, const QString& folder,
                                      const QString& batchID, const QString& name, const TextProgress& progress,
                                      const Cancelled& cancelled, const NotionConversionSettings& settings = {});

} // namespace NotionImporter

} // namespace velmora
