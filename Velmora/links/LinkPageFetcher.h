#pragma once
// Fetches what a link chip shows for a web address: the page's title and its
// site's icon ("/favicon.ico"), as one LinkMetadataEntry. Everything runs on
// the GUI thread's event loop without blocking it; parsing the page's head
// and decoding the icon run on the given queue.
//
// Both requests go through the program's fetch gate, under its rules
// (FetchGate.h; `privateAddresses` lets tests fetch pages served here).
// Here:
// - redirects: at most 10, to any web address the gate allows;
// - the page: one 8 s deadline, at most 512 KiB read, reading stops after
//   "</head>"; a response that is not HTML (by its Content-Type) or not
//   successful gives no title;
// - the icon ("/favicon.ico"): a 5 s deadline, refused up front when its
//   declared length is above 128 KiB and abandoned when its body grows past
//   that; an image declaring more than 1024 pixels on a side is refused
//   before it is decoded, so a tiny file cannot claim gigabytes; a good icon
//   is stored as a 32 by 32 TIFF (stretched to the square).
// The entry's instant is when the fetch finished, whatever it found.

#ifndef Q_MOC_RUN
#include "core/foundation/Pending.h"
#include "core/foundation/Timestamp.h"
#endif

#include "Velmora/web/FetchGate.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include <chrono>
#include <optional>
#endif

namespace velmora {

class DelayedCalls;
class TaskQueue;
struct LinkMetadataEntry;

struct LinkFetchLimits {
  std::chrono::milliseconds pageDeadline{8000};
  std::chrono::milliseconds iconDeadline{5000};
  qint64 mostPageBytes = 512 * 1024;
  qint64 mostIconBytes = 131072;
  int mostRedirects = 10;
  int largestIconSide = 1024;
  bool privateAddresses = false;
};

class LinkPageFetcher final : public QObject {
  Q_OBJECT

public:
  // `delays`, `parsing` and `clock` outlive the fetcher.
  LinkPageFetcher(DelayedCalls& delays, TaskQueue& parsing, const Clock& clock, LinkFetchLimits limits = {},
                  QObject* parent = nullptr);

  Pending<LinkMetadataEntry> fetch(const QString& url);

  // The icon bytes as the cache keeps them: a 32 by 32 TIFF, or nothing when
  // they are not an image or declare more than `largestSide` pixels on a side.
  // Blocking; any thread.
  static std::optional<QByteArray> cacheIcon(const QByteArray& bytes, int largestSide);

private:
  class Fetch;

  FetchGate gate_;
  TaskQueue& parsing_;
  const Clock& clock_;
  LinkFetchLimits limits_;
};

} // namespace velmora
