#include "Velmora/import/NotionImportController.h"

#include "Velmora/import/ExportPicker.h"
#include "Velmora/import/InterruptedImports.h"
#include "Velmora/import/NotionImportStaging.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/NextTurn.h"
#include "core/import/ImportFiles.h"
#include "core/import/NotionImportBatch.h"
#include "core/storage/Archive.h"
#include "core/storage/WritingAssetStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace velmora {

// What a preparation hands back to the GUI thread: the plan and its page ids
// (gathered on the worker), or the failure.
struct NotionImportController::Prepared {
  NotionOutcome<std::shared_ptr<const NotionImportPlan>> outcome;
  QSet<QString> pageIDs;
};

namespace {

using CopiedPlan = std::expected<NotionImportPlan, NotionImportFailure>;

// The chosen pages' blocks as the only content of an archive: what the
// attachment copy looks for.
Archive chosenBlocks(const NotionImportPlan& plan, const QSet<QString>& selected) {
  Collection::Blocks::Builder blocks;
  for (const NotionImportPage& page : plan.pages)
    if (selected.contains(page.id))
      for (const Block& block : page.blocks) blocks.set(block.id, block);
  Archive archive;
  archive.collection.blocks = std::move(blocks).build();
  return archive;
}

// On the work queue: the attachments the chosen pages use, then the copy of
// the plan that importNotion consumes (a large copy stays off the GUI thread).
// The files the copy adds are noted first, so that an import that never
// finishes leaves none of them behind.
CopiedPlan copyAttachments(const std::shared_ptr<const NotionImportPlan>& plan, const QSet<QString>& selected,
                           const QString& libraryFile) {
  const WritingAssetStore target(
      QFileInfo(libraryFile).absoluteDir().filePath(importControllerTexts::attachmentsFolder));
  const WritingAssetStore source(QDir(plan->folder).filePath(importControllerTexts::batchAssets));
  const Archive chosen = chosenBlocks(*plan, selected);
  std::vector<WritingMedia> adding;
  for (const WritingMedia& media : referencedWritingMedia(chosen))
    if (media.isValid() && media.assetID && !target.contains(media)) adding.push_back(media);
  if (auto noted = interruptedImports::note(libraryFile, plan->id, adding); !noted)
    return std::unexpected(noted.error());
  if (auto copied = target.copyReferenced(chosen, source); !copied)
    return std::unexpected(NotionSystemError{copied.error().description(), copied.error().code, copied.error().path});
  return NotionImportPlan(*plan);
}

} // namespace

NotionImportController::NotionImportController(NotionImportControllerSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
  if (setup_.stagingBase.isEmpty()) setup_.stagingBase = notionStaging::defaultBase();
  // Batches a crashed run left behind; queued before any preparation, so
  // this controller's claim is never among them, and claims other sheets
  // hold stay.
  worker_.post([root = QDir(setup_.stagingBase).filePath(notionStaging::kFolderName)] {
    notionStaging::removeLeftoverBatches(root);
  });
}

NotionImportController::~NotionImportController() {
  // The worker stops at its next poll; worker_ then joins it.
  cancellation_->set();
}

bool NotionImportController::forwardsProgress(const QString& text) {
  return text.contains(QLatin1String("50 ")) || text.contains(QLatin1String("00 ")) ||
         text.contains(QLatin1String("original"));
}

void NotionImportController::setSelected(QSet<QString> selected) {
  if (selected == selected_) return;
  selected_ = std::move(selected);
  Q_EMIT selectedChanged();
  Q_EMIT changed();
}

void NotionImportController::choose() {
  if (committing_) return;
  setup_.picker.pickExport([self = QPointer<NotionImportController>(this)](std::optional<QString> chosen) {
    if (self && chosen && !chosen->isEmpty()) self->prepare(*chosen);
  });
}

void NotionImportController::prepare(const QString& source) {
  if (committing_) return;
  discard();
  setError(std::nullopt);
  setResult(std::nullopt);
  setSelected({});
  setProgress(importControllerTexts::reading);
  auto flag = std::make_shared<ImportCancellation>();
  cancellation_ = flag;

  // `this` outlives the task: the destructor joins the worker before the
  // object goes, and calls queued to a destroyed object are dropped.
  worker_.post([this, flag, source, base = setup_.stagingBase, conversion = setup_.conversion,
                observe = setup_.observeProgress, claim = claim_] {
    auto prepared = std::make_shared<Prepared>();
    auto deliver = [this, flag, prepared] {
      QMetaObject::invokeMethod(
          this, [this, flag, prepared] { finishPreparation(flag, prepared); }, Qt::QueuedConnection);
    };
    if (flag->isSet()) {
      prepared->outcome = std::unexpected(NotionImportCancelled{});
      return deliver();
    }
    NotionOutcome<QString> root = notionStaging::stagingRoot(base);
    if (root) root = claim->take(*root);
    if (!root) {
      prepared->outcome = std::unexpected(root.error());
      return deliver();
    }
    if (ImportFiles::existence(source) == ImportFiles::Existence::missing) {
      prepared->outcome = std::unexpected(NotionImportError::message(notionStaging::kVanished));
      return deliver();
    }
    const NotionImporter::TextProgress report = [this, flag, observe](const QString& text) {
      if (observe) observe(text);
      if (!forwardsProgress(text)) return;
      QMetaObject::invokeMethod(
          this,
          [this, flag, text] {
            if (!flag->isSet()) setProgress(text);
          },
          Qt::QueuedConnection);
    };
    NotionOutcome<NotionImportPlan> plan = NotionImporter::prepare(
        source, *root, report, [flag] { return flag->isSet(); }, conversion);
    if (plan && flag->isSet()) {
      // Stopped after its last poll: nobody will review this batch.
      (void)ImportFiles::removeTree(plan->folder);
      prepared->outcome = std::unexpected(NotionImportCancelled{});
    } else if (plan) {
      prepared->pageIDs.reserve(static_cast<qsizetype>(plan->pages.size()));
      for (const NotionImportPage& page : plan->pages) prepared->pageIDs.insert(page.id);
      prepared->outcome = std::make_shared<const NotionImportPlan>(std::move(*plan));
    } else {
      prepared->outcome = std::unexpected(std::move(plan.error()));
    }
    deliver();
  });
}

