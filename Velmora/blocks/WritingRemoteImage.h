#pragma once
// Downloads the web image of an image block into a temporary file, under
// strict rules: no cookies, no stored credentials and no cache; redirects
// followed only to http or https addresses without a user name or password;
// at most 20 seconds without data and 45 seconds in all; the answer must be
// status 200 with an "image/" type and at most 25 MiB, which is enforced
// while the bytes arrive. Anything else gives no file, and nothing is left
// on disk. The network runs on the GUI thread's event loop; the file is
// written as data arrives.

#include "core/foundation/Pending.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace velmora {

class WritingRemoteImage final : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kMaximumBytes = 26'214'400;
  static constexpr int kIdleTimeoutMs = 20'000;
  static constexpr int kTotalTimeoutMs = 45'000;

  explicit WritingRemoteImage(QObject* parent = nullptr);
  ~WritingRemoteImage() override;

  // The path of the downloaded file, which the caller deletes; none on any
  // failure. Finishes on the GUI thread.
  Pending<std::optional<QString>> download(const QUrl& url);

  // Whether a redirect to `target` is followed.
  static bool followsRedirect(const QUrl& target);

private:
  QNetworkAccessManager* network_;
};

} // namespace velmora
