#pragma once
// A chosen export turned into an import batch: a folder of its own under
// `root` named by a new batch id, and the plan the import sheet reviews. The
// library is never touched. Blocking; called off the GUI thread.
//
// NotionImporter::prepare(source, root, progress, cancelled):
// 1. the export is extracted into <root>/<batch id> (100,000 files, 1 GiB a
//    file, 8 GiB in all), sending "Reading n files…" after each file;
// 2. when no extracted file is a page but some are ZIP archives (1 to 100 of
//    them), each is extracted in turn into "part-<stored name>" within what
//    is left of the file and byte budgets, its files moved into "files/"
//    (bytes stored already stay once), a path the batch holds already being
//    unsafePath, and the working folder removed; an archive inside those is
//    kept as a file, never opened;
// 3. the pages are converted (NotionPageConversion.h), the plan named after
//    the source without its extension;
// 4. a ".zip" source (any case) is copied to "Original Notion export.zip"
//    (0600, 1 MiB chunks, at most 8 GiB) after "Keeping the original
//    export…";
// 5. "Import report.json" is written atomically.
// Any failure, cancellation included, removes the whole batch folder and
// returns the first error; the root and other batches stay.

#include "core/import/NotionImportError.h"
#include "core/import/NotionImportRecords.h"
#include "core/import/NotionPageConversion.h"

#include <QString>

namespace velmora::NotionImporter {

inline constexpr QLatin1StringView kOriginalArchiveName("Original Notion export.zip");
inline constexpr int kMaximumNestedArchives = 100;

NotionOutcome<NotionImportPlan> prepare(const QString& source, const QString& root, const TextProgress& progress,
                                        const Cancelled& cancelled, const NotionConversionSettings& settings = {});

} // namespace velmora::NotionImporter
