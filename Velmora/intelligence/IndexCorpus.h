#pragma once
// The corpus of the index: every item of a library in index order with its
// passages, for one revision and one model name. Rebuilding it for a newer
// library keeps the items of every thought whose record and blocks did not
// change (found by diffing the persistent maps against the library it was
// last built from) and that reads no other thought, so an edit costs what it
// changed plus one ordering pass; the result equals a full rebuild.
//
// Lives on the index thread only. Libraries handed to it are immutable
// values, read concurrently with the GUI thread's own copy.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/IndexItems.h"

#include "core/model/Collection.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// One thought's items (or one workspace's item) with their passages.
struct IndexUnit {
  std::vector<IndexItem> items;
  std::vector<std::vector<IndexPassage>> passages; // parallel to items
};

class IndexCorpus {
public:
  // Brings the corpus up to date; false when `token` was cancelled, and then
  // the previous corpus stays as it was.
  bool prepare(const Collection& library, std::int64_t revision, const QString& model, const CancelToken& token);
  void clear();

  std::optional<std::int64_t> revision() const { return revision_; }
  const QString& model() const { return model_; }
  // Units in index order.
  const std::vector<std::shared_ptr<const IndexUnit>>& units() const { return units_; }
  // Every passage in index order.
  std::vector<IndexPassage> wantedPassages() const;
  // How many thought units the last prepare() built afresh.
  int rebuiltThoughts() const { return rebuiltThoughts_; }

private:
  std::optional<std::int64_t> revision_;
  QString model_;
  std::vector<std::shared_ptr<const IndexUnit>> units_;
  // The library the units were built from, and each reusable thought's unit.
  std::optional<Collection> library_;
  QHash<QString, std::shared_ptr<const IndexUnit>> thoughtUnits_;
  int rebuiltThoughts_ = 0;
};

} // namespace velmora
