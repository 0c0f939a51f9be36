/*
 * Builds a new library value from an old one and a plan, in passes that depend on each other.
 * apply first picks the new pages, then writes their thoughts and blocks through builders, and
 * only after building the maps indexes the imported thoughts, so that old and new ones can be
 * connected alike. The page tree and the links both resolve through that one index from page id to
 * thought. The workspace comes last and takes its cards from the new pages. The input library is
 * not modified; the edits go to the copy held in the result.
 */
#include "core/import/NotionImportMerge.h"

#include "core/foundation/Identifiers.h"
#include "core/import/NotionIdentity.h"
#include "core/interchange/LinkURL.h"
#include "core/model/Availability.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace velmora::NotionImportMerge {

namespace {

const QString kWorkspaceTitle = QStringLiteral("From Notion");

// Imported thoughts not in the Trash, by id.
std::vector<const Thought*> importedThoughtsByID(const Collection& library) {
  // The list points into the thoughts map of `library`, so that map must not change while the list
  // is in use.
  std::vector<const Thought*> imported;
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (!thought.trashed && thought.importedSource && thought.importedSource->fromNotion())
      imported.push_back(&thought);
  });
  // Sorting by id makes the outcome independent of the map's order; thoughtsByPage relies on it
  // for "first".
  std::ranges::sort(imported, [](const Thought* a, const Thought* b) { return a->id < b->id; });
  return imported;
}

// Page id → the thought that stands for it: the one under the page's stable
// id when there is one, else the first by id. Only collisions pay for a hash.
QHash<QString, QString> thoughtsByPage(const std::vector<const Thought*>& imported) {
  QHash<QString, QString> byPage;
  byPage.reserve(static_cast<qsizetype>(imported.size()));
  for (const Thought* thought : imported) {
    const QString& page = thought->importedSource->pageID;
    auto found = byPage.find(page);
    if (found == byPage.end()) {
      // The first thought by id takes the page for now. If "A" and then the stable id "S" record
      // the same page, S replaces A, and a later "T" fails the test and changes nothing.
      byPage.insert(page, thought->id);
    } else if (thought->id == NotionIdentity::stableID(QStringLiteral("page:") + page)) {
      found.value() = thought->id;
    }
  }
  return byPage;
}

// The thought id a link names, or nothing.
std::optional<QString> linkedThought(const QString& target, const QHash<QString, QString>& byPage) {
  const std::optional<LinkURL> url = LinkURL::parse(target);
  if (!url) return std::nullopt;
  if (const std::optional<QString> page = NotionIdentity::pageID(QUrl(url->absoluteString()))) {
    auto found = byPage.find(*page);
    // A Notion link to a page without an imported thought gives nothing.
    if (found == byPage.end()) return std::nullopt;
    return found.value();
  }
  // pageID accepts only http and https, so the app's own links get this far. The id is returned as
  // written, without checking that such a thought exists; apply checks it.
  if (url->scheme() == QLatin1StringView("velmora") && url->host() == QLatin1StringView("thought"))
    return url->lastPathComponent();
  return std::nullopt;
}

void connectThoughts(Collection& library, const QString& a, const QString& b) {
  Connection connection{ContentRef::thought(a), ContentRef::thought(b), std::nullopt, std::nullopt};
  // The id is computed before the connection is moved from. A repeated connection with the same id
  // replaces the earlier one, so repeated links don't pile up.
  const QString id = connection.id();
  library.connections.set(id, std::move(connection));
}

// Calls f(target) for every link target of a mark list, in order.
template <class F>
void forEachTarget(const std::vector<TextMark>& marks, F&& f) {
  for (const TextMark& mark : marks) {
    if (mark.link)
      f(*mark.link);
    else if (mark.linkMention)
      f(mark.linkMention->url);
  }
}

} // namespace

QSet<QString> existingIDs(const Collection& library) {
  QSet<QString> ids;
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    // Trashed thoughts count here, unlike in importedThoughtsByID, so a page whose thought is in
    // the Trash is skipped and not imported beside it.
    if (thought.importedSource && thought.importedSource->fromNotion()) ids.insert(thought.importedSource->pageID);
  });
  return ids;
}

