#include "core/model/ThoughtReferences.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/PersistentHash.h"
#include "core/foundation/ReadingParts.h"
#include "core/foundation/StoppablePass.h"
#include "core/foundation/TextOrder.h"
#include "core/import/NotionIdentity.h"
#include "core/interchange/LinkAddress.h"
#include "core/model/Availability.h"

#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr QStringView kThoughtLinkPrefix = u"velmora://thought/";

// A scratch hash table keyed by id strings, for the whole-library rebuild.
// Keys come with their PersistentHash, usually the one a map already stores,
// so a key that only needs filing is never read. QHash keeps no hashes, so
// each of its probes compares key strings, and strings scattered over a large
// library are a cache miss each; a probe here compares the stored hash first
// and reads a key only when it matches. Key is QString, or `const QString*`
// for keys that outlive the table (map keys), which also spares copying them.
template <class Key, class V>
class IDTable {
public:
  static std::uint64_t hashOf(const QString& key) { return PersistentHash<QString>{}(key); }

  V* find(const QString& key, std::uint64_t hash) {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return nullptr;
      Entry& entry = entries_[slot.entry - 1];
      if (slot.hash == hash && PersistentKeyEqual<QString>{}(text(entry.key), key)) return &entry.value;
    }
  }
  const V* find(const QString& key, std::uint64_t hash) const { return const_cast<IDTable*>(this)->find(key, hash); }

  // Inserts, or replaces the value of an equal key.
  V& assign(Key key, std::uint64_t hash, V value) {
    if (V* existing = find(text(key), hash)) return *existing = std::move(value);
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    entries_.push_back({std::move(key), hash, std::move(value)});
    place(hash, std::uint32_t(entries_.size()));
    return entries_.back().value;
  }

  bool empty() const { return entries_.empty(); }

  // Calls f(key, hash, value) in insertion order.
  template <class F>
  void forEach(F&& f) {
    for (Entry& entry : entries_) f(text(entry.key), entry.hash, entry.value);
  }

private:
  struct Entry {
    Key key;
    std::uint64_t hash;
    V value;
  };
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t entry = 0; // index + 1; 0 for an empty slot
  };

  static const QString& text(const QString& key) { return key; }
  static const QString& text(const QString* key) { return *key; }

  void place(std::uint64_t hash, std::uint32_t entry) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = {hash, entry};
  }

  void grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
    for (const Slot& slot : old)
      if (slot.entry != 0) place(slot.hash, slot.entry);
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_; // a power of two, at most half full
};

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

// Connection::idBetween and orderedEnds of two thoughts at once, for the
// rebuild, which meets every link of the library: the text forms are put
// together on the stack and compared once, and only the id is allocated.
// Follows idBetween's rule exactly: "t:<id>" forms joined by '|', the one
// that sorts first (compareText, then UTF-16 order) leading.
struct ThoughtPair {
  QString id;
  bool selfFirst; // orderedEnds would make the linking thought `a`
};

