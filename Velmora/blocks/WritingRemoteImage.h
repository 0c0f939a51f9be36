#pragma once
// Downloads the web image of an image block into a temporary file, through
// the program's fetch gate (FetchGate.h): an address of this machine or of a
// private network is never asked, nor is one a redirect leads to; redirects
// are followed only to web addresses, at most 10; at most 20 seconds without
// data and 45 seconds in all; the answer must be status 200 with an "image/"
// type and at most 25 MiB, which is enforced while the bytes arrive.
// Anything else gives no file, and nothing is left on disk. The network runs
// on the GUI thread's event loop; the file is written as data arrives.

#include "Velmora/web/FetchGate.h"

#include "core/foundation/Pending.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmora {

class DelayedCalls;

class WritingRemoteImage final : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kMaximumBytes = 26'214'400;
  static constexpr int kIdleTimeoutMs = 20'000;
  static constexpr int kTotalTimeoutMs = 45'000;
  static constexpr int kMostRedirects = 10;

  // `delays` outlives the downloader; `addresses` is FetchAddresses::any
  // only in tests of images served here.
  explicit WritingRemoteImage(DelayedCalls& delays, FetchAddresses addresses = FetchAddresses::publicOnly,
                              QObject* parent = nullptr);
  ~WritingRemoteImage() override;

  // The path of the downloaded file, which the caller deletes; none on any
  // failure or refusal. Finishes on the GUI thread.
  Pending<std::optional<QString>> download(const QUrl& url);

private:
  FetchGate gate_;
};

} // namespace velmora
