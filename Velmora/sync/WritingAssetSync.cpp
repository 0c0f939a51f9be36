/*
 * Keeps a queue of attachment files and moves them one at a time in bounded runs. reconcile()
 * extends the queue when the revision moves, then starts a run unless one is in flight, nothing
 * waits or the retry time is still ahead. runStep() transfers the head and calls itself from the
 * result. Each callback carries the generation it started in, so stop() can reset everything while
 * a transfer is still out.
 */
#include "Velmora/sync/WritingAssetSync.h"

#include "Velmora/store/AppStore.h"
#include "core/foundation/Pending.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velmora {

WritingAssetSync::WritingAssetSync(Monotonic monotonic, Transfer transfer, QObject* parent)
    : QObject(parent), monotonic_(std::move(monotonic)), transfer_(std::move(transfer)) {
  if (!transfer_) {
    transfers_ = std::make_unique<WritingAssetTransfers>();
    // A raw pointer, since std::function needs a copyable callable and transfers_ keeps the
    // ownership.
    transfer_ = [transfers = transfers_.get()](const WritingMedia& media, const WritingAssetStore& assets,
                                               const SyncCredential& credential,
                                               std::shared_ptr<std::atomic<bool>> stopped) {
      return transfers->transfer(media, assets, credential, std::move(stopped));
    };
  }
}

WritingAssetSync::~WritingAssetSync() {
  // The transfer shares this flag, so it can still read it after this object is gone.
  stopped_->store(true);
}

size_t qHash(const WritingMediaKey& key, size_t seed) noexcept {
  return qHashMulti(seed, key.assetID, key.name);
}

WritingMediaKey WritingAssetSync::key(const WritingMedia& media) {
  return {media.assetID.value_or(QString()), media.name};
}

namespace {

void consider(const Block& block, const WritingMediaKeys& verified, WritingMediaKeys& queued,
              std::deque<WritingMedia>& queue) {
  if (!block.media || !block.media->assetID) return;
  WritingMediaKey mediaKey{*block.media->assetID, block.media->name};
  // Known files first: the usual walk finds nearly every one known.
  if (verified.contains(mediaKey) || queued.contains(mediaKey) || !block.media->isValid()) return;
  // Key and record go in together, so a file used by three blocks is queued once.
  queued.insert(std::move(mediaKey));
  queue.push_back(*block.media);
}

} // namespace

void WritingAssetSync::extendQueue(const Collection& library, const WritingMediaKeys& verified,
                                   WritingMediaKeys& queued, std::deque<WritingMedia>& queue) {
  library.blocks.forEach([&](const QString&, const Block& block) { consider(block, verified, queued, queue); });
}

void WritingAssetSync::noteLibrary(const Collection& library) {
  if (!walked_) {
    extendQueue(library, verified_, queuedKeys_, queue_);
  } else {
    // Removed blocks are ignored: a file already queued for one stays queued.
    Collection::Blocks::diff(
        *walked_, library.blocks,
        [&](const QString&, const Block& block) { consider(block, verified_, queuedKeys_, queue_); },
        [](const QString&, const Block&) {},
        [&](const QString&, const Block& was, const Block& now) {
          if (now.media != was.media) consider(now, verified_, queuedKeys_, queue_);
        });
  }
  walked_ = library.blocks;
}

void WritingAssetSync::reconcile(const AppStore& store, const SyncCredential& credential, std::int64_t revision) {
  // An empty revision_ equals no number, so the first call, also after stop(), walks the library.
  if (revision_ != revision) {
    revision_ = revision;
    noteLibrary(store.archive().collection);
  }
  if (running_ || queue_.empty() || monotonic_() < retryAfter_) return;
  const WritingAssetStore assets(QDir(QFileInfo(store.file()).absolutePath()).filePath(QStringLiteral("Attachments")));
  running_ = true;
  const std::uint64_t run = generation_;
  // The step count is fixed here: 30 waiting files give 24 steps, 5 give 5. A failed file put back
  // does not lengthen the run.
  runStep(run, std::min<int>(static_cast<int>(queue_.size()), kFilesPerRun), assets, credential);
}

void WritingAssetSync::runStep(std::uint64_t run, int left, WritingAssetStore assets, SyncCredential credential) {
  if (run != generation_) return;
  if (left == 0 || queue_.empty()) return endRun(run);
  const WritingMedia head = queue_.front();
  transfer_(head, assets, credential, stopped_)
      .then(
          this,
          [this, run, left, head, assets, credential](WritingAssetTransferResult result) {
            // After stop() the queue may already serve a newer run, which a late result must not
            // touch.
            if (run != generation_) return;
            // The head stayed at the front while it was transferred.
            if (!queue_.empty() && queue_.front() == head) queue_.pop_front();
            if (result) {
              queuedKeys_.remove(key(head));
              verified_.insert(key(head));
              // A failed file is still queued, so its issue stays until nothing waits.
              if (queue_.empty()) {
                issue_.reset();
                requiresSignIn_ = false;
                needsAttention_ = false;
              }
              if (*result && head.assetID) Q_EMIT writingAssetAvailable(*head.assetID);
            } else {
              issue_ = result.error().description;
              if (result.error().requiresSignIn) requiresSignIn_ = true;
              // Follows the latest failure, whereas requiresSignIn_ stays raised once set.
              needsAttention_ = result.error().isHttp(507);
              retryAfter_ = monotonic_() + kRetryDelay;
              // The key was left in queuedKeys_, so a later walk does not add the file twice.
              queue_.push_back(head);
            }
            runStep(run, left - 1, assets, credential);
          },
          [this, run] { endRun(run); });
}

void WritingAssetSync::endRun(std::uint64_t run) {
  if (run == generation_) running_ = false;
}

void WritingAssetSync::stop() {
  ++generation_;
  stopped_->store(true);
  // A fresh flag instead of lowering the old one, which the stopped transfer still holds and must
  // keep seeing raised.
  stopped_ = std::make_shared<std::atomic<bool>>(false);
  running_ = false;
  queue_.clear();
  queuedKeys_.clear();
  verified_.clear();
  walked_.reset();
  revision_.reset();
  issue_.reset();
  requiresSignIn_ = false;
  needsAttention_ = false;
}

} // namespace velmora
