#pragma once
// A set of block ids for one pass over a block list or a text: an
// open-addressing table keyed by a cheap hash of an id's length and first and
// last four UTF-16 units (ids are UUIDs as a rule, which differ there);
// equal hashes are compared in full, so any ids work, only slower.

#include <QString>

#include <cstdint>
#include <vector>

namespace velmora {

class IdentifierSet {
public:
  explicit IdentifierSet(std::size_t expected = 16);

  bool contains(const QString& id) const;
  // False when the id was there already.
  bool insert(const QString& id);

private:
  struct Slot {
    std::uint64_t hash = 0;
    QString id;
    bool used = false;
  };
  static std::uint64_t hashOf(const QString& id);
  std::size_t slotOf(const QString& id, std::uint64_t hash) const;
  void grow();

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

} // namespace velmora
