/*
 * Turns the library's trashed records into display rows, and narrows finished rows by tab and
 * query. Constructing a TrashGathering sorts light candidates and notes where titles lie; items()
 * then has firstRows() settle which candidates become rows, contextsFor() label the titles those
 * rows name, and one of three builders write each row's texts. Candidates and title views point
 * into the gathering's own library copy, so that copy must stay unmodified while they are in use.
 * Finished TrashItem values own their strings and may outlive the gathering.
 */
#include "Velmora/store/TrashItems.h"

#include "Velmora/store/ContextLabelParts.h"

#include "core/foundation/LocalizedCollation.h"
#include "core/foundation/TextOrder.h"
#include "core/foundation/TextTrim.h"
#include "core/foundation/TitleKey.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"
#include "core/model/Trash.h"

#include <algorithm>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace velmora {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

bool isStandaloneTask(const Block& block) {
  return block.task && block.task->standalone;
}

QString nestedCount(std::size_t count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" nested block") : QStringLiteral(" nested blocks"));
}

// Needs thought.trashed to be set, as the date is read from it unchecked. The label is appended
// only when contextsFor() made one for this thought.
TrashItem thoughtItem(const Collection& library, const DestinationContexts& contexts, const Thought& thought,
                      QString id) {
  TrashItem item;
  item.id = std::move(id);
  item.ref = ContentRef::thought(thought.id);
  item.title = displayName(library, *item.ref);
  item.detail = QStringLiteral("Thought");
  if (const auto label = contexts.thoughts.constFind(thought.id); label != contexts.thoughts.constEnd())
    item.detail += kSeparator + *label;
  item.symbol = QStringLiteral("text.alignleft");
  item.date = *thought.trashed;
  item.category = TrashCategory::writing;
  return item;
}

TrashItem blockItem(const Collection& library, const DestinationContexts& contexts, const Block& block,
                    const Thought* holder, Timestamp date, std::size_t nested, QString id) {
  const bool task = block.kind == BlockKind::todo;
  TrashItem item;
  item.id = std::move(id);
  item.ref = ContentRef::block(block.id);
  item.title = plainText(library, block);
  item.category = task ? TrashCategory::tasks : TrashCategory::writing;
  item.symbol = task ? QStringLiteral("checklist") : QStringLiteral("text.quote");
  if (holder)
    item.detail = QStringLiteral("In “") + contexts.thoughtTitle(holder->id, library) + QStringLiteral("”");
  else
    item.detail = task ? QStringLiteral("Task") : QStringLiteral("Passage");
  if (nested > 0) item.detail += kSeparator + nestedCount(nested);
  item.date = date;
  return item;
}

// Needs workspace.trashed to be set. Identifies its record through workspaceID and leaves ref
// empty.
TrashItem workspaceItem(const DestinationContexts& contexts, const Workspace& workspace, QString id) {
  TrashItem item;
  item.id = std::move(id);
  item.workspaceID = workspace.id;
  item.title = workspace.title;
  item.detail = contexts.workspaces.value(workspace.id, QStringLiteral("Workspace")) +
                QStringLiteral(" \u00B7 Writing stays in your library");
  item.symbol = QStringLiteral("square.grid.2x2");
  item.date = *workspace.trashed;
  item.category = TrashCategory::workspaces;
  return item;
}

