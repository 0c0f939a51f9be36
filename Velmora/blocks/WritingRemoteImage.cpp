/*
 * Streams a web image through the fetch gate into a temporary file and gives its path once the
 * whole answer has passed. The receiver and the final step share one DownloadFile, so the file
 * lasts as long as either needs it, and the last to let go deletes it unless it was handed over.
 */
#include "Velmora/blocks/WritingRemoteImage.h"

#include "core/foundation/Pending.h"

#include <QDir>
#include <QTemporaryFile>

#include <memory>

namespace velmora {

namespace {

// The file a download writes, removed unless it is handed over.
struct DownloadFile {
  QTemporaryFile file{QDir(QDir::tempPath()).filePath(u"velmora-image-XXXXXX"_qs)};
  bool handedOver = false;

  // Qt's own removal is off because the path must outlive this object after a handover; the
  // destructor removes the file otherwise.
  DownloadFile() { file.setAutoRemove(false); }
  ~DownloadFile() {
    if (!handedOver) file.remove();
  }
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
};

bool acceptable(const FetchAnswer& answer) {
  // Case and outer spaces don't matter: " Image/PNG" passes, "text/html" doesn't.
  return answer.status == 200 && answer.contentType.trimmed().toLower().startsWith("image/");
}

} // namespace

WritingRemoteImage::WritingRemoteImage(DelayedCalls& delays, FetchAddresses addresses, QObject* parent)
    : QObject(parent), gate_(delays, addresses) {}

WritingRemoteImage::~WritingRemoteImage() = default;

Pending<std::optional<QString>> WritingRemoteImage::download(const QUrl& url) {
  auto target = std::make_shared<DownloadFile>();
  if (!target->file.open()) return fulfilled(std::optional<QString>());
  FetchLimits limits;
  limits.deadline = std::chrono::milliseconds(kTotalTimeoutMs);
  limits.longestSilence = std::chrono::milliseconds(kIdleTimeoutMs);
  limits.mostBytes = kMaximumBytes;
  limits.mostRedirects = kMostRedirects;
  FetchReceiver receiver{acceptable, [target](QByteArrayView piece) {
                           return target->file.write(piece.data(), piece.size()) == piece.size();
                         }};
  return gate_.fetch(url, limits, std::move(receiver))
      .then(this, [target](const FetchOutcome& outcome) -> std::optional<QString> {
        // The flush comes last, so bytes still buffered that can't be written also count as a
        // failed download.
        const bool kept =
            outcome.end == FetchEnd::complete && outcome.answer && acceptable(*outcome.answer) && target->file.flush();
        target->file.close();
        if (!kept) return std::nullopt;
        target->handedOver = true;
        return target->file.fileName();
      });
}

} // namespace velmora
