/*
 * Compares two library states in steps, each of which can end in false: first the parts that must
 * be equal, then the thoughts, then the blocks. Before the blocks it collects from `after` those a
 * preview may read. Both diffs report through one shared flag, `unread`, which their callbacks
 * only clear.
 */
#include "core/model/UnreadWriting.h"

#include "core/foundation/TextTrim.h"
#include "core/model/Availability.h"
#include "core/model/BlockKind.h"
#include "core/model/ReadableText.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace velmora {

namespace {

// The longest preview of a thought that titles and link labels read.
constexpr int kReadLimit = std::max(ReadableTexts::linkedThoughtLabelLimit, ReadableTexts::displayNameLimit);

// The blocks at the start of the thought's list a preview of kReadLimit
// characters may read; none when that may be the whole list.
std::optional<QSet<QString>> blocksAPreviewReads(const Collection& library, const Thought& thought) {
  QSet<QString> read;
  // Counts characters sure to show in a preview. With a limit of 72, blocks holding 50, 30 and 10
  // of them give a set of the first two, since 80 passes the limit.
  int surely = 0;
  for (const QString& id : thought.blocks) {
    if (surely >= kReadLimit) return read;
    read.insert(id);
    const Block* block = library.blocks.find(id);
    // These blocks add nothing to the count but are already in the set, so a change to one still
    // counts as read.
    if (!block || block->kind == BlockKind::table || library.trashBlocks.contains(id)) continue;
    for (const QChar c : block->text)
      if (c.unicode() > u' ' && c.unicode() < 0x7F) ++surely;
  }
  if (surely >= kReadLimit) return read;
  return std::nullopt;
}

bool sameRecordButDates(const Thought& was, const Thought& is) {
  return was.blocks == is.blocks && was.title == is.title && was.titleIsUserChosen == is.titleIsUserChosen &&
         was.trashed == is.trashed && was.importedSource == is.importedSource;
}

} // namespace

bool onlyUnreadWritingChanged(const Collection& before, const Collection& after, const QString& thoughtID,
                              WritingReaders readers) {
  if (!(before.connections == after.connections) || !(before.trashBlocks == after.trashBlocks) ||
      !(before.blockLocations == after.blockLocations))
    return false;
  bool unread = true;
  Collection::Thoughts::diff(
      before.thoughts, after.thoughts, [&](const QString&, const Thought&) { unread = false; },
      [&](const QString&, const Thought&) { unread = false; },
      [&](const QString& id, const Thought& was, const Thought& is) {
        if (id != thoughtID || !sameRecordButDates(was, is)) unread = false;
      });
  if (!unread) return false;
  const Thought* thought = after.thoughts.find(thoughtID);
  if (!thought) return false;
  std::optional<QSet<QString>> read;
  // When only link labels ask and the title is not blank, `read` stays empty and even the first
  // block may change.
  if (readers == WritingReaders::titles || trimmedWhitespace(thought->title).isEmpty()) {
    // Taking the set from `after` is enough: a change to a block in it gives false, so on true
    // both libraries share those blocks.
    read = blocksAPreviewReads(after, *thought);
    if (!read) return false;
  }
  Collection::Blocks::diff(
      before.blocks, after.blocks, [&](const QString&, const Block&) { unread = false; },
      [&](const QString&, const Block&) { unread = false; },
      [&](const QString& id, const Block&, const Block&) {
        if (!unread) return;
        const BlockOwner owner = blockOwner(after, id);
        if (!owner.thought || !owner.listed || owner.thought->id != thoughtID || (read && read->contains(id)))
          unread = false;
      });
  return unread;
}

} // namespace velmora
