#pragma once
// The one way the program fetches from the web by itself: a link's title and
// icon, a web image's thumbnail. Anything a copied page, an imported page or
// a synced library names reaches the network only through here, under the
// same rules for all:
// - web addresses only (FetchRules.h): http or https, a host, no user name
//   or password; no cookies sent or kept, no stored credentials, no cache;
// - the host's addresses are looked up before each request, the first and
//   every redirect's: one of this machine or of a private network is refused
//   and nothing is sent (unless the gate is made for pages this machine
//   serves, `FetchAddresses::any`, which only tests do). A name that resolves
//   differently when the request connects is not caught;
// - redirects are followed here, one request at a time, to any web address,
//   each hop looked up and judged like the first before it is asked for and
//   its own body never read: at most `mostRedirects`;
// - one deadline for the whole fetch, lookups and redirects included, and a
//   longest silence when one is given;
// - the body is read only up to `mostBytes`, whatever its transfer encoding:
//   the network layer buffers no more than that before it is read. A longer
//   body ends the fetch there (`tooLarge`), and so does a declared length
//   above it when `refuseDeclaredLonger`.
// What the answer means (its status, its type, its bytes) is the caller's:
// it sees the answer's head, then its body a piece at a time, and may stop
// at either.
//
// GUI thread only. A fetch's receivers are called on the GUI thread, during
// the fetch; the outcome comes once. Fetches in flight end with the gate,
// their outcomes cancelled.

#ifndef Q_MOC_RUN
#include "core/foundation/Pending.h"
#endif

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#ifndef Q_MOC_RUN
#include <chrono>
#include <functional>
#include <optional>
#endif

namespace velmora {

class DelayedCalls;

// Which hosts may be fetched from.
enum class FetchAddresses { publicOnly, any };

struct FetchLimits {
  std::chrono::milliseconds deadline{8000};
  std::optional<std::chrono::milliseconds> longestSilence;
  qint64 mostBytes = 512 * 1024;
  bool refuseDeclaredLonger = true;
  int mostRedirects = 10;
};

// The head of the answer that was not a redirect.
struct FetchAnswer {
  QUrl url;
  int status = 0;
  QByteArray contentType;
  std::optional<qint64> declaredLength;
};

// What ended a fetch.
enum class FetchEnd {
  complete,
  // A receiver asked to stop.
  stopped,
  // Not a web address, or one of this machine or a private network.
  refusedAddress,
  refusedRedirect,
  deadline,
  tooLarge,
  // The name didn't resolve, or the network failed (a silence too long too).
  failed,
};

struct FetchOutcome {
  FetchEnd end = FetchEnd::failed;
  // Once an answer other than a redirect arrived.
  std::optional<FetchAnswer> answer;
};

struct FetchReceiver {
  // The answer's head: false takes nothing more of it.
  std::function<bool(const FetchAnswer&)> head;
  // The next piece of its body: false takes nothing more.
  std::function<bool(QByteArrayView)> body;
};

class FetchGate final : public QObject {
  Q_OBJECT

public:
  // `delays` outlives the gate.
  explicit FetchGate(DelayedCalls& delays, FetchAddresses addresses = FetchAddresses::publicOnly,
                     QObject* parent = nullptr);
  ~FetchGate() override;

  Pending<FetchOutcome> fetch(const QUrl& url, const FetchLimits& limits, FetchReceiver receiver);

private:
  class Fetch;

  QNetworkAccessManager network_;
  DelayedCalls& delays_;
  FetchAddresses addresses_;
};

} // namespace velmora
