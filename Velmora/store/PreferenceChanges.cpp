#include "Velmora/store/PreferenceChanges.h"

#include <algorithm>

namespace velmora {

void PreferenceChanges::set(const QString& key, const QVariant& value) {
  add({key, value});
}

void PreferenceChanges::remove(const QString& key) {
  add({key, std::nullopt});
}

void PreferenceChanges::append(const PreferenceChanges& later) {
  for (const PreferenceChange& change : later.changes_) add(change);
}

void PreferenceChanges::add(const PreferenceChange& change) {
  // Any later change of a key replaces the value set before it. A removal
  // before a later value stays: it also took the keys under it away, which
  // the value does not undo.
  const bool removal = !change.value;
  std::erase_if(changes_, [&](const PreferenceChange& earlier) {
    return earlier.key == change.key && (earlier.value || removal);
  });
  changes_.push_back(change);
}

} // namespace velmora