// A hash of titleKey(text) made without the key, for text whose key is made
// by titleKey's paths for text below U+0300 (white space collapsed, each unit
// case-folded on its own, A-Z lowered); none for other text. Folding again
// changes no key, so a key's own hash is that of every title having it, and
// a title whose hash no wanted key has cannot have a wanted key.
std::optional<std::uint64_t> latinKeyHash(QStringView text) {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto mix = [&](char16_t unit) { hash = (hash ^ unit) * 1099511628211ULL; };
  bool started = false;
  bool pendingSpace = false;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    if (isWhitespaceOrNewline(unit)) {
      // Leading white space leaves nothing pending, and trailing white space is never mixed
      // because no unit follows it: "  Ab  C " mixes a, b, one space, c.
      pendingSpace = started;
      continue;
    }
    if (unit >= kFirstComposingUnit) return std::nullopt;
    if (pendingSpace) mix(u' ');
    pendingSpace = false;
    started = true;
    if (unit < 0x80) {
      mix(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit);
      continue;
    }
    // One unit may fold to several, each mixed in turn: ß gives s, s and so hashes like "ss". A
    // fold can also leave the covered range, as µ (U+00B5) does by becoming U+03BC; then there is
    // no hash.
    UChar folded[4];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = u_strFoldCase(folded, 4, &unit, 1, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return std::nullopt;
    for (std::int32_t i = 0; i < length; ++i) {
      if (folded[i] >= kFirstComposingUnit) return std::nullopt;
      mix(folded[i]);
    }
  }
  return hash;
}

} // namespace

// The title field itself stays blank, so filterTrashItems() does not match the fallback text as a
// title.
QString TrashItem::displayTitle() const {
  if (!isBlank(title)) return title;
  return category == TrashCategory::tasks ? QStringLiteral("Empty task") : QStringLiteral("Empty writing");
}

std::vector<TrashItem> gatherTrashItems(const Collection& library, const ContextDateStyle& dates) {
  return TrashGathering(library, dates).items();
}

// Members initialise in declaration order, and branches_ is computed from library_, so library_
// must stay declared before it.
TrashGathering::TrashGathering(Collection value, ContextDateStyle dates)
    : library_(std::move(value)), dates_(std::move(dates)), branches_(trashBranchGroups(library_)) {
  for (const auto& [root, ids] : branches_)
    for (const QString& id : ids) nested_.insert(id);
  titles_.reserve(std::size_t(library_.thoughts.size()));
  library_.thoughts.forEach([&](const QString& id, const Thought& thought) {
    if (thought.trashed) candidates_.push_back({QStringLiteral("thought:") + id, *thought.trashed, &thought});
    // Where the title lies, read while the thought is at hand: labelling
    // then reads only the titles' text.
    if (!thought.title.isEmpty()) titles_.push_back({&thought, thought.title});
  });
  // Relies on nested_ being complete. Whether a block heading its branch really gets a row is left
  // to firstRows(), which keeps block lookups out of this pass.
  library_.trashBlocks.forEach([&](const QString& blockID, const Timestamp& date) {
    if (!nested_.contains(blockID))
      candidates_.push_back({QStringLiteral("block:") + blockID, date, nullptr, &blockID});
  });
  library_.workspaces.forEach([&](const QString& id, const Workspace& workspace) {
    if (workspace.trashed)
      candidates_.push_back({QStringLiteral("workspace:") + id, *workspace.trashed, nullptr, nullptr, &workspace});
  });
  // Sorting all candidates once lets firstRows() stop as soon as it has enough rows.
  std::ranges::stable_sort(candidates_, [](const Candidate& a, const Candidate& b) {
    if (a.date != b.date) return a.date > b.date;
    return textLess(a.id, b.id);
  });
}

// The limit counts rows made, not candidates seen, so a skipped block does not use up a place. A
// count of 0 gives no rows.
std::vector<TrashGathering::Row> TrashGathering::firstRows(std::size_t count) const {
  std::vector<Row> rows;
  for (const Candidate& candidate : candidates_) {
    if (rows.size() >= count) break;
    if (!candidate.blockID) {
      rows.push_back({&candidate, candidate.thought, nullptr, 0});
      continue;
    }
    const QString& blockID = *candidate.blockID;
    const Block* block = library_.blocks.find(blockID);
    // A trash entry whose block is no longer in the library gets no row.
    if (!block) continue;
    const Thought* holder = source(library_, ContentRef::block(blockID));
    // A block of a thought in the Trash goes with the thought's row.
    if (!isStandaloneTask(*block) && (!holder || holder->trashed)) continue;
    const auto branch = branches_.find(blockID);
    rows.push_back({&candidate, holder, block, branch == branches_.end() ? 0 : branch->second.size()});
  }
  return rows;
}

