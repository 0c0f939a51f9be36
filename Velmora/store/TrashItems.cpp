#include "Velmora/store/TrashItems.h"

#include "core/foundation/LocalizedCollation.h"
#include "core/foundation/TextOrder.h"
#include "core/foundation/TextTrim.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"
#include "core/model/Trash.h"

#include <algorithm>
#include <span>

namespace velmora {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

bool isStandaloneTask(const Block& block) {
  return block.task && block.task->standalone;
}

QString nestedCount(std::size_t count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" nested block") : QStringLiteral(" nested blocks"));
}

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

} // namespace

QString TrashItem::displayTitle() const {
  if (!isBlank(title)) return title;
  return category == TrashCategory::tasks ? QStringLiteral("Empty task") : QStringLiteral("Empty writing");
}

std::vector<TrashItem> gatherTrashItems(const Collection& library, const ContextDateStyle& dates) {
  const TrashGathering gathering(library, dates);
  return gathering.items(0, gathering.size());
}

TrashGathering::TrashGathering(Collection value, ContextDateStyle dates)
    : library_(std::move(value)), dates_(std::move(dates)) {
  const Collection& library = library_;
  library.thoughts.forEach([&](const QString& id, const Thought& thought) {
    if (thought.trashed) rows_.push_back({QStringLiteral("thought:") + id, *thought.trashed, &thought});
  });
  const std::map<QString, std::vector<QString>> groups = trashBranchGroups(library);
  QSet<QString> nested;
  for (const auto& [root, ids] : groups)
    for (const QString& id : ids) nested.insert(id);
  library.trashBlocks.forEach([&](const QString& blockID, const Timestamp& date) {
    if (nested.contains(blockID)) return;
    const Block* block = library.blocks.find(blockID);
    if (!block) return;
    const Thought* holder = source(library, ContentRef::block(blockID));
    // A block of a thought in the Trash goes with the thought's row.
    if (!isStandaloneTask(*block) && (!holder || holder->trashed)) return;
    const auto group = groups.find(blockID);
    rows_.push_back({QStringLiteral("block:") + blockID, date, holder, block, nullptr,
                     group == groups.end() ? 0 : group->second.size()});
  });
  library.workspaces.forEach([&](const QString& id, const Workspace& workspace) {
    if (workspace.trashed)
      rows_.push_back({QStringLiteral("workspace:") + id, *workspace.trashed, nullptr, nullptr, &workspace});
  });
  std::ranges::stable_sort(rows_, [](const Row& a, const Row& b) {
    if (a.date != b.date) return a.date > b.date;
    return textLess(a.id, b.id);
  });
}

std::vector<TrashItem> TrashGathering::items(std::size_t from, std::size_t to) const {
  to = std::min(to, rows_.size());
  if (from >= to) return {};
  const std::span<const Row> run(rows_.begin() + std::ptrdiff_t(from), rows_.begin() + std::ptrdiff_t(to));
  // Only the groups of the thoughts these rows name are labelled.
  QSet<QString> named;
  for (const Row& row : run)
    if (row.thought) named.insert(row.thought->id);
  const DestinationContexts contexts = DestinationContexts::buildFor(named, library_, true, dates_);

  std::vector<TrashItem> items;
  items.reserve(run.size());
  for (const Row& row : run) {
    if (row.workspace)
      items.push_back(workspaceItem(contexts, *row.workspace, row.id));
    else if (row.block)
      items.push_back(blockItem(library_, contexts, *row.block, row.thought, row.date, row.nested, row.id));
    else
      items.push_back(thoughtItem(library_, contexts, *row.thought, row.id));
  }
  return items;
}

std::vector<TrashItem> filterTrashItems(const std::vector<TrashItem>& items, TrashCategory category, QStringView query,
                                        const QLocale& locale) {
  const QString needle = trimmedWhitespace(query);
  std::optional<LocalizedSearch> search;
  if (!needle.isEmpty()) search.emplace(needle, locale);
  std::vector<TrashItem> kept;
  for (const TrashItem& item : items) {
    if (category != TrashCategory::all && item.category != category) continue;
    if (search && !search->foundIn(item.title) && !search->foundIn(item.detail)) continue;
    kept.push_back(item);
  }
  return kept;
}

} // namespace velmora