NotionImportResult apply(const NotionImportPlan& plan, const QSet<QString>& selected, const Collection& library,
                         Timestamp now) {
  return apply(plan, selected, library, now, [] { return newIdentifier(); });
}

NotionImportResult apply(const NotionImportPlan& plan, const QSet<QString>& selected, const Collection& library,
                         Timestamp now, const std::function<QString()>& newID) {
  NotionImportResult result{library, 0, 0, std::nullopt};

  const QSet<QString> existing = existingIDs(library);
  int chosen = 0;
  // These pointers refer to the caller's plan. `fresh` and `freshThoughtIDs` grow together and
  // share their index in the loops below.
  std::vector<const NotionImportPage*> fresh;
  std::vector<QString> freshThoughtIDs;
  QSet<QString> freshPageIDs;
  for (const NotionImportPage& page : plan.pages) {
    if (!selected.contains(page.id)) continue;
    // Counted before the tests for duplicates, so the difference gives the skipped pages: 5 chosen
    // with 1 in the library and 1 repeated gives 3 imported and 2 skipped.
    ++chosen;
    if (existing.contains(page.id) || freshPageIDs.contains(page.id)) continue;
    QString thoughtID = page.thoughtID();
    // The thought id can be taken even though no imported thought records the page id; setting it
    // would overwrite that thought.
    if (library.thoughts.contains(thoughtID)) continue;
    fresh.push_back(&page);
    freshThoughtIDs.push_back(std::move(thoughtID));
    freshPageIDs.insert(page.id);
  }
  result.imported = static_cast<int>(fresh.size());
  result.skipped = chosen - result.imported;
  // The result still holds the plain copy of the library, and no workspace is made.
  if (fresh.empty()) return result;

  Collection& out = result.collection;
  // Builders edit the nodes they copied in place: thousands of pages cost
  // one copy of each path, not one per block.
  auto thoughts = out.thoughts.transient();
  auto blocks = out.blocks.transient();
  std::optional<Collection::Locations::Builder> locations;
  if (out.blockLocations) locations = out.blockLocations->transient();
  // New thought id → its page, whose blocks the link walk reads directly.
  QHash<QString, const NotionImportPage*> freshThoughts;
  freshThoughts.reserve(static_cast<qsizetype>(fresh.size()));
  for (std::size_t index = 0; index < fresh.size(); ++index) {
    const NotionImportPage& page = *fresh[index];
    Thought thought;
    thought.id = freshThoughtIDs[index];
    thought.title = page.title;
    thought.created = now;
    thought.opened = now;
    thought.importedSource = page.source;
    thought.blocks.reserve(page.blocks.size());
    for (const Block& converted : page.blocks) {
      Block block = converted;
      // Checked against what this merge added too, this page's own blocks included.
      if (blocks.contains(block.id)) block.id = newID();
      // The place is the number of blocks before this one is added, so the first gets 0. This must
      // come before the push_back, and after the id has been settled.
      if (locations)
        locations->set(block.id, BlockLocation{thought.id, static_cast<std::int64_t>(thought.blocks.size())});
      thought.blocks.push_back(block.id);
      // A copy of the id is needed because the block is moved away in the next call.
      const QString id = block.id;
      blocks.set(id, std::move(block));
    }
    freshThoughts.insert(thought.id, &page);
    thoughts.set(freshThoughtIDs[index], std::move(thought));
  }
  // The builders must be finished before the index below is made, or it would miss the new
  // thoughts.
  out.thoughts = std::move(thoughts).build();
  out.blocks = std::move(blocks).build();
  if (locations) out.blockLocations = std::move(*locations).build();

  const std::vector<const Thought*> imported = importedThoughtsByID(out);
  const QHash<QString, QString> byPage = thoughtsByPage(imported);

  // Along the page tree, the whole plan's.
  for (const NotionImportPage& page : plan.pages) {
    if (!page.parentID) continue;
    auto child = byPage.find(page.id);
    auto parent = byPage.find(*page.parentID);
    // An end without a thought is passed over, and so is a page that would be connected to itself.
    if (child == byPage.end() || parent == byPage.end() || child.value() == parent.value()) continue;
    // One new end is enough: importing a parent now also connects it to a child imported earlier,
    // even if that child isn't selected this time. Pairs of old thoughts are left alone.
    if (!freshThoughts.contains(child.value()) && !freshThoughts.contains(parent.value())) continue;
    connectThoughts(out, parent.value(), child.value());
  }

  // Along links. Connections only change the connection map, so the thoughts
  // and blocks read here stay where they are.
  for (const Thought* holder : imported) {
    auto named = byPage.find(holder->importedSource->pageID);
    // When several thoughts record one page, only the one that stands for it has its links
    // followed.
    if (named == byPage.end() || named.value() != holder->id) continue;
    const bool holderIsNew = freshThoughts.contains(holder->id);
    auto follow = [&](const QString& target) {
      const std::optional<QString> linked = linkedThought(target, byPage);
      if (!linked || *linked == holder->id) return;
      // Links between two old thoughts are not added again.
      if (!holderIsNew && !freshThoughts.contains(*linked)) return;
      // Needed above all for the app's own links, whose id linkedThought hasn't looked up.
      if (!isAvailable(out, ContentRef::thought(*linked))) return;
      connectThoughts(out, holder->id, *linked);
    };
    auto read = [&](const Block& block) {
      forEachTarget(block.marks, follow);
      if (block.cellMarks)
        for (const auto& row : *block.cellMarks)
          for (const auto& cell : row) forEachTarget(cell, follow);
    };
    if (holderIsNew) {
      // The page's own blocks: renaming changed ids only, never marks.
      for (const Block& block : freshThoughts.value(holder->id)->blocks) read(block);
      continue;
    }
    for (const QString& blockID : holder->blocks) {
      // Links in trashed blocks make no connection, and an id without a block is passed over.
      if (out.trashBlocks.contains(blockID)) continue;
      if (const Block* block = out.blocks.find(blockID)) read(*block);
    }
  }

  // Starting pages: parents outside this merge, or none.
  std::vector<QString> starting;
  for (std::size_t index = 0; index < fresh.size(); ++index) {
    const std::optional<QString>& parent = fresh[index]->parentID;
    if (!parent || !freshPageIDs.contains(*parent)) starting.push_back(freshThoughtIDs[index]);
  }
  // Happens when the new pages' parents form a loop: if A names B and B names A, neither is a
  // start. As `fresh` isn't empty here, at least one card is certain.
  if (starting.empty()) starting = freshThoughtIDs;
  // Only cards are cut, from the end of plan order; the thoughts beyond the limit stay in the
  // library.
  if (starting.size() > static_cast<std::size_t>(kMaximumCards)) starting.resize(kMaximumCards);

  Workspace workspace;
  // newID is called first for clashing blocks in plan order and then once here, which matters to a
  // caller that supplies fixed ids.
  workspace.id = newID();
  workspace.title = kWorkspaceTitle;
  workspace.manualTitle = true;
  workspace.saved = true;
  workspace.curated = true;
  workspace.zoom = 1.0;
  workspace.opened = now;
  workspace.cards.reserve(starting.size());
  for (std::size_t k = 0; k < starting.size(); ++k) {
    Card card;
    card.ref = ContentRef::thought(starting[k]);
    // Column and row are whole numbers before they are scaled: k = 5 gives column 1 and row 1, so
    // x = 340 and y = 260.
    card.x = static_cast<double>(k % kColumns) * kColumnSpacing;
    card.y = static_cast<double>(k / kColumns) * kRowSpacing;
    card.kept = true;
    workspace.cards.push_back(std::move(card));
  }
  workspace.center = workspace.cards.front().ref;
  // Both copies of the id are taken before the workspace is moved into the map.
  result.workspaceID = workspace.id;
  const QString id = workspace.id;
  out.workspaces.set(id, std::move(workspace));
  return result;
}

} // namespace velmora::NotionImportMerge