void NotionImportController::finishPreparation(const std::shared_ptr<ImportCancellation>& flag,
                                               std::shared_ptr<Prepared> prepared) {
  if (flag->isSet()) {
    // Discarded or superseded after the worker's last look at the flag.
    if (prepared->outcome) removeLater((*prepared->outcome)->folder);
    return;
  }
  if (prepared->outcome) {
    setPlan(std::move(*prepared->outcome));
    setSelected(std::move(prepared->pageIDs));
    setProgress(std::nullopt);
    return;
  }
  if (prepared->outcome.error().isCancellation()) return;
  setError(prepared->outcome.error().description());
  setProgress(std::nullopt);
}

void NotionImportController::discard() {
  if (committing_) return;
  cancellation_->set();
  setProgress(std::nullopt);
  if (plan_) removeLater(plan_->folder);
  setPlan(nullptr);
}

void NotionImportController::commit(AppStore& store) {
  if (committing_ || result_ || !plan_ || selected_.isEmpty()) return;
  if (store.readOnly()) {
    setError(importSentences::readOnly);
    return;
  }
  setCommitting(true);
  setError(std::nullopt);

  // Held by value and by the store, not by the controller: the commit runs
  // to its end when the sheet goes.
  QPointer<NotionImportController> self(this);
  QPointer<AppStore> target(&store);
  NotionImportWork work{setup_.disk, setup_.work};
  const QString libraryFile = store.file();
  const QString batchID = plan_->id;
  // A failed commit takes back the files it added; a finished one only its
  // note (both on the work queue, after the commit's own file work).
  auto ended = [target, work, libraryFile, batchID](bool installed) {
    if (!target) return;
    work.queue.post([libraryFile, batchID, installed, library = target->archive()] {
      if (installed)
        interruptedImports::finished(libraryFile, batchID);
      else
        interruptedImports::undo(libraryFile, batchID, library);
    });
  };
  auto fail = [self, ended](const NotionImportFailure& failure) {
    ended(false);
    if (self) self->finishCommit(std::unexpected(failure));
  };
  // One turn of the event loop first, so the sheet shows itself busy.
  // The claim goes with it, so no sweep removes the batch before it moved.
  onNextTurn(&store,
             [self, target, work, libraryFile, fail, ended, plan = plan_, selected = selected_, claim = claim_] {
               runOnQueue(work.queue, [plan, selected, libraryFile] {
                 return copyAttachments(plan, selected, libraryFile);
               }).then(target.data(), [self, target, work, fail, ended, selected, claim](CopiedPlan copied) {
                 if (!copied) return fail(copied.error());
                 importNotion(*target, work, std::move(*copied), selected)
                     .then(target.data(), [self, ended, claim](NotionCommitOutcome outcome) {
                       ended(outcome.has_value());
                       if (self) self->finishCommit(std::move(outcome));
                     });
               });
             });
}

void NotionImportController::finishCommit(NotionCommitOutcome outcome) {
  if (outcome)
    setResult(std::move(*outcome));
  else
    setError(importControllerTexts::nothingAdded + outcome.error().description());
  setCommitting(false);
}

void NotionImportController::finishFileWork() {
  worker_.run([] {});
}

void NotionImportController::removeLater(const QString& folder) {
  if (folder.isEmpty()) return;
  worker_.post([folder] { (void)ImportFiles::removeTree(folder); });
}

void NotionImportController::setPlan(std::shared_ptr<const NotionImportPlan> plan) {
  if (plan == plan_) return;
  plan_ = std::move(plan);
  Q_EMIT planChanged();
  Q_EMIT changed();
}

void NotionImportController::setProgress(std::optional<QString> progress) {
  if (progress == progress_) return;
  progress_ = std::move(progress);
  Q_EMIT progressChanged();
  Q_EMIT changed();
}

void NotionImportController::setError(std::optional<QString> error) {
  if (error == error_) return;
  error_ = std::move(error);
  Q_EMIT errorChanged();
  Q_EMIT changed();
}

void NotionImportController::setResult(std::optional<NotionImportResult> result) {
  if (!result && !result_) return;
  result_ = std::move(result);
  Q_EMIT resultChanged();
  Q_EMIT changed();
}

void NotionImportController::setCommitting(bool committing) {
  if (committing == committing_) return;
  committing_ = committing;
  Q_EMIT committingChanged();
  Q_EMIT changed();
}

} // namespace velmora