ThoughtPair thoughtPair(QStringView self, QStringView target) {
  QVarLengthArray<char16_t, 64> selfText;
  QVarLengthArray<char16_t, 64> targetText;
  for (auto* text : {&selfText, &targetText}) text->append(u"t:", 2);
  selfText.append(self.utf16(), self.size());
  targetText.append(target.utf16(), target.size());
  const QStringView first(selfText.constData(), selfText.size());
  const QStringView second(targetText.constData(), targetText.size());
  const int byText = compareText(first, second);
  const int order = byText != 0 ? byText : first.compare(second);
  const QStringView lead = order <= 0 ? first : second;
  const QStringView tail = order <= 0 ? second : first;
  QString id;
  id.reserve(lead.size() + 1 + tail.size());
  id.append(lead).append(u'|').append(tail);
  return {std::move(id), byText < 0};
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

// address.startsWith(kThoughtLinkPrefix), inline: most addresses are tested
// during a rebuild, and the library call costs more than the comparison.
bool hasThoughtLinkPrefix(const QString& address) {
  constexpr auto size = std::size_t(kThoughtLinkPrefix.size());
  return std::size_t(address.size()) >= size &&
         std::memcmp(address.constData(), kThoughtLinkPrefix.data(), size * sizeof(char16_t)) == 0;
}

// Calls f(targetThoughtID, blockID) for each thought link of one listed,
// untrashed block of the thought, in writing order.
template <class F>
void forEachBlockLink(const Collection& library, const Thought& thought, const QString& id, const Block& block, F& f) {
  forEachMark(block, [&](const TextMark& mark) {
    const QString* address = linkAddress(mark);
    if (!address || !hasThoughtLinkPrefix(*address)) return;
    const std::optional<ContentRef> target = thoughtLinkTarget(library, *address);
    if (!target || target->rawID == thought.id) return;
    f(target->rawID, id);
  });
}

// Calls f(targetThoughtID, blockID) for each thought link of the thought, in
// writing order.
template <class F>
void forEachThoughtLink(const Collection& library, const Thought& thought, F&& f) {
  for (const QString& id : thought.blocks) {
    if (library.trashBlocks.contains(id)) continue;
    const Block* block = library.blocks.find(id);
    if (!block) continue;
    forEachBlockLink(library, thought, id, *block, f);
  }
}

// The id an exact "velmora://thought/<UUID>" address names, whether or not
// the library holds it; nothing for any other address.
std::optional<QStringView> uuidLinkView(QStringView address) {
  if (address.size() != kThoughtLinkPrefix.size() + 36 || !address.startsWith(kThoughtLinkPrefix)) return std::nullopt;
  const QStringView id = address.mid(kThoughtLinkPrefix.size());
  if (!readsAsUuid(id)) return std::nullopt;
  return id;
}

// The keys of a map copied side by side into one buffer, for many membership
// tests in a row: each test compares against the copy, which stays in cache,
// instead of against the key's own allocation somewhere in the library.
class KeySet {
public:
  explicit KeySet(std::size_t expected) : slots_(std::bit_ceil(std::max<std::size_t>(16, 2 * expected))) {}

  // Each key once; `hash` is its PersistentHash.
  void add(std::uint64_t hash, const QString& key) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].size >= 0) i = (i + 1) & mask;
    slots_[i] = {hash, text_.size(), key.size()};
    const auto* units = reinterpret_cast<const char16_t*>(key.constData());
    text_.insert(text_.end(), units, units + key.size());
  }

  bool contains(QStringView key) const {
    // The hash PersistentHash<QString> gives the same text.
    const std::uint64_t hash = hashing::units(reinterpret_cast<const char16_t*>(key.utf16()), std::size_t(key.size()));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.size < 0) return false;
      if (slot.hash == hash && slot.size == key.size() &&
          std::memcmp(text_.data() + slot.offset, key.utf16(), std::size_t(key.size()) * sizeof(char16_t)) == 0)
        return true;
    }
  }

private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t offset = 0;
    qsizetype size = -1; // -1 for an empty slot
  };
  std::vector<Slot> slots_; // a power of two, at most half full
  std::vector<char16_t> text_;
};

// One thought link of the library as the rebuild meets it: the linking
// thought's key, the target's id (a view into the library), the linking
// block's id, and the connection key of the two thoughts with its hash.
struct LibraryThoughtLink {
  const QString* thoughtKey;
  QStringView target;
  const QString* blockID;
  ThoughtPair pair;
  std::uint64_t pairHash;
};

