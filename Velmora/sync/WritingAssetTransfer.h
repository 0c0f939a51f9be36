#pragma once
// One attachment file between the attachment folder and the sync service,
// "v1/assets/<asset id>" on the credential's server, on a thread of its own
// (WritingAssetTransfers owns it; the GUI thread only receives results).
//
// A file present here is confirmed with HEAD (200 with its exact length:
// nothing to do) and otherwise uploaded with PUT, streamed from the file
// with its exact "Content-Length" and "application/octet-stream"; a file
// missing here is downloaded with GET into a temporary file beside the
// attachment folder (given up above 2 GiB), verified against its size and
// digest and installed through the attachment store. Each transfer has a
// network access manager of its own (no cache, no cookies kept), follows no
// redirect (a 3xx is the answer) and times out after 120 s. Every request
// carries "Authorization: Bearer <token>".
//
// Results: true when a file was downloaded and installed, false when it was
// confirmed or uploaded; failures as sentences (401 and 403 are the
// service's sign-in refusal; 404, 429, 507 and other statuses their own).
// A transfer told to stop aborts at its next network event.

#include "Velmora/sync/SyncCredential.h"
#include "Velmora/sync/SyncFailure.h"

#include "core/foundation/Pending.h"
#include "core/storage/WritingAssetStore.h"

#include <atomic>
#include <expected>
#include <memory>

class QObject;
class QThread;

namespace velmora {

using WritingAssetTransferResult = std::expected<bool, SyncFailure>;

// The sentence of a failed status (0: no HTTP reply).
QString writingTransferDescription(int status);

class WritingAssetTransfers {
public:
  static constexpr int kTimeoutMs = 120'000;

  WritingAssetTransfers();
  // Aborts the transfers in flight; their futures end cancelled.
  ~WritingAssetTransfers();
  WritingAssetTransfers(const WritingAssetTransfers&) = delete;
  WritingAssetTransfers& operator=(const WritingAssetTransfers&) = delete;

  Pending<WritingAssetTransferResult> transfer(const WritingMedia& media, const WritingAssetStore& assets,
                                               const SyncCredential& credential,
                                               std::shared_ptr<std::atomic<bool>> stopped);

private:
  std::unique_ptr<QThread> thread_;
  QObject* context_ = nullptr;
};

} // namespace velmora
