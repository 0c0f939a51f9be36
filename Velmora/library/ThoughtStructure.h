#pragma once
// The shape of one piece of writing for the navigation controls: the outline
// of its headings, the heading that governs a block, and the blocks
// elsewhere in the library whose links name it. Pure functions over the
// library value they are given; ThoughtStructureCache keeps their answers
// for one library value so that a store publication that changed nothing
// they read costs a comparison.

#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ConnectionEndpoints.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

struct OutlineHeading {
  QString id;
  // The heading's plain text, trimmed; never empty.
  QString title;
  int level = 1;
  // The nearest earlier heading of a smaller level.
  std::optional<QString> parentID;
  // How many headings it is nested under (not its level).
  int depth = 0;

  friend bool operator==(const OutlineHeading&, const OutlineHeading&) = default;
};

struct WritingReference {
  // The referring block.
  QString id;
  // The thought that holds it.
  ContentRef source;
  QString title;
  // The block's preview, at most 220 characters.
  QString excerpt;

  friend bool operator==(const WritingReference&, const WritingReference&) = default;
};

namespace thought_structure {

inline constexpr int kExcerptLimit = 220;

// The headings of the visible blocks of `ref`, in document order. Headings
// with blank text are neither listed nor parents.
std::vector<OutlineHeading> outline(const Collection& library, const ContentRef& ref);
std::vector<OutlineHeading> outline(std::span<const Block> blocks);

// The id of the last non-blank heading at or before `blockID` in `blocks`;
// none before the first heading or for an id not in the list.
std::optional<QString> currentHeading(const QString& blockID, std::span<const Block> blocks);

// The blocks of other thoughts that link to `ref`, ordered by their thought's
// title (case-insensitive, numbers by value), identical titles by block id.
// Reads every connection of the library.
std::vector<WritingReference> references(const Collection& library, const ContentRef& ref);
// The same, reading only the connections named by `keys`.
std::vector<WritingReference> references(const Collection& library, const ContentRef& ref,
                                         const std::vector<QString>& keys);

} // namespace thought_structure

// The outline and the references of one content, kept while the library
// value's blocks, thoughts and connections stay the same maps; the
// thought-to-connections index follows the connection map by its diff. It
// starts from the library's own index (a copy shares it), so the first
// references of a session cost the thought's links, not a whole reading of
// the connections.
class ThoughtStructureCache {
public:
  // A thought's outline is kept across changes that touch none of its
  // headings (a keystroke in a paragraph): the blocks and Trash are compared
  // by their difference.
  const std::vector<OutlineHeading>& outline(const Collection& library, const ContentRef& ref);
  // Moves whenever outline() worked the outline out again.
  std::uint64_t outlineRevision() const { return outlineRevision_; }
  // A thought's references are kept across changes to the writing of its
  // own blocks that refer to nothing (a keystroke in a paragraph): see
  // referencesStand().
  const std::vector<WritingReference>& references(const Collection& library, const ContentRef& ref);
  // Moves whenever references() worked the references out again.
  std::uint64_t referencesRevision() const { return referencesRevision_; }

private:
  struct Key {
    ContentRef ref;
    Collection::Thoughts thoughts;
    Collection::Blocks blocks;
    Collection::TrashDates trash;
    Collection::Connections connections;

    bool same(const Collection& library, const ContentRef& other, bool withConnections) const;
  };
  static Key keyOf(const Collection& library, const ContentRef& ref);
  bool outlineStands(const Collection& library, const ContentRef& ref) const;
  bool referencesStand(const Collection& library, const ContentRef& ref) const;

  std::optional<Key> outlineKey_;
  std::vector<OutlineHeading> outline_;
  std::uint64_t outlineRevision_ = 0;
  // The library the kept references were read from (a copy shares its maps).
  struct ReferencesKey {
    ContentRef ref;
    Collection library;
  };
  std::optional<ReferencesKey> referencesKey_;
  std::vector<WritingReference> references_;
  std::uint64_t referencesRevision_ = 0;
  std::optional<ConnectionEndpoints> endpoints_;
};

} // namespace velmora