// Calls f(link, prepare(link)) for every thought link of every thought: the
// links forEachThoughtLink gives for each thought, thoughts in iteration
// order. f runs on the calling thread, in that order; prepare, for whatever
// depends on one link alone, runs where the link is found, possibly on
// another thread, so it may only read.
//
// Looking every listed id up in the blocks and the trash would cost random
// probes of large maps per block; instead the library is read in steps:
// 1. The thoughts' keys are copied into one buffer for the existence checks
//    of step 2.
// 2. One pass over the blocks in storage order finds the few that can link at
//    all (they exist, are not in the trash and carry a thought link address)
//    and works out their targets, which depend on the library alone.
// 3. One pass over the thoughts matches every listed id against the blocks of
//    step 2 and makes the links of the hits, in list order.
// A listed id that step 2 did not keep yields nothing either way, so the calls
// are the same, in the same order. In a large library the passes of steps 2
// and 3 wait on memory most of the time, so each is split into runs of the
// map's order read side by side (see ReadingParts); the runs' results are
// joined in run order, which is the order a single pass gives.
template <class Prepare, class F>
void forEachLibraryThoughtLink(const Collection& library, const PartRunner& runner, Prepare&& prepare, F&& f) {
  KeySet thoughtKeys(std::size_t(library.thoughts.size()));
  library.thoughts.forEachHashed(
      [&](std::uint64_t hash, const QString& key, const Thought&) { thoughtKeys.add(hash, key); });

  struct Target {
    QStringView id;   // in the address, or in `resolved`
    QString resolved; // a target the full parse found
  };
  using LinkingBlock = QVarLengthArray<Target, 2>;
  struct FoundBlock {
    std::uint64_t hash;
    const QString* id;
    LinkingBlock targets;
  };
  auto readLinks = [&](std::uint64_t hash, const QString& id, const Block& block, std::vector<FoundBlock>& found) {
    LinkingBlock targets;
    enum { unknown, trashed, live } state = unknown;
    forEachMark(block, [&](const TextMark& mark) {
      const QString* address = linkAddress(mark);
      if (!address || !hasThoughtLinkPrefix(*address)) return;
      if (state == unknown) state = library.trashBlocks.find(id, hash) ? trashed : live;
      if (state == trashed) return;
      // An exact UUID address names the thought it holds, when it exists.
      if (const std::optional<QStringView> uuid = uuidLinkView(*address)) {
        if (thoughtKeys.contains(*uuid)) targets.push_back({*uuid, QString()});
      } else if (std::optional<ContentRef> resolved = thoughtLinkTarget(library, *address)) {
        Target target{QStringView(), std::move(resolved->rawID)};
        target.id = target.resolved;
        targets.push_back(std::move(target));
      }
    });
    if (!targets.empty()) found.push_back({hash, &id, std::move(targets)});
  };
  const ReadingParts parts(runner, library.blocks.size());
  std::vector<std::vector<FoundBlock>> found(parts.count());
  parts.run([&](std::size_t part) {
    runUntilStopped([&] {
      library.blocks.forEachHashedInPart(part, parts.count(),
                                         [&](std::uint64_t hash, const QString& id, const Block& block) {
                                           throwIfStopped(runner.stopRequested());
                                           readLinks(hash, id, block, found[part]);
                                         });
    });
  });
  if (runner.stopRequested()) return;
  IDTable<const QString*, LinkingBlock> linking;
  for (std::vector<FoundBlock>& run : found)
    for (FoundBlock& block : run) linking.assign(block.id, block.hash, std::move(block.targets));
  if (linking.empty()) return;

  // Nearly every listed id is absent from the table; a bit per hash value
  // settles most of them without touching the table's larger slot array.
  constexpr int kFilterBits = 18;
  std::vector<std::uint64_t> filter(std::size_t(1) << (kFilterBits - 6));
  auto filterBit = [](std::uint64_t hash) { return hash >> (64 - kFilterBits); };
  linking.forEach([&](const QString&, std::uint64_t hash, const LinkingBlock&) {
    filter[filterBit(hash) >> 6] |= std::uint64_t(1) << (filterBit(hash) & 63);
  });

  // The table is only read from here on, so the runs may probe it together.
  const IDTable<const QString*, LinkingBlock>& linkingBlocks = linking;
  using Prepared = std::invoke_result_t<Prepare&, const LibraryThoughtLink&>;
  std::vector<std::vector<std::pair<LibraryThoughtLink, Prepared>>> links(parts.count());
  parts.run([&](std::size_t part) {
    runUntilStopped([&] {
      library.thoughts.forEachHashedInPart(
          part, parts.count(), [&](std::uint64_t, const QString& key, const Thought& thought) {
            throwIfStopped(runner.stopRequested());
            for (const QString& id : thought.blocks) {
              const std::uint64_t hash = Collection::Blocks::hashOf(id);
              if (!(filter[filterBit(hash) >> 6] & (std::uint64_t(1) << (filterBit(hash) & 63)))) continue;
              const LinkingBlock* targets = linkingBlocks.find(id, hash);
              if (!targets) continue;
              for (const Target& target : *targets) {
                if (target.id == thought.id) continue;
                ThoughtPair pair = thoughtPair(key, target.id);
                const std::uint64_t pairHash = PersistentHash<QString>{}(pair.id);
                LibraryThoughtLink link{&key, target.id, &id, std::move(pair), pairHash};
                Prepared prepared = prepare(std::as_const(link));
                links[part].emplace_back(std::move(link), std::move(prepared));
              }
            }
          });
    });
  });
  if (runner.stopRequested()) return;
  for (auto& run : links)
    for (auto& [link, prepared] : run) f(link, prepared);
}

QString withoutHyphensLowered(const QString& pageID) {
  QString text = pageID;
  text.remove(u'-');
  return text.toLower();
}

} // namespace

bool hasThoughtLinkAddress(const Block& block) {
  bool found = false;
  forEachMark(block, [&](const TextMark& mark) {
    const QString* address = linkAddress(mark);
    found = found || (address && hasThoughtLinkPrefix(*address));
  });
  return found;
}

