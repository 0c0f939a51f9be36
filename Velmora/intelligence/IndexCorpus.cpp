/*
 * Builds the indexable units of a library, thoughts first and workspaces after them, and reuses
 * earlier thought units where it can. prepare() works in local variables and replaces the members
 * at the end, which keeps the old corpus whole if it is cancelled. Units are shared and immutable,
 * so reuse costs a pointer copy.
 */
#include "Velmora/intelligence/IndexCorpus.h"

#include <QSet>

namespace velmora {

namespace {

std::shared_ptr<const IndexUnit> unitOf(std::vector<IndexItem> items, const QString& model) {
  auto unit = std::make_shared<IndexUnit>();
  unit->passages.reserve(items.size());
  for (const IndexItem& item : items) unit->passages.push_back(indexItems::chunks(item, model));
  unit->items = std::move(items);
  return unit;
}

} // namespace

bool IndexCorpus::prepare(const Collection& library, std::int64_t revision, const QString& model,
                          const CancelToken& token) {
  if (revision_ && *revision_ == revision && model_ == model) return true;

  // Passage fingerprints include the model name, so another model makes all earlier units useless.
  const bool incremental = library_ && model_ == model;
  const QSet<QString> touched = incremental ? indexItems::touchedThoughts(*library_, library) : QSet<QString>();

  std::vector<std::shared_ptr<const IndexUnit>> units;
  QHash<QString, std::shared_ptr<const IndexUnit>> thoughtUnits;
  const std::vector<const Thought*> thoughts = indexItems::orderedThoughts(library);
  units.reserve(thoughts.size());
  thoughtUnits.reserve(static_cast<qsizetype>(thoughts.size()));
  int rebuilt = 0;
  for (const Thought* thought : thoughts) {
    std::shared_ptr<const IndexUnit> unit;
    if (incremental && !touched.contains(thought->id)) unit = thoughtUnits_.value(thought->id);
    if (!unit) {
      if (token.isCancelled()) return false;
      unit = unitOf(indexItems::thoughtItems(library, *thought), model);
      ++rebuilt;
      // A thought that links to others can change when they do, which touchedThoughts() does not
      // report for it. It is left out of the map and so built afresh each time.
      if (!indexItems::readsOtherThoughts(library, *thought)) thoughtUnits.insert(thought->id, unit);
    } else {
      thoughtUnits.insert(thought->id, unit);
    }
    units.push_back(std::move(unit));
  }
  // Workspaces read their cards' writing, anywhere in the library: always afresh.
  for (const Workspace* workspace : indexItems::orderedWorkspaces(library)) {
    if (token.isCancelled()) return false;
    units.push_back(unitOf({indexItems::workspaceItem(library, *workspace)}, model));
  }

  // No cancellation check follows, so these members change together.
  units_ = std::move(units);
  thoughtUnits_ = std::move(thoughtUnits);
  library_ = library;
  revision_ = revision;
  model_ = model;
  rebuiltThoughts_ = rebuilt;
  return true;
}

void IndexCorpus::clear() {
  // Without a revision and a library, the next prepare() rebuilds in full, even for the same
  // model.
  revision_.reset();
  units_.clear();
  thoughtUnits_.clear();
  library_.reset();
}

std::vector<IndexPassage> IndexCorpus::wantedPassages() const {
  std::vector<IndexPassage> wanted;
  for (const auto& unit : units_)
    for (const auto& passages : unit->passages) wanted.insert(wanted.end(), passages.begin(), passages.end());
  return wanted;
}

} // namespace velmora
