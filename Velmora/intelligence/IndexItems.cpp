/*
 * Turns a library into the texts that get indexed, and cuts them into fingerprinted passages. A
 * thought yields one item for its whole text and one for each block worth finding by itself; a
 * workspace yields a single item. chunks() then splits an item's text, while touchedThoughts() and
 * readsOtherThoughts() tell a caller which thoughts' items it may keep between two versions of a
 * library.
 */
#include "Velmora/intelligence/IndexItems.h"

#include "core/model/Availability.h"
#include "core/model/Block.h"
#include "core/model/BlockKind.h"
#include "core/model/LinkMention.h"
#include "core/model/ReadableText.h"

#include <QCryptographicHash>

#include <algorithm>

namespace velmora::indexItems {

namespace {

const QString untitledThought = QStringLiteral("Untitled thought");
constexpr int itemTitleLimit = 72;

// Most recently opened first. Equal times fall back to the id, which keeps the order the same from
// run to run.
template <class Record>
bool openedBefore(const Record* a, const Record* b) {
  if (a->opened.seconds != b->opened.seconds) return a->opened.seconds > b->opened.seconds;
  return a->id < b->id;
}

bool isSkippedBlockKind(BlockKind kind) {
  return kind == BlockKind::heading1 || kind == BlockKind::heading2 || kind == BlockKind::heading3 ||
         kind == BlockKind::divider;
}

// True when a mark links to a thought, going by the prefix of its URL.
bool marksReadThoughts(const std::vector<TextMark>& marks) {
  return std::any_of(marks.begin(), marks.end(), [](const TextMark& mark) {
    return mark.linkMention && mark.linkMention->url.startsWith(ReadableTexts::thoughtLinkPrefix);
  });
}

} // namespace

std::vector<IndexItem> thoughtItems(const Collection& library, const Thought& thought) {
  const ContentRef ref = ContentRef::thought(thought.id);
  const std::optional<QString> generated = generatedTitle(library, ref);
  QString title = generated ? *generated : preview(library, ref, itemTitleLimit);
  if (title.isEmpty()) title = untitledThought;
  // Only a generated title is put in front of the text; a preview serves as the title alone.
  const QString prefix = generated ? *generated + QLatin1Char('\n') : QString();

  IndexItem item;
  item.id = ref.id();
  item.ref = ref;
  item.title = title;
  item.text = prefix + text(library, ref);

  const std::vector<Block> blocks = content(library, ref);
  std::vector<IndexItem> result;
  result.reserve(1 + blocks.size());
  // Spans count from the start of the item's text, title line included. With the generated title
  // "Plan" the first block starts at 5; if it is 10 long, the next starts at 16, one character
  // being counted as separator.
  qsizetype offset = prefix.size();
  std::vector<IndexItem> blockItems;
  for (const Block& block : blocks) {
    const ContentRef blockRef = ContentRef::block(block.id);
    const qsizetype length = text(library, blockRef).size();
    // Recorded before the skip below, so headings, dividers and blank blocks have a span although
    // they get no item of their own.
    item.blockSpans.push_back({block.id, offset, length});
    offset += length + 1;
    const QString plain = plainText(block);
    if (plain.trimmed().isEmpty() || isSkippedBlockKind(block.kind)) continue;
    IndexItem blockItem;
    blockItem.id = blockRef.id();
    blockItem.ref = blockRef;
    const std::optional<QString> blockTitle = generatedTitle(library, blockRef);
    blockItem.title = blockTitle ? *blockTitle : preview(library, blockRef, itemTitleLimit);
    if (blockItem.title.isEmpty()) blockItem.title = untitledThought;
    // Names the thought in the block's own text, so a short block carries some context into its
    // embedding.
    blockItem.text = QStringLiteral("Source: ") + title + QLatin1Char('\n') + plain;
    blockItems.push_back(std::move(blockItem));
  }
  result.push_back(std::move(item));
  for (IndexItem& blockItem : blockItems) result.push_back(std::move(blockItem));
  return result;
}

IndexItem workspaceItem(const Collection& library, const Workspace& workspace) {
  QStringList texts;
  // Cards that are not kept, or whose content is not available, add nothing to the workspace's
  // text.
  for (const Card& card : workspace.cards)
    if (card.kept && isAvailable(library, card.ref)) texts << text(library, card.ref);
  IndexItem item;
  item.id = QStringLiteral("w:") + workspace.id;
  item.workspaceID = workspace.id;
  item.title = workspace.title;
  item.text =
      QStringLiteral("Workspace purpose: ") + workspace.title + QLatin1Char('\n') + texts.join(QLatin1Char('\n'));
  return item;
}

// The pointers refer into `library`, which must outlive them. Trashed thoughts are left out.
std::vector<const Thought*> orderedThoughts(const Collection& library) {
  std::vector<const Thought*> thoughts;
  thoughts.reserve(library.thoughts.size());
  for (const auto& [id, thought] : library.thoughts)
    if (!thought.trashed) thoughts.push_back(&thought);
  std::sort(thoughts.begin(), thoughts.end(), openedBefore<Thought>);
  return thoughts;
}

std::vector<const Workspace*> orderedWorkspaces(const Collection& library) {
  std::vector<const Workspace*> workspaces;
  // A workspace that has not been saved is left out as well as a trashed one.
  for (const auto& [id, workspace] : library.workspaces)
    if (workspace.saved && !workspace.trashed) workspaces.push_back(&workspace);
  std::sort(workspaces.begin(), workspaces.end(), openedBefore<Workspace>);
  return workspaces;
}

std::vector<IndexItem> items(const Collection& library) {
  std::vector<IndexItem> result;
  for (const Thought* thought : orderedThoughts(library))
    for (IndexItem& item : thoughtItems(library, *thought)) result.push_back(std::move(item));
  for (const Workspace* workspace : orderedWorkspaces(library)) result.push_back(workspaceItem(library, *workspace));
  return result;
}

// The model name is part of the hash, so the same text under another model counts as changed. The
// result is 64 hex digits.
QString fingerprint(const QString& model, const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash((model + text).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Passages follow each other without gap or overlap: 3000 plain characters give ranges starting at
// 0, 1400 and 2800, the last 200 long. Empty text gives none.
std::vector<IndexPassage> chunks(const IndexItem& item, const QString& model) {
  std::vector<IndexPassage> passages;
  const QString& text = item.text;
  const qsizetype size = text.size();
  qsizetype start = 0;
  while (start < size) {
    // Up to 1400 scalars; a surrogate pair is one scalar and is never split.
    qsizetype end = start;
    for (qsizetype scalars = 0; scalars < passageScalars && end < size; ++scalars)
      end += (text[end].isHighSurrogate() && end + 1 < size && text[end + 1].isLowSurrogate()) ? 2 : 1;
    IndexPassage passage;
    // Numbered by position, as in "id:0" and "id:1". Text inserted early in an item can therefore
    // change the fingerprints of later passages while their ids stay.
    passage.id = item.id + QLatin1Char(':') + QString::number(passages.size());
    passage.text = text.mid(start, end - start);
    passage.fingerprint = fingerprint(model, passage.text);
    // Start and length are in UTF-16 units, so a passage with surrogate pairs can be longer than
    // its scalar count.
    passage.range = {start, end - start};
    passages.push_back(std::move(passage));
    start = end;
  }
  return passages;
}

bool readsOtherThoughts(const Collection& library, const Thought& thought) {
  for (const QString& blockID : thought.blocks) {
    // An id without a block record is passed over.
    const Block* block = library.blocks.find(blockID);
    if (!block) continue;
    if (marksReadThoughts(block->marks)) return true;
    if (block->cellMarks)
      for (const auto& row : *block->cellMarks)
        for (const auto& cell : row)
          if (marksReadThoughts(cell)) return true;
  }
  return false;
}

// Each diff gets the same callback for all three kinds of difference, since any of them makes the
// thought's items out of date.
QSet<QString> touchedThoughts(const Collection& before, const Collection& after) {
  QSet<QString> touched;
  auto thought = [&](const QString& id, const auto&...) { touched.insert(id); };
  Collection::Thoughts::diff(before.thoughts, after.thoughts, thought, thought, thought);
  // The owner is looked up in both versions: a block moved from one thought to another touches
  // both, and a deleted block is found through `before`. A block without an owning thought adds
  // nothing.
  auto owners = [&](const QString& blockID, const auto&...) {
    if (const Thought* owner = blockOwner(before, blockID).thought) touched.insert(owner->id);
    if (const Thought* owner = blockOwner(after, blockID).thought) touched.insert(owner->id);
  };
  Collection::Blocks::diff(before.blocks, after.blocks, owners, owners, owners);
  // A change in the trash dates touches the owner even where the block's own record is the same.
  Collection::TrashDates::diff(before.trashBlocks, after.trashBlocks, owners, owners, owners);
  return touched;
}

} // namespace velmora::indexItems
