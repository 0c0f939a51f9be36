/*
 * Answers thumbnail requests from memory, from the table of recent failures or by running a job. A
 * request that needs work leaves its completion in pending_ and itself in queued_; startNext()
 * turns queued requests into jobs while slots are free, and finish() records the result, answers
 * those waiting on the key and starts the next. A key stays in pending_ from its first request
 * until finish() takes it, which is how later requests join the same job. images_ and uses_ hold
 * the same keys, and cost_ is the sum of their costs.
 */
#include "Velmora/blocks/WritingPreviewCache.h"

#include "Velmora/blocks/WritingMediaLayout.h"
#include "Velmora/blocks/WritingRemoteImage.h"
#include "Velmora/blocks/WritingThumbnails.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/RawStrings.h"
#include "core/storage/TaskQueue.h"

#include <QFile>

namespace velmora {

// ownDelays_ is declared before delays_, so it is already built when the reference binds to it;
// delays passed in must outlive the cache.
WritingPreviewCache::WritingPreviewCache(const Clock& clock, Job job, QObject* parent, DelayedCalls* delays,
                                         FetchAddresses addresses)
    : QObject(parent),
      clock_(clock),
      job_(std::move(job)),
      ownDelays_(delays ? nullptr : std::make_unique<QtDelayedCalls>()),
      delays_(delays ? *delays : *ownDelays_),
      addresses_(addresses) {}

WritingPreviewCache::~WritingPreviewCache() {
  // The downloads and the workers go before the tables they would report
  // to (a download's end is dropped with the cache, its file removed). A
  // video decode still running gives up rather than keep the workers (and
  // quitting) waiting.
  closing_->store(true);
  remote_.reset();
  workers_.reset();
}

WritingPreviewCache& WritingPreviewCache::of(AppStore& store) {
  if (auto* existing = store.findChild<WritingPreviewCache*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new WritingPreviewCache(store.clock(), {}, &store, &store.delays());
}

std::optional<PreviewRequest> WritingPreviewCache::requestFor(const WritingMedia& media, BlockKind kind,
                                                              const WritingAssetStore& assets) {
  if (!WritingMediaLayout::showsPreview(kind)) return std::nullopt;
  const std::string_view name = rawString(kind);
  const QString prefix = QString::fromLatin1(name.data(), qsizetype(name.size())) + u':';
  // A stored file wins over a web address when an image has both; when no path is found, the
  // address is still tried.
  if (media.assetID && assets.contains(media))
    if (const std::optional<QString> path = assets.path(media))
      return PreviewRequest{prefix + assets.directory() + *media.assetID, *path, false, kind};
  if (kind != BlockKind::image) return std::nullopt;
  const std::optional<QUrl> address = WritingMediaLayout::usableAddress(media.remoteURL);
  if (!address) return std::nullopt;
  const QString absolute = address->toString(QUrl::FullyEncoded);
  return PreviewRequest{prefix + absolute, absolute, true, kind};
}

void WritingPreviewCache::load(const WritingMedia& media, BlockKind kind, const WritingAssetStore& assets,
                               Completion completion) {
  load(requestFor(media, kind, assets), std::move(completion));
}

void WritingPreviewCache::load(const std::optional<PreviewRequest>& request, Completion completion) {
  if (!request) {
    completion({});
    return;
  }
  if (recentlyFailed(request->key)) {
    completion({});
    return;
  }
  if (const QImage image = cached(request->key); !image.isNull()) {
    completion(image);
    return;
  }
  if (auto waiting = pending_.find(request->key); waiting != pending_.end()) {
    waiting->push_back(std::move(completion));
    return;
  }
  // Registered before startNext(), because finish() looks the completions up by key.
  pending_.insert(request->key, {std::move(completion)});
  queued_.push_back(*request);
  startNext();
}

QImage WritingPreviewCache::cached(const QString& key) {
  const auto found = images_.find(key);
  if (found == images_.end()) return {};
  // Splicing moves the list node without invalidating iterators, so found->use stays good.
  uses_.splice(uses_.begin(), uses_, found->use);
  return found->image;
}

bool WritingPreviewCache::recentlyFailed(const QString& key) const {
  const auto found = failed_.find(key);
  // Older entries stay in the table but no longer count: at exactly 60 seconds the key may be
  // tried again.
  return found != failed_.end() && clock_.now().secondsSince(*found) < kFailureMemorySeconds;
}

void WritingPreviewCache::startNext() {
  while (active_ < kMaximumJobs && !queued_.empty()) {
    PreviewRequest request = std::move(queued_.front());
    queued_.pop_front();
    ++active_;
    Pending<QImage> made = job_ ? job_(request) : makeThumbnail(request);
    // The second handler finishes with a null image, so a job ending that way still answers its
    // waiters and gives back its slot.
    made.then(
        this, [this, request](const QImage& image) { finish(request, image); },
        [this, request] { finish(request, {}); });
  }
}

void WritingPreviewCache::finish(const PreviewRequest& request, const QImage& image) {
  if (closing_->load()) return;
  if (!image.isNull()) {
    hold(request.key, image);
  } else {
    if (failed_.size() >= kFailureTableLimit) failed_.clear();
    failed_.insert(request.key, clock_.now());
  }
  // The result is stored and the key taken out before the completions run, so a completion that
  // calls load() for the same key is answered from memory or the failure table. This job's slot is
  // given back only after them.
  const std::vector<Completion> waiting = pending_.take(request.key);
  for (const Completion& completion : waiting) completion(image);
  --active_;
  startNext();
}

void WritingPreviewCache::hold(const QString& key, const QImage& image) {
  if (auto old = images_.find(key); old != images_.end()) {
    cost_ -= old->cost;
    uses_.erase(old->use);
    images_.erase(old);
  }
  // For example, 1200 × 900 pixels cost 4,320,000 bytes: eleven such images fit in the 50,331,648
  // allowed, and a twelfth pushes out the least recently used.
  const qint64 cost = qint64(image.width()) * image.height() * 4;
  uses_.push_front(key);
  images_.insert(key, Held{image, cost, uses_.begin()});
  cost_ += cost;
  // The least recently used go first; the newest stays even when it alone
  // is over the limit.
  while ((cost_ > kMemoryCost || images_.size() > kMemoryCount) && uses_.size() > 1) {
    const QString oldest = uses_.back();
    uses_.pop_back();
    cost_ -= images_.value(oldest).cost;
    images_.remove(oldest);
  }
}

Pending<QImage> WritingPreviewCache::makeThumbnail(const PreviewRequest& request) {
  if (!workers_) workers_ = std::make_unique<TaskQueue>(kMaximumJobs);
  if (!request.remote) {
    return runOnQueue(*workers_, [path = request.address, kind = request.kind, closing = closing_] {
      return WritingThumbnails::preview(path, kind, closing.get());
    });
  }
  if (!remote_) remote_ = std::make_unique<WritingRemoteImage>(delays_, addresses_);
  TaskQueue* workers = workers_.get();
  return remote_->download(QUrl(request.address, QUrl::StrictMode))
      .then(this, [workers, kind = request.kind](const std::optional<QString>& file) -> Pending<QImage> {
        if (!file) return fulfilled(QImage());
        // The downloaded file is the cache's to delete, so the worker removes it whether or not it
        // decoded. No cancel flag is passed: requestFor() makes remote requests for images only,
        // and decoding an image doesn't look at one.
        return runOnQueue(*workers, [path = *file, kind] {
          QImage image = WritingThumbnails::preview(path, kind);
          QFile::remove(path);
          return image;
        });
      });
}

} // namespace velmora
