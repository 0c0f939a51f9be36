#pragma once
// The thumbnails of image, PDF and video blocks, for the editor's media cells
// and anyone else who shows them. One cache serves the whole program: it
// answers from memory when it can, joins requests for the same thumbnail into
// one job, makes at most three thumbnails at a time away from the GUI thread
// (the others wait, first come first served) and remembers a failure for a
// minute, so a broken file is not decoded again on every redraw.
//
// The memory holds at most 120 thumbnails and 48 MiB of pixels (width ×
// height × 4), dropping the least recently used first; holders keep only the
// key and ask again. The failure table is emptied whole when a failure finds
// 121 or more entries in it.
//
// A request's key is the kind's name, ":" and either the attachment store's
// folder followed by the asset id (a stored file) or the web address. Only
// image blocks use their web address, and only one that passes the media
// rule (http or https, a host, no user name or password).
//
// GUI thread only; every completion is called exactly once, on the GUI
// thread, before load() returns when the answer is known at once.

#ifndef Q_MOC_RUN
#include "core/foundation/Pending.h"
#include "core/foundation/Timestamp.h"
#include "core/model/BlockKind.h"
#include "core/storage/WritingAssetStore.h"
#endif

#include "Velmora/web/FetchGate.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;
class DelayedCalls;
class TaskQueue;
class WritingRemoteImage;

struct PreviewRequest {
  QString key;
  // A file path, or the web address of a remote image.
  QString address;
  bool remote = false;
  BlockKind kind = BlockKind::image;

  friend bool operator==(const PreviewRequest&, const PreviewRequest&) = default;
};

class WritingPreviewCache final : public QObject {
  Q_OBJECT
public:
  static constexpr int kMaximumJobs = 3;
  static constexpr double kFailureMemorySeconds = 60;
  static constexpr int kFailureTableLimit = 121;
  static constexpr qint64 kMemoryCost = 48LL * 1024 * 1024;
  static constexpr int kMemoryCount = 120;

  // A null image is no thumbnail.
  using Completion = std::function<void(const QImage&)>;
  // Makes one thumbnail; a null image is a failure. The future may finish
  // on any thread.
  using Job = std::function<Pending<QImage>(const PreviewRequest&)>;

  // Without a job, thumbnails are decoded on three worker threads of the
  // cache's own and web images are downloaded first (WritingRemoteImage),
  // timed by `delays` (real timers of the cache's own without them), from
  // public addresses only unless `addresses` says otherwise (tests of images
  // served here).
  explicit WritingPreviewCache(const Clock& clock, Job job = {}, QObject* parent = nullptr,
                               DelayedCalls* delays = nullptr, FetchAddresses addresses = FetchAddresses::publicOnly);
  // The cache of the program: one per store (made on first use, owned by
  // it, on the store's clock).
  static WritingPreviewCache& of(AppStore& store);
  ~WritingPreviewCache() override;

  // The request for a block's media; none for a kind without thumbnails or
  // media without a stored file or usable address.
  static std::optional<PreviewRequest> requestFor(const WritingMedia& media, BlockKind kind,
                                                  const WritingAssetStore& assets);

  void load(const WritingMedia& media, BlockKind kind, const WritingAssetStore& assets, Completion completion);
  void load(const std::optional<PreviewRequest>& request, Completion completion);

  // The thumbnail held for a key (null when none); counts as a use.
  QImage cached(const QString& key);
  // Whether a key failed less than a minute ago.
  bool recentlyFailed(const QString& key) const;

  int activeJobs() const { return active_; }
  int queuedJobs() const { return static_cast<int>(queued_.size()); }
  int failedKeys() const { return static_cast<int>(failed_.size()); }
  int heldImages() const { return static_cast<int>(images_.size()); }

private:
  struct Held {
    QImage image;
    qint64 cost = 0;
    std::list<QString>::iterator use;
  };

  void startNext();
  void finish(const PreviewRequest& request, const QImage& image);
  void hold(const QString& key, const QImage& image);
  Pending<QImage> makeThumbnail(const PreviewRequest& request);

  const Clock& clock_;
  Job job_;
  std::unique_ptr<DelayedCalls> ownDelays_;
  DelayedCalls& delays_;
  FetchAddresses addresses_;
  std::unique_ptr<TaskQueue> workers_;
  std::unique_ptr<WritingRemoteImage> remote_;
  QHash<QString, Held> images_;
  std::list<QString> uses_; // most recent first
  qint64 cost_ = 0;
  QHash<QString, Timestamp> failed_;
  QHash<QString, std::vector<Completion>> pending_;
  std::deque<PreviewRequest> queued_;
  int active_ = 0;
  // Set when the cache goes: a video decode still running gives up rather
  // than keep the workers (and quitting) waiting, and downloads cancelled
  // then report to nobody.
  std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace velmora
