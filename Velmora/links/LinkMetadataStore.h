#pragma once
// The page titles and site icons of the web addresses shown as link chips,
// fetched once and cached in "link-metadata.json" beside the library.
//
// request() queues a fetch for an http or https address without user or
// password that is neither pending, active, cached with a title (final), nor
// cached without one for less than a day. At most 3 fetches run at once; the
// others wait first in, first out, and each completion starts the next. A
// completed fetch replaces the address's record, keeps the 400 latest
// records, hands the whole cache to the writer (its own serial queue) and
// then emits changed(), whether or not the record differs or the write will
// succeed. Creation starts no fetch and never writes; the file is read on the
// writer's queue and its records join the cache when they arrive (records
// fetched meanwhile win). A bad file gives an empty cache.
//
// GUI thread only; fetches are asynchronous and never block it.

#ifndef Q_MOC_RUN
#include "Velmora/links/LinkMetadataCache.h"
#include "Velmora/links/LinkMetadataWriter.h"

#include "core/foundation/Pending.h"
#include "core/foundation/Timestamp.h"
#endif

#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace velmora {

class LinkMetadataStore final : public QObject {
  Q_OBJECT

public:
  // Fetches one accepted address (its absolute string); must always finish
  // with a record (without title or icon when nothing was found).
  using Fetch = std::function<Pending<LinkMetadataEntry>(const QString& url)>;

  static constexpr int kMostInFlight = 3;
  static constexpr int kMostEntries = 400;
  static constexpr double kUntitledRetrySeconds = 86400;

  // Without a writer nothing is read or written. `clock` outlives the store.
  LinkMetadataStore(Fetch fetch, const Clock& clock, std::unique_ptr<LinkMetadataWriter> writer = nullptr,
                    QObject* parent = nullptr);
  ~LinkMetadataStore() override;

  const LinkMetadataMap& entries() const { return entries_; }
  // The record of an address text exactly as the chip holds it.
  const LinkMetadataEntry* entry(const QString& address) const;

  void request(const QString& address);

  const std::deque<QString>& pending() const { return pending_; }
  const QSet<QString>& active() const { return active_; }
  LinkMetadataWriter* writer() const { return writer_.get(); }
  // Whether the cache file has been read (at once without a writer).
  bool loaded() const { return loaded_; }

Q_SIGNALS:
  void changed();

private:
  void advance();
  void complete(const QString& address, LinkMetadataEntry entry);
  void adopt(LinkMetadataMap fromFile);

  Fetch fetch_;
  const Clock& clock_;
  std::unique_ptr<LinkMetadataWriter> writer_;
  LinkMetadataMap entries_;
  std::deque<QString> pending_;
  QSet<QString> active_;
  bool loaded_ = false;
};

} // namespace velmora
