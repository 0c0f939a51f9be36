#pragma once
// The store's repair of earlier imports: empty description paragraphs that
// older conversions left at the start of imported pages are removed in the
// background, after opening and after every import, as one undoable step
// "Remove empty Notion descriptions" in the lifecycle scope, without ever
// losing an edit.
//
// scheduleDescriptionRepair(store) does nothing for a read-only store or a
// library whose imported thoughts are all handled (conversion version 2);
// otherwise it replaces the running task (at most one; it belongs to the
// store and goes with it) by a new one:
// 1. the scan (NotionImportRepair::candidates) runs on the worker on a copy
//    of the library and the kept batches; no candidate ends the task;
// 2. the loop, on the GUI thread: a pending debounced save is cancelled and
//    unsaved changes are saved first (a failed write ends the task quietly;
//    a save overtaken by an edit is tried again after the wait below);
//    the library with its view state is taken and the store's revisions
//    noted; on the worker the candidates are applied to it, the step filed
//    (every redo stack emptied) when a block went, the sync capture made, and
//    "Notion Imports/Before empty description repair.json" written when no
//    such file exists yet — once per library, ever;
// 3. the result is written through the library's writer queue and installed
//    in one assignment only while the revisions are the noted ones and no
//    editor is composing text, both before and after the write; otherwise
//    (or while a restore or an import holds the saving) the loop waits
//    300 ms and starts again from the library as it then is. A write whose
//    result the store did not take is followed by a save of the store's own
//    library.
// A failure of the capture, the safety copy or the write sets the notice
// "Couldn’t finish cleaning up the Notion import. Your writing was kept. The
// cleanup will retry when Velmora reopens." and ends the task; nothing of
// the store changes. No activity is recorded. GUI thread.

#include "Velmora/store/StoreSeams.h"

#include "core/storage/TaskQueue.h"

#include <QPointer>
#include <QString>

#include <chrono>

namespace velmora {

class DelayedCalls;
class LibraryDisk;

namespace repairSentences {
inline const QString stepLabel = QStringLiteral("Remove empty Notion descriptions");
inline const QString failed = QStringLiteral(
    "Couldn’t finish cleaning up the Notion import. Your writing was kept. The cleanup will retry when Velmora "
    "reopens.");
} // namespace repairSentences

class NotionDescriptionRepair final : public NotionImportSeam {
public:
  static constexpr std::chrono::milliseconds kRetryDelay{300};

  NotionDescriptionRepair(LibraryDisk& disk, DelayedCalls& delays);
  ~NotionDescriptionRepair() override;

  void scheduleDescriptionRepair(AppStore& store) override;

  // Whether a task is running (between its scheduling and its end).
  bool running() const;

  class Task;

private:
  LibraryDisk& disk_;
  DelayedCalls& delays_;
  QPointer<Task> task_;
  // The scans and computations; declared last so it finishes them first.
  TaskQueue work_{1};
};

} // namespace velmora