std::optional<ContentRef> thoughtLinkTarget(const Collection& library, QStringView address) {
  // The common case, an exact "velmora://thought/<UUID>", is what the full
  // parse below accepts anyway; skipping the parse keeps rebuilds cheap.
  if (const std::optional<QStringView> id = uuidLinkView(address)) {
    QString key = id->toString();
    if (library.thoughts.contains(key)) return ContentRef::thought(std::move(key));
    return std::nullopt;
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
    if (thought.importedSource && withoutHyphensLowered(thought.importedSource->pageID) == *pageID) found = &thought;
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

  // Only the connections this thought is an end of; the loop writes only the
  // key it is at, so each is read as it stood before.
  library.endpoints.follow(library.connections);
  for (const QString& key : library.endpoints.keysOf(thoughtID)) {
    const Connection* stored = library.connections.find(key);
    if (!stored) continue;
    const Connection connection = *stored;
    const ContentRef* other = isThoughtEnd(connection.a, thoughtID)   ? &connection.b
                              : isThoughtEnd(connection.b, thoughtID) ? &connection.a
                                                                      : nullptr;
    if (!other) continue;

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
      continue;
    }
    library.connections.set(key, std::move(updated));
  }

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

void reconcileTouchedReferences(Collection& library, std::vector<QString> thoughtIDs) {
  library.endpoints.follow(library.connections);
  std::vector<QString> reconciled;
  for (const QString& id : thoughtIDs) {
    if (library.thoughts.contains(id)) {
      reconciled.push_back(id);
      continue;
    }
    // Links to a thought that is gone name nothing: its connections keep
    // only what the other end's own links give, or what the user made.
    for (const QString& key : library.endpoints.keysOf(id)) {
      const Connection* connection = library.connections.find(key);
      if (!connection) continue;
      const ContentRef* other = isThoughtEnd(connection->a, id)   ? &connection->b
                                : isThoughtEnd(connection->b, id) ? &connection->a
                                                                  : nullptr;
      if (other && other->isThought() && library.thoughts.contains(other->rawID)) {
        reconciled.push_back(other->rawID);
      } else if (connection->isManual()) {
        if (connection->manual || connection->referenceBlocks)
          library.connections.set(key, Connection{connection->a, connection->b, std::nullopt, std::nullopt});
      } else {
        library.connections.remove(key);
      }
    }
  }
  sortUnique(reconciled);
  for (const QString& id : reconciled) reconcileThoughtReferences(library, id);
}

bool sameReferenceSources(const Collection& a, const Collection& b) {
  if (!(a.blocks == b.blocks) || !(a.trashBlocks == b.trashBlocks) || !(a.blockLocations == b.blockLocations) ||
      !(a.connections == b.connections) || a.thoughts.size() != b.thoughts.size())
    return false;
  bool same = true;
  Collection::Thoughts::diff(
      a.thoughts, b.thoughts, [&](const QString&, const Thought&) { same = false; },
      [&](const QString&, const Thought&) { same = false; },
      [&](const QString&, const Thought& was, const Thought& now) {
        if (was.id != now.id || was.blocks != now.blocks || was.importedSource != now.importedSource) same = false;
      });
  return same;
}

void rebuildNativeReferences(Collection& library, const PartRunner& runner) {
  // The derivation reads the connections as they stand once reference data is
  // dropped: a manual one reset to its ends, any other gone. That state is
  // looked up in a table of the manual ones instead of being written, and only
  // records that end up different are written at the end, so a rebuild that
  // changes nothing writes nothing and the map stays shared with its previous
  // value.
  const Collection::Connections before = library.connections;
  IDTable<const QString*, const Connection*> manualConnections;
  before.forEachHashed([&](std::uint64_t hash, const QString& key, const Connection& connection) {
    if (connection.isManual()) manualConnections.assign(&key, hash, &connection);
  });
  // Only reads the table, so the reading threads may call it too.
  auto reset = [&](const QString& key, std::uint64_t hash) -> std::optional<Connection> {
    const Connection* const* manual = std::as_const(manualConnections).find(key, hash);
    if (!manual) return std::nullopt;
    return Connection{(*manual)->a, (*manual)->b, std::nullopt, std::nullopt};
  };

  // Reference lists are gathered unsorted, as pointers to the listed ids, and
  // settled once at the end; a list becomes strings only when it is written.
  struct Collected {
    Connection connection; // without its reference list
    std::vector<const QString*> blocks;
    bool stored = false; // whether `before` has its key
  };
  // What a link makes when its key has nothing collected yet; it depends on
  // the key and the link alone, so it is made while the library is read.
  struct Candidate {
    QString id;
    std::uint64_t idHash;
    Connection connection;
  };
  auto candidate = [&](const LibraryThoughtLink& link) {
    const QString& key = link.pair.id;
    std::optional<Connection> manual = reset(key, link.pairHash);
    // A new connection's id is the key it was looked for under; only a
    // stored one can carry ends whose id differs.
    const bool sameID = !manual || manual->id() == key;
    Candidate made{sameID ? key : manual->id(), 0, {}};
    made.idHash = sameID ? link.pairHash : PersistentHash<QString>{}(made.id);
    if (manual) {
      made.connection = std::move(*manual);
    } else {
      ContentRef self = ContentRef::thought(*link.thoughtKey);
      ContentRef other = ContentRef::thought(link.target.toString());
      made.connection.a = link.pair.selfFirst ? std::move(self) : std::move(other);
      made.connection.b = link.pair.selfFirst ? std::move(other) : std::move(self);
    }
    if (sameID ? !manual : !reset(made.id, made.idHash)) made.connection.manual = false;
    return made;
  };
  IDTable<QString, Collected> collected;
  forEachLibraryThoughtLink(library, runner, candidate, [&](const LibraryThoughtLink& link, Candidate& made) {
    Collected* found = collected.find(link.pair.id, link.pairHash);
    if (!found) found = &collected.assign(std::move(made.id), made.idHash, {std::move(made.connection), {}});
    found->blocks.push_back(link.blockID);
  });
  // A stopped pass saw only some links: the library stays as it was.
  if (runner.stopRequested()) return;
  collected.forEach([](const QString&, std::uint64_t, Collected& entry) {
    auto& blocks = entry.blocks;
    std::sort(blocks.begin(), blocks.end(), [](const QString* x, const QString* y) { return textLess(*x, *y); });
    blocks.erase(std::unique(blocks.begin(), blocks.end(), [](const QString* x, const QString* y) { return *x == *y; }),
                 blocks.end());
  });
  // Whether the record comes out as stored. The reference lists are compared
  // through the pointers first; only when they agree does the entry take the
  // stored list (its strings were just read) for Connection's own ==.
  auto unchanged = [](Collected& entry, const Connection& stored) {
    const auto& references = stored.referenceBlocks;
    if (!references || references->size() != entry.blocks.size()) return false;
    for (std::size_t i = 0; i < entry.blocks.size(); ++i)
      if ((*references)[i] != *entry.blocks[i]) return false;
    entry.connection.referenceBlocks = references;
    return entry.connection == stored;
  };
  auto record = [](Collected& entry) {
    Connection connection = std::move(entry.connection);
    connection.referenceBlocks.emplace();
    connection.referenceBlocks->reserve(entry.blocks.size());
    for (const QString* id : entry.blocks) connection.referenceBlocks->push_back(*id);
    return connection;
  };

  // The stored connections are compared in runs side by side, each noting
  // what to write (a record, or nothing to remove the key); the writes follow
  // in order. Every stored key has an entry of its own in `collected`, so no
  // two runs touch one entry.
  struct Write {
    const QString* key;
    std::optional<Connection> record;
  };
  const ReadingParts parts(runner, before.size());
  std::vector<std::vector<Write>> writes(parts.count());
  parts.run([&](std::size_t part) {
    runUntilStopped([&] {
      before.forEachHashedInPart(
          part, parts.count(), [&](std::uint64_t hash, const QString& key, const Connection& connection) {
            throwIfStopped(runner.stopRequested());
            std::vector<Write>& out = writes[part];
            if (Collected* now = collected.find(key, hash)) {
              now->stored = true;
              if (!unchanged(*now, connection)) out.push_back({&key, record(*now)});
            } else if (connection.isManual()) {
              if (connection.manual || connection.referenceBlocks)
                out.push_back({&key, Connection{connection.a, connection.b, std::nullopt, std::nullopt}});
            } else {
              out.push_back({&key, std::nullopt});
            }
          });
    });
  });
  if (runner.stopRequested()) return;
  for (std::vector<Write>& run : writes)
    for (Write& write : run) {
      if (write.record)
        library.connections.set(*write.key, std::move(*write.record));
      else
        library.connections.remove(*write.key);
    }
  collected.forEach([&](const QString& key, std::uint64_t, Collected& entry) {
    if (!entry.stored) library.connections.set(key, record(entry));
  });
}

} // namespace velmora
