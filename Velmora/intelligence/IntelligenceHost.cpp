/*
 * Answers the intelligence object's questions from the app store at the moment of each call. It
 * keeps nothing but the store reference, so two calls can see different libraries if the store
 * changed in between.
 */
#include "Velmora/intelligence/IntelligenceHost.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/SavePipeline.h"

#include <QFileInfo>

namespace velmora {

Collection StoreIntelligenceHost::library() const {
  return store_.archive().collection;
}

int StoreIntelligenceHost::liveThoughtCount() const {
  return static_cast<int>(store_.liveThoughts().size());
}

QString StoreIntelligenceHost::libraryFolder() const {
  return QFileInfo(store_.file()).absolutePath();
}

void StoreIntelligenceHost::configuredAssigned() {
  if (WorkspaceDiscoverySeam* discovery = store_.discovery()) discovery->schedule();
}

bool StoreIntelligenceHost::readOnly() const {
  return store_.readOnly();
}

void StoreIntelligenceHost::assignLibrary(Collection library) {
  // Copying the whole archive and replacing its collection keeps the other archive fields as they
  // are.
  Archive next = store_.archive();
  next.collection = std::move(library);
  store_.setArchive(std::move(next));
  store_.saving().schedule();
}

std::int64_t StoreIntelligenceHost::canvasWritingRevision() const {
  return store_.revisions().canvasWriting;
}

} // namespace velmora
