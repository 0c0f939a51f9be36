#pragma once
// Attachment files between this computer's attachment folder and the sync
// service. The library's rows carry media records that name their file by
// asset id; this makes sure every such file is in both places, uploading
// what the service lacks and downloading what is missing here, and
// announces each download (writingAssetAvailable) so views can show it.
//
// The polling loop calls reconcile() after each status read while the
// transport is connected. The queue is extended only when the library's
// collection revision moved (one walk over the blocks, in their map's
// order, each media key once: asset id and name); a run then transfers at
// most 24 files one after another. A failure keeps the file (moved to the
// back of the queue), shows its sentence in issue() and holds the next run
// back for 30 s; 401 and 403 set requiresSignIn(), and a service with no
// room left (507) needsAttention(). They clear when a success empties the
// queue. Files done since the last stop() are not
// asked about again.
//
// stop() forgets the queue and what was verified and drops the run in
// flight: its late result changes nothing and announces nothing. GUI thread
// only.

#include "Velmora/sync/SyncCredential.h"
#include "Velmora/sync/WritingAssetTransfer.h"

#include "core/model/Collection.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace velmora {

class AppStore;

// A media record's identity for transfer: the same file under the same name.
struct WritingMediaKey {
  QString assetID;
  QString name;
  friend bool operator==(const WritingMediaKey&, const WritingMediaKey&) = default;
};
size_t qHash(const WritingMediaKey& key, size_t seed = 0) noexcept;
using WritingMediaKeys = QSet<WritingMediaKey>;

class WritingAssetSync final : public QObject {
  Q_OBJECT
public:
  using Monotonic = std::function<std::chrono::milliseconds()>;
  using Transfer = std::function<Pending<WritingAssetTransferResult>(
      const WritingMedia&, const WritingAssetStore&, const SyncCredential&, std::shared_ptr<std::atomic<bool>>)>;

  static constexpr int kFilesPerRun = 24;
  static constexpr std::chrono::milliseconds kRetryDelay{30'000};
  // The name views know the announcement by.
  static QString availableNotification() { return QStringLiteral("VelmoraWritingAssetAvailable"); }

  // `monotonic` measures the back-off; `transfer` moves one file (the
  // network's, on a thread of its own, by default).
  explicit WritingAssetSync(Monotonic monotonic, Transfer transfer = {}, QObject* parent = nullptr);
  ~WritingAssetSync() override;

  void reconcile(const AppStore& store, const SyncCredential& credential, std::int64_t revision);
  // The queue's part of reconcile() once the revision moved: after the
  // first walk, only the blocks that came or changed since the last one are
  // looked at (the library map tells them apart by what it shares).
  void noteLibrary(const Collection& library);
  void stop();

  const std::optional<QString>& issue() const { return issue_; }
  // The last failure waits on the person, not on time: the service has no
  // room for the files (507). Cleared with the issue.
  bool needsAttention() const { return needsAttention_; }
  bool requiresSignIn() const { return requiresSignIn_; }
  // A run is in flight or files wait.
  bool transferring() const { return running_ || !queue_.empty(); }
  std::size_t queued() const { return queue_.size(); }

  static WritingMediaKey key(const WritingMedia& media);
  // Appends to `queue` each valid media with an asset id whose key is
  // neither in `verified` nor already in `queued` (which it extends).
  static void extendQueue(const Collection& library, const WritingMediaKeys& verified, WritingMediaKeys& queued,
                          std::deque<WritingMedia>& queue);

Q_SIGNALS:
  // A file was downloaded and installed.
  void writingAssetAvailable(const QString& assetID);

private:
  void runStep(std::uint64_t run, int left, WritingAssetStore assets, SyncCredential credential);
  void endRun(std::uint64_t run);

  Monotonic monotonic_;
  Transfer transfer_;
  std::unique_ptr<WritingAssetTransfers> transfers_;

  std::uint64_t generation_ = 1;
  bool running_ = false;
  std::optional<std::int64_t> revision_;
  std::deque<WritingMedia> queue_;
  WritingMediaKeys queuedKeys_; // the keys of queue_
  WritingMediaKeys verified_;
  std::optional<Collection::Blocks> walked_;
  std::chrono::milliseconds retryAfter_{std::chrono::milliseconds::min()};
  std::optional<QString> issue_;
  bool requiresSignIn_ = false;
  bool needsAttention_ = false;
  std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace velmora
