/*
 * Builds the link preview services for a store and makes them its child object, so finding them
 * again is a search among the store's direct children. The constructor wires one serial queue into
 * both the page fetcher and, when the library has a file, the cache writer.
 */
#include "Velmora/links/LinkPreviews.h"

#include "Velmora/links/LinkMetadataStore.h"
#include "Velmora/links/LinkPageFetcher.h"
#include "Velmora/store/AppStore.h"
#include "core/storage/TaskQueue.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

LinkPreviews& LinkPreviews::install(AppStore& store, bool privateAddresses) {
  // A second install returns the first object, and its privateAddresses argument then has no
  // effect.
  if (LinkPreviews* existing = find(store)) return *existing;
  auto* previews = new LinkPreviews(store, privateAddresses);
  previews->setParent(&store);
  return *previews;
}

LinkPreviews* LinkPreviews::find(const AppStore& store) {
  return store.findChild<LinkPreviews*>(QString(), Qt::FindDirectChildrenOnly);
}

LinkPreviews::LinkPreviews(AppStore& store, bool privateAddresses) : queue_(std::make_unique<TaskQueue>(1)) {
  LinkFetchLimits limits;
  limits.privateAddresses = privateAddresses;
  fetcher_ = std::make_unique<LinkPageFetcher>(store.delays(), *queue_, store.clock(), limits);
  std::unique_ptr<LinkMetadataWriter> writer;
  if (!store.file().isEmpty())
    writer = std::make_unique<LinkMetadataWriter>(
        QDir(QFileInfo(store.file()).absolutePath()).filePath(QStringLiteral("link-metadata.json")), *queue_);
  metadata_ = std::make_unique<LinkMetadataStore>(
      [fetcher = fetcher_.get()](const QString& url) { return fetcher->fetch(url); }, store.clock(), std::move(writer));
}

LinkPreviews::~LinkPreviews() {
  // Fetches in flight end with the fetcher; their results are dropped.
  metadata_.reset();
  // The metadata store's fetch callback holds this fetcher as a bare pointer, so the store had to
  // go first.
  fetcher_.reset();
  queue_.reset();
}

} // namespace velmora