// DestinationContexts::buildFor's labels for the thoughts the rows name, the
// titles read from where the first step found them.
DestinationContexts TrashGathering::contextsFor(const std::vector<Row>& rows) const {
  DestinationContexts contexts;
  contexts.workspaces = savedWorkspaceLabels(library_, true);
  // Block rows carry their holder in row.thought, so the titles named in "In “…”" details are
  // wanted here too.
  QSet<QString> wanted;
  QSet<std::uint64_t> wantedLatin;
  for (const Row& row : rows)
    if (row.thought)
      if (QString key = DestinationContexts::key(row.thought->title); !key.isEmpty()) {
        if (const std::optional<std::uint64_t> hash = latinKeyHash(key)) wantedLatin.insert(*hash);
        wanted.insert(std::move(key));
      }
  if (wanted.isEmpty()) return contexts;
  // Each title's text is a cache miss of its own: asked for well ahead. Most
  // titles are Latin text, set aside by their hash without making their key.
  constexpr std::size_t kAhead = 16;
  QHash<QString, std::vector<const Thought*>> groups;
  QString key;
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    if (i + kAhead < titles_.size()) __builtin_prefetch(titles_[i + kAhead].text.data());
    // A hash match only preselects: the full key decides below, so a collision costs time but
    // cannot misplace a title. A title without a hash always takes the full path.
    if (const std::optional<std::uint64_t> hash = latinKeyHash(titles_[i].text); hash && !wantedLatin.contains(*hash))
      continue;
    titleKeyInto(titles_[i].text, key);
    // Groups take in every thought with a wanted title, trashed or not, since labels are made for
    // the whole same-title group.
    if (const auto found = wanted.constFind(key); found != wanted.cend()) groups[*found].push_back(titles_[i].thought);
  }
  for (auto group = groups.begin(); group != groups.end(); ++group)
    contexts.thoughts.insert(sameTitleGroupLabels(std::move(*group), dates_));
  return contexts;
}

std::vector<TrashItem> TrashGathering::items(std::size_t count) const {
  const std::vector<Row> rows = firstRows(count);
  if (rows.empty()) return {};
  const DestinationContexts contexts = contextsFor(rows);
  std::vector<TrashItem> items;
  items.reserve(rows.size());
  for (const Row& row : rows) {
    const Candidate& candidate = *row.candidate;
    // The order of these tests matters: a block row may also have row.thought set, to its holder,
    // so the block must be tested before falling through to the thought.
    if (candidate.workspace)
      items.push_back(workspaceItem(contexts, *candidate.workspace, candidate.id));
    else if (row.block)
      items.push_back(blockItem(library_, contexts, *row.block, row.thought, candidate.date, row.nested, candidate.id));
    else
      items.push_back(thoughtItem(library_, contexts, *row.thought, candidate.id));
  }
  return items;
}

std::vector<TrashItem> filterTrashItems(const std::vector<TrashItem>& items, TrashCategory category, QStringView query,
                                        const QLocale& locale) {
  const QString needle = trimmedWhitespace(query);
  // A blank query builds no search, so the whole tab is kept.
  std::optional<LocalizedSearch> search;
  if (!needle.isEmpty()) search.emplace(needle, locale);
  std::vector<TrashItem> kept;
  for (const TrashItem& item : items) {
    if (category != TrashCategory::all && item.category != category) continue;
    // Title and detail are searched separately; a match cannot span the two.
    if (search && !search->foundIn(item.title) && !search->foundIn(item.detail)) continue;
    kept.push_back(item);
  }
  return kept;
}

} // namespace velmora
