#pragma once
// What this process changed in the preferences and has not yet written, in
// the order the changes took effect. Writing these over the file as it is
// on disk, rather than writing this process's whole set, keeps what another
// running instance (one per library folder, all sharing the one file) wrote
// there meanwhile.
//
// A removed key takes the keys under it (`key/...`) with it, in memory as in
// the file. Only the outcome is kept: a change that a later change of the
// same key undoes is dropped, so the list holds at most a removal and a value
// per key however long writes keep failing.

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace velmora {

struct PreferenceChange {
  QString key;
  // None: the key was removed.
  std::optional<QVariant> value;

  bool operator==(const PreferenceChange&) const = default;
};

class PreferenceChanges {
public:
  void set(const QString& key, const QVariant& value);
  void remove(const QString& key);
  // Adds `later`, which took effect after these.
  void append(const PreferenceChanges& later);
  void clear() { changes_.clear(); }

  bool empty() const { return changes_.empty(); }
  const std::vector<PreferenceChange>& inOrder() const { return changes_; }

private:
  void add(const PreferenceChange& change);

  std::vector<PreferenceChange> changes_;
};

} // namespace velmora
