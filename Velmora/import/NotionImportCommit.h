#pragma once
// Committing a prepared Notion import: the chosen pages join the library as
// one undoable step, and the batch is kept beside the library for good.
//
// importNotion(store, work, plan, selected) — in this order, nothing
// half-done:
// 1. a read-only store refuses ("Restore your library before importing
//    pages."); an empty selection answers the merge of nothing and touches
//    nothing;
// 2. the store's saving is held (so the store refuses edits, the sheet can
//    show itself busy through saving().held(), and a quit waits) and the
//    library with its live view state is taken once: it is what the merge
//    starts from, the undo step's "before" and "Before import.json";
// 3. on `work`: the merge (NotionImportMerge), the step "Import from Notion"
//    filed in the lifecycle scope without coalescing (every redo stack
//    emptied) when a page was imported;
// 4. on the GUI thread: one activity event "Imported from Notion" about the
//    batch, covering the new thoughts' ids in the step's (sorted) order;
// 5. on `work`: the sync capture of the new archive, "Notion Imports"
//    created (0700), a batch already kept there refused ("This import is
//    already saved. Choose the export again to add any remaining pages."),
//    the batch folder moved in (a copy across file systems);
// 6. on the library's writer queue: "Before import.json", then the library;
// 7. on the GUI thread: the new archive installed in one assignment, the
//    capture cache taken, no save pending unless the view state moved
//    meanwhile, the storage error cleared, the hold released, intelligence
//    and reminders told, and the description repair scheduled.
// A failure of any step answers its error with the store, the library file
// and the undo history unchanged; after the batch moved, it is moved back to
// the plan's folder first (a failure of that is ignored). The window keeps
// painting throughout: every blocking step runs off the GUI thread.
//
// The future is cancelled when the store goes before the commit ends.
// `work` must outlive the commit. Hand the plan over with std::move: a
// copy of thousands of pages would be made on the GUI thread.

#include "core/foundation/Pending.h"
#include "core/import/NotionImportError.h"
#include "core/import/NotionImportMerge.h"
#include "core/import/NotionImportRecords.h"

#include <QSet>
#include <QString>

#include <expected>
#include <functional>

namespace velmora {

class AppStore;
class LibraryDisk;
class TaskQueue;

namespace importSentences {
inline const QString readOnly = QStringLiteral("Restore your library before importing pages.");
inline const QString alreadySaved =
    QStringLiteral("This import is already saved. Choose the export again to add any remaining pages.");
inline const QString stepLabel = QStringLiteral("Import from Notion");
inline const QString eventTitle = QStringLiteral("Imported from Notion");
} // namespace importSentences

using NotionCommitOutcome = std::expected<NotionImportResult, NotionImportFailure>;

// The moments a commit passes, in order, each told on the thread where it
// happened (for measuring; nothing depends on them).
enum class NotionCommitStep { merged, kept, safetyCopyWritten, libraryWritten, installed };

// What a commit runs on besides the store.
struct NotionImportWork {
  LibraryDisk& disk;
  TaskQueue& queue;
  std::function<void(NotionCommitStep)> observe = {};
};

Pending<NotionCommitOutcome> importNotion(AppStore& store, NotionImportWork work, NotionImportPlan plan,
                                          QSet<QString> selected);

} // namespace velmora
