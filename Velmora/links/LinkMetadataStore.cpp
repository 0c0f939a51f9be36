/*
 * Moves each accepted address from pending_ through active_ into entries_. request() filters and
 * queues it, advance() starts fetches while slots are free, and complete() stores the record,
 * frees the slot and calls advance() again. Records from the cache file enter the same map through
 * adopt().
 */
#include "Velmora/links/LinkMetadataStore.h"

#include "core/interchange/LinkAddress.h"

#include <algorithm>
#include <vector>

namespace velmora {

LinkMetadataStore::LinkMetadataStore(Fetch fetch, const Clock& clock, std::unique_ptr<LinkMetadataWriter> writer,
                                     QObject* parent)
    : QObject(parent), fetch_(std::move(fetch)), clock_(clock), writer_(std::move(writer)) {
  if (!writer_) {
    loaded_ = true;
    return;
  }
  // A missing or undecodable file becomes an empty map, so loaded_ is set either way.
  writer_->read().then(
      this, [this](std::optional<LinkMetadataMap> fromFile) { adopt(fromFile.value_or(LinkMetadataMap{})); });
}

LinkMetadataStore::~LinkMetadataStore() = default;

// The pointer leads into entries_ and may dangle after the next insertion or removal, so it must
// not be kept.
const LinkMetadataEntry* LinkMetadataStore::entry(const QString& address) const {
  const auto it = entries_.constFind(address);
  return it == entries_.constEnd() ? nullptr : &*it;
}

void LinkMetadataStore::adopt(LinkMetadataMap fromFile) {
  loaded_ = true;
  if (fromFile.isEmpty()) return;
  for (auto it = fromFile.begin(); it != fromFile.end(); ++it) {
    if (!entries_.contains(it.key())) entries_.insert(it.key(), std::move(*it));
  }
  Q_EMIT changed();
}

void LinkMetadataStore::request(const QString& address) {
  // What is cached, pending or active costs a lookup: chips ask on every pass.
  if (active_.contains(address)) return;
  if (const LinkMetadataEntry* cached = entry(address)) {
    if (cached->title) return;
    // An untitled record fetched at second 1000 blocks requests until 87400; at that instant the
    // difference is 86400, no longer less, and the address is queued again.
    if (clock_.now().secondsSince(cached->fetched) < kUntitledRetrySeconds) return;
  }
  if (std::find(pending_.begin(), pending_.end(), address) != pending_.end()) return;
  const std::optional<LinkURL> url = LinkAddress::url(address);
  if (!url || !url->scheme()) return;
  const QString scheme = url->scheme()->toLower();
  if (scheme != u"http" && scheme != u"https") return;
  if (url->user() || url->password()) return;
  pending_.push_back(address);
  advance();
}

void LinkMetadataStore::advance() {
  while (active_.size() < kMostInFlight && !pending_.empty()) {
    const QString address = pending_.front();
    pending_.pop_front();
    const std::optional<LinkURL> url = LinkAddress::url(address);
    if (!url) continue;
    // The set holds the address as the chip wrote it, while the fetch gets the absolute form;
    // complete() needs the former to find its entry.
    active_.insert(address);
    fetch_(url->absoluteString())
        .then(
            this, [this, address](LinkMetadataEntry entry) { complete(address, std::move(entry)); },
            [this, address] {
              // A failed fetch is recorded as untitled, which frees its slot and holds off the
              // next try for the retry period.
              complete(address, LinkMetadataEntry{{}, {}, clock_.now()});
            });
  }
}

void LinkMetadataStore::complete(const QString& address, LinkMetadataEntry entry) {
  entries_.insert(address, std::move(entry));
  // The slot is freed before changed() is emitted, so a receiver that calls request() already
  // finds it available.
  active_.remove(address);
  if (entries_.size() > kMostEntries) {
    std::vector<std::pair<Timestamp, QString>> byAge;
    byAge.reserve(entries_.size());
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) byAge.emplace_back(it->fetched, it.key());
    // Newest first, so everything from index 400 on is the oldest: with 401 records exactly one is
    // dropped.
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = kMostEntries; i < byAge.size(); ++i) entries_.remove(byAge[i].second);
  }
  if (writer_) writer_->save(entries_);
  Q_EMIT changed();
  advance();
}

} // namespace velmora
