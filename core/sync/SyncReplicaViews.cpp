#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncReplica.h"

#include <algorithm>

namespace velmora {

namespace {

// Each key's preferred version's value, the version chosen by `chosenID`;
// keys whose version is a deletion are left out.
template <class ChosenID>
SyncReplica::Texts preferredValues(const SyncReplica::Registers& records, ChosenID&& chosenID) {
  SyncReplica::Texts::Loader loader;
  loader.reserve(static_cast<std::size_t>(records.size()));
  records.forEach([&](const QString& key, const SyncRegister& syncRegister) {
    const SyncVersion* version = preferredVersion(syncRegister, chosenID(key));
    if (version && version->value) loader.add(QString(key), QString(*version->value));
  });
  return std::move(loader).build();
}

} // namespace

SyncReplica::Texts SyncReplica::values() const {
  return preferredValues(records, [](const QString&) -> const QString* { return nullptr; });
}

SyncReplica::Texts SyncReplica::visibleValues() const {
  // Only block keys honour a choice: other conflicts always show the last
  // present version.
  return preferredValues(records, [&](const QString& key) -> const QString* {
    return SyncProjection::needsReview(key) ? preferredVersions.find(key) : nullptr;
  });
}

std::vector<QString> SyncReplica::conflicts() const {
  std::vector<QString> keys;
  records.forEach([&](const QString& key, const SyncRegister& syncRegister) {
    if (syncRegister.versions.size() > 1 && SyncProjection::needsReview(key) && hasConflict(syncRegister))
      keys.push_back(key);
  });
  std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return SyncProjection::idLess(a, b); });
  return keys;
}

} // namespace velmora
