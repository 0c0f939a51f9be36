#pragma once
// The model behind the import sheet: it asks for an export, prepares it in
// the background while the sheet shows progress, holds the prepared plan and
// the chosen pages for review, throws a prepared batch away on request, and
// commits the chosen pages (their attachments copied first) through
// importNotion, keeping the outcome for the completion view. GUI thread.
//
// Published fields, each announced by its own signal after it changed and by
// changed(): plan, progress, error, selected, result, committing. The sheet
// reads them and only assigns selected.
//
// - prepare(source): ignored while committing; discards what is there,
//   clears error, result and selection, shows "Reading export…" and starts a
//   preparation on the controller's own worker thread with a new
//   cancellation flag, in a new batch under the staging root
//   (NotionImportStaging.h). A vanished export fails with "The export is no
//   longer available. Choose it again." Progress texts pass only when they
//   contain "50 ", "00 " or "original" and arrive as queued calls that a set
//   flag drops. The outcome: with the flag set, a plan's batch is deleted and
//   nothing is published; a plan becomes `plan` with every page selected; a
//   failure other than cancellation becomes `error`.
// - discard(): ignored while committing; sets the flag, clears progress and
//   plan and deletes the plan's batch (on the worker; a batch a commit moved
//   away is simply not there). error, selection and result stay.
// - commit(store): ignored while committing, after a result, without a plan
//   or selection; a read-only store gives "Restore your library before
//   importing pages."; otherwise committing, one turn of the event loop, the
//   attachments of the chosen pages copied from the batch's "WritingAssets"
//   into "Attachments" beside the library on the work queue (with the copy
//   of the plan importNotion consumes), then importNotion. A failure of either
//   gives "Nothing was added. " + its sentence and keeps the review. The
//   commit runs to its end even when the controller goes first.
//
// Batches live in this controller's claimed folder of the staging root
// (NotionImportStaging.h). Construction removes what no live claim holds
// (a crashed run's batches); destruction sets the flag and waits for the
// worker, which stops at its next poll and removes its own batch; the claim
// goes once a running commit no longer needs it.

#include "Velmora/import/NotionImportCommit.h"
#include "Velmora/import/NotionImportStaging.h"

#include "core/import/NotionPageConversion.h"
#include "core/storage/TaskQueue.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AppStore;
class ExportPicker;
class LibraryDisk;

namespace importControllerTexts {
inline const QString reading = QStringLiteral("Reading export…");
inline const QString nothingAdded = QStringLiteral("Nothing was added. ");
inline const QString attachmentsFolder = QStringLiteral("Attachments");
inline const QString batchAssets = QStringLiteral("WritingAssets");
} // namespace importControllerTexts

// One preparation's flag: set by discard, a newer preparation or teardown;
// never cleared.
class ImportCancellation {
public:
  void set() { value_.store(true); }
  bool isSet() const { return value_.load(); }

private:
  std::atomic<bool> value_{false};
};

struct NotionImportControllerSetup {
  ExportPicker& picker;
  // What a commit runs on (NotionImportWork); both outlive the controller.
  LibraryDisk& disk;
  TaskQueue& work;
  // The folder holding the staging root; the user's cache folder by default.
  QString stagingBase;
  NotionConversionSettings conversion = {};
  // Every progress text of a preparation, on its worker, before filtering
  // (measurements and tests).
  std::function<void(const QString&)> observeProgress = {};
};

class NotionImportController final : public QObject {
  Q_OBJECT
public:
  explicit NotionImportController(NotionImportControllerSetup setup, QObject* parent = nullptr);
  ~NotionImportController() override;

  // Whether a preparation's text reaches the sheet.
  static bool forwardsProgress(const QString& text);

  const NotionImportPlan* plan() const { return plan_.get(); }
  const std::optional<QString>& progress() const { return progress_; }
  const std::optional<QString>& error() const { return error_; }
  const QSet<QString>& selected() const { return selected_; }
  const std::optional<NotionImportResult>& result() const { return result_; }
  bool committing() const { return committing_; }

  void setSelected(QSet<QString> selected);

  void choose();
  void prepare(const QString& source);
  void discard();
  void commit(AppStore& store);

  // Blocks until the worker has run everything posted so far (batch
  // removals included). For tests and measurements.
  void finishFileWork();

Q_SIGNALS:
  void planChanged();
  void progressChanged();
  void errorChanged();
  void selectedChanged();
  void resultChanged();
  void committingChanged();
  void changed();

private:
  struct Prepared;
  void finishPreparation(const std::shared_ptr<ImportCancellation>& flag, std::shared_ptr<Prepared> prepared);
  void finishCommit(NotionCommitOutcome outcome);
  void removeLater(const QString& folder);

  void setPlan(std::shared_ptr<const NotionImportPlan> plan);
  void setProgress(std::optional<QString> progress);
  void setError(std::optional<QString> error);
  void setResult(std::optional<NotionImportResult> result);
  void setCommitting(bool committing);

  NotionImportControllerSetup setup_;
  std::shared_ptr<const NotionImportPlan> plan_;
  std::optional<QString> progress_;
  std::optional<QString> error_;
  QSet<QString> selected_;
  std::optional<NotionImportResult> result_;
  bool committing_ = false;
  std::shared_ptr<ImportCancellation> cancellation_ = std::make_shared<ImportCancellation>();
  // This controller's folder in the staging root; taken by the first
  // preparation, shared with a running commit.
  std::shared_ptr<notionStaging::StagingClaim> claim_ = std::make_shared<notionStaging::StagingClaim>();
  // Preparations and batch removals, in order; declared last so it is
  // joined before anything it reports to goes.
  TaskQueue worker_{1};
};

} // namespace velmora
