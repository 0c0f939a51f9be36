#include "core/model/ThoughtReferences.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextOrder.h"
#include "core/import/NotionIdentity.h"
#include "core/interchange/LinkAddress.h"
#include "core/model/Availability.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <map>

namespace velmora {

namespace {

constexpr QStringView kThoughtLinkPrefix = u"velmora://thought/";

void sortUnique(std::vector<QString>& ids) {
  std::sort(ids.begin(), ids.end(), TextLess());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

std::vector<QString> unionOf(std::vector<QString> ids, const std::optional<std::vector<QString>>& more) {
  if (more) ids.insert(ids.end(), more->begin(), more->end());
  sortUnique(ids);
  return ids;
}

// The ends of a reference connection: the thought whose reference text sorts
// strictly first becomes `a`.
std::pair<ContentRef, ContentRef> orderedEnds(const QString& thoughtID, const QString& targetID) {
  ContentRef self = ContentRef::thought(thoughtID);
  ContentRef target = ContentRef::thought(targetID);
  if (compareText(self.id(), target.id()) < 0) return {std::move(self), std::move(target)};
  return {std::move(target), std::move(self)};
}

// Whether the connection end is the thought. Runs once per end of every
// connection on each reconciliation, so a differing first unit settles most
// ends without a full string comparison.
bool isThoughtEnd(const ContentRef& end, const QString& thoughtID) {
  const QString& id = end.rawID;
  return end.isThought() && id.size() == thoughtID.size() && (id.isEmpty() || id.front() == thoughtID.front()) &&
         id == thoughtID;
}

const QString* linkAddress(const TextMark& mark) {
  if (mark.link) return &*mark.link;
  if (mark.linkMention) return &mark.linkMention->url;
  return nullptr;
}

// Calls f(mark) for the block's marks, then those of its table cells.
template <class F>
void forEachMark(const Block& block, F&& f) {
  for (const TextMark& mark : block.marks) f(mark);
  if (block.cellMarks)
    for (const auto& row : *block.cellMarks)
      for (const auto& cell : row)
        for (const TextMark& mark : cell) f(mark);
}

// Calls f(targetThoughtID, blockID) for each thought link of the thought, in
// writing order.
template <class F>
void forEachThoughtLink(const Collection& library, const Thought& thought, F&& f) {
  for (const QString& id : thought.blocks) {
    if (library.trashBlocks.contains(id)) continue;
    const Block* block = library.blocks.find(id);
    if (!block) continue;
    forEachMark(*block, [&](const TextMark& mark) {
      const QString* address = linkAddress(mark);
      if (!address || !address->startsWith(kThoughtLinkPrefix)) return;
      const std::optional<ContentRef> target = thoughtLinkTarget(library, *address);
      if (!target || target->rawID == thought.id) return;
      f(target->rawID, id);
    });
  }
}

QString withoutHyphensLowered(const QString& pageID) {
  QString text = pageID;
  text.remove(u'-');
  return text.toLower();
}

} // namespace

std::optional<ContentRef> thoughtLinkTarget(const Collection& library, QStringView address) {
  // The common case, an exact "velmora://thought/<UUID>", is what the full
  // parse below accepts anyway; skipping the parse keeps rebuilds cheap.
  if (address.size() == kThoughtLinkPrefix.size() + 36 && address.startsWith(kThoughtLinkPrefix)) {
    const QStringView id = address.mid(kThoughtLinkPrefix.size());
    if (readsAsUuid(id)) {
      const QString key = id.toString();
      if (library.thoughts.contains(key)) return ContentRef::thought(key);
      return std::nullopt;
    }
  }

  const std::optional<LinkURL> url = LinkAddress::url(address);
  if (!url) return std::nullopt;
  if (url->scheme() == QStringLiteral("velmora") && url->host() == QStringLiteral("thought")) {
    const QString id = url->lastPathComponent();
    if (library.thoughts.contains(id)) return ContentRef::thought(id);
    return std::nullopt;
  }

  const std::optional<QString> pageID = NotionIdentity::pageID(QUrl(url->absoluteString()));
  if (!pageID) return std::nullopt;
  const QString candidate = NotionIdentity::stableID(QStringLiteral("page:") + *pageID);
  if (const Thought* thought = library.thoughts.find(candidate))
    if (thought->importedSource && thought->importedSource->pageID == *pageID) return ContentRef::thought(candidate);

  const Thought* found = nullptr;
  library.thoughts.forEach([&](const QString& id, const Thought& thought) {
    if (found && !textLess(id, found->id)) return;
    if (thought.importedSource && withoutHyphensLowered(thought.importedSource->pageID) == *pageID)
      found = &thought;
  });
  if (found) return ContentRef::thought(found->id);
  return std::nullopt;
}

void reconcileThoughtReferences(Collection& library, const QString& thoughtID) {
  const Thought* found = library.thoughts.find(thoughtID);
  if (!found) return;
  // Only connections are written below, so the thought stays in place.
  const Thought& thought = *found;

  // Target thought id to the blocks of this thought that link to it; ordered
  // so new connections are written in a defined order.
  std::map<QString, std::vector<QString>, TextLess> targets;
  forEachThoughtLink(library, thought,
                     [&](const QString& target, const QString& blockID) { targets[target].push_back(blockID); });

  // A copy is O(1) and fixes the set of keys visited while the loop writes.
  const Collection::Connections before = library.connections;
  before.forEach([&](const QString& key, const Connection& connection) {
    const ContentRef* other = isThoughtEnd(connection.a, thoughtID)   ? &connection.b
                              : isThoughtEnd(connection.b, thoughtID) ? &connection.a
                                                                      : nullptr;
    if (!other) return;

    std::vector<QString> ids;
    if (connection.referenceBlocks)
      for (const QString& id : *connection.referenceBlocks) {
        if (library.trashBlocks.contains(id)) continue;
        const BlockOwner owner = blockOwner(library, id);
        if (owner.thought && owner.listed && owner.thought->id != thoughtID && other->isThought() &&
            other->rawID == owner.thought->id)
          ids.push_back(id);
      }
    if (other->isThought())
      if (const auto it = targets.find(other->rawID); it != targets.end())
        ids.insert(ids.end(), it->second.begin(), it->second.end());
    sortUnique(ids);

    Connection updated = connection;
    if (!ids.empty()) {
      updated.referenceBlocks = std::move(ids);
    } else if (connection.isManual()) {
      updated.referenceBlocks.reset();
    } else {
      library.connections.remove(key);
      return;
    }
    library.connections.set(key, std::move(updated));
  });

  for (const auto& [target, blockIDs] : targets) {
    auto [a, b] = orderedEnds(thoughtID, target);
    const QString key = Connection::idBetween(a, b);
    Connection connection;
    if (const Connection* existing = library.connections.find(key)) {
      connection = *existing;
      connection.referenceBlocks = unionOf(blockIDs, existing->referenceBlocks);
    } else {
      std::vector<QString> ids = blockIDs;
      sortUnique(ids);
      connection = Connection{std::move(a), std::move(b), false, std::move(ids)};
    }
    library.connections.set(key, std::move(connection));
  }
}

void rebuildNativeReferences(Collection& library) {
  const Collection::Connections before = library.connections;
  before.forEach([&](const QString& key, const Connection& connection) {
    if (connection.isManual())
      library.connections.set(key, Connection{connection.a, connection.b, std::nullopt, std::nullopt});
    else
      library.connections.remove(key);
  });

  // Reference lists are gathered unsorted and settled once at the end.
  QHash<QString, Connection> collected;
  library.thoughts.forEach([&](const QString& thoughtID, const Thought& thought) {
    forEachThoughtLink(library, thought, [&](const QString& target, const QString& blockID) {
      auto [a, b] = orderedEnds(thoughtID, target);
      const QString key = Connection::idBetween(a, b);
      auto it = collected.find(key);
      if (it == collected.end()) {
        const Connection* reset = library.connections.find(key);
        Connection connection = reset ? *reset : Connection{std::move(a), std::move(b), std::nullopt, std::nullopt};
        if (!library.connections.contains(connection.id())) connection.manual = false;
        it = collected.insert(connection.id(), std::move(connection));
      }
      if (!it->referenceBlocks) it->referenceBlocks.emplace();
      it->referenceBlocks->push_back(blockID);
    });
  });

  for (auto it = collected.begin(); it != collected.end(); ++it) {
    sortUnique(*it->referenceBlocks);
    library.connections.set(it.key(), std::move(it.value()));
  }
}

} // namespace velmora
