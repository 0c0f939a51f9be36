/*
 * Folds edits, store notices, width changes and library changes into one queued pass that compares
 * every link chip it reads with what was last seen of it. The triggers only note what went stale
 * (a span, a notice count, a revision) and call schedule(). refresh() then reads the whole
 * document when its inputs differ from the last pass, and otherwise the edited span and the
 * retitled chips. Both ways go through read(), which stores the chip's cell with the painter and
 * answers the Seen to compare. Differing positions are collected during the reading and marked
 * dirty once it is over.
 */
#include "Velmora/editor/chips/LinkChipRefresh.h"

#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/document/HeldEditorObject.h"
#include "Velmora/editor/input/EditorKeys.h"
#include "Velmora/links/LinkMetadataStore.h"

#include "core/foundation/NextTurn.h"

#include <QHash>
#include <QTextBlock>

#include <algorithm>

namespace velmora {

LinkChipRefresh::LinkChipRefresh(QTextDocument* document, LinkMetadataStore* store, std::function<double()> width,
                                 LocalTitle localTitle, std::function<void()> changed, QObject* parent)
    : QObject(parent),
      document_(document),
      store_(store),
      width_(std::move(width)),
      localTitle_(std::move(localTitle)),
      changed_(std::move(changed)) {
  if (document)
    connect(document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
      // Recorded at once, not in the pass: the position is only right for the document as it
      // stands after this very change.
      chips_.documentChanged(position, removed, added);
      schedule();
    });
  if (store)
    connect(store, &LinkMetadataStore::changed, this, [this] {
      // A count rather than a flag: refresh() compares it with the one in lastInputs_, and a
      // difference makes it read every chip.
      ++storeNotices_;
      schedule();
    });
  schedule();
}

void LinkChipRefresh::schedule() {
  if (queued_) return;
  queued_ = true;
  // The flag falls before refresh() runs, so a trigger that arrives during the pass queues another
  // one instead of being lost.
  onNextTurn(this, [this] {
    queued_ = false;
    refresh();
  });
}

void LinkChipRefresh::widthChanged() {
  const double width = width_ ? width_() : 300;
  // lastWidth_ only decides whether a pass is queued; refresh() asks width_ again and compares
  // with its own lastInputs_.
  if (lastWidth_ == width) return;
  lastWidth_ = width;
  schedule();
}

void LinkChipRefresh::libraryChanged(std::int64_t revision) {
  if (lastRevision_ == revision) return;
  lastRevision_ = revision;
  titlesStale_ = true;
  schedule();
}

namespace {

// The object value of a fragment that holds link chips (a null value for
// any other fragment); the chip is read from it while it is held.
QVariant linkChipValue(const QTextFragment& piece) {
  QVariant value = heldEditorObject(piece, EditorObject::Kind::linkChip);
  return value.isValid() && objectIn(value).link ? value : QVariant();
}

} // namespace

std::optional<LinkChipRefresh::Seen> LinkChipRefresh::read(const QTextBlock& block, const QTextFragment& piece,
                                                           int position, double width) {
  EditorObjectPainter* painter = EditorObjectPainter::of(document_);
  // Held for the whole call, because `object` below points into this value's storage.
  const QVariant value = linkChipValue(piece);
  if (!painter || !value.isValid()) return std::nullopt;
  const auto* object = static_cast<const EditorObject*>(value.constData());
  const bool completed =
      object->completed || block.blockFormat().property(static_cast<int>(EditorKey::blockChecked)).toBool();
  const std::optional<QString> local = localTitle_ ? localTitle_(object->link->url) : std::nullopt;
  LinkMentionCell cell = painter->linkCell(*object->link, completed);
  cell.refresh(store_, EditorObjectPainter::chipRoom(document_, position, width), completed, local);
  painter->setLinkCell(*object->link, cell);
  // A title from the library makes a fetched one needless, so such an address is not requested.
  if (!local && store_) store_->request(object->link->url);
  return Seen{*object->link,
              cell.label,
              cell.domain,
              cell.maxWidth,
              cell.completed,
              cell.iconData.has_value(),
              cell.iconData ? cell.iconData->size() : 0,
              local};
}

void LinkChipRefresh::readSpan(int first, int last, double width, std::vector<int>& changed) {
  for (QTextBlock block = document_->findBlock(first); block.isValid() && block.position() < last;
       block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextFragment piece = fragment.fragment();
      // Clamped to the span: for [10, 14) and a fragment of five characters at 12, only 12 and 13
      // are read. An empty span, left by a plain deletion, reads nothing.
      const int from = std::max(piece.position(), first);
      const int to = std::min(piece.position() + piece.length(), last);
      if (from >= to || !linkChipValue(piece).isValid()) continue;
      // One fragment may hold several chips with the same attributes.
      for (int position = from; position < to; ++position) {
        std::optional<Seen> now = read(block, piece, position, width);
        if (!now) continue;
        // takeSpan() set the old chips of this span aside, so they are looked up there and not
        // among the kept ones. A place without an old chip counts as changed.
        const Seen* before = chips_.replacedAt(position);
        if (!before || !(*before == *now)) changed.push_back(position);
        chips_.put(position, std::move(*now));
      }
    }
  }
}

bool LinkChipRefresh::refresh() {
  ++passes_;
  if (!document_) return false;
  EditorObjectPainter* painter = EditorObjectPainter::of(document_);
  // Leaving here keeps the span, lastInputs_ and titlesStale_, so a later pass that finds a
  // painter still does this work.
  if (!painter) return false;
  const double width = width_ ? width_() : 300;
  painter->setChipWidth(width);
  const Inputs inputs{storeNotices_, width};
  if (lastInputs_ != inputs) chips_.readEverything();
  lastInputs_ = inputs;
  std::vector<int> changed;
  if (chips_.everything()) {
    // Chips the last pass saw at these ordinals but drew differently were
    // laid out at their earlier look; the first pass lays every chip out.
    chips_.begin();
    // Counts only chips that read() answered for, as put() does, so with no edit in between the
    // nth chip meets the nth one of the last pass.
    std::size_t ordinal = 0;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
      for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment piece = fragment.fragment();
        if (!linkChipValue(piece).isValid()) continue;
        for (int i = 0; i < piece.length(); ++i) {
          std::optional<Seen> now = read(block, piece, piece.position() + i, width);
          if (!now) continue;
          const Seen* before = chips_.previous(ordinal++);
          if (!before || !(*before == *now)) changed.push_back(piece.position() + i);
          chips_.put(piece.position() + i, std::move(*now));
        }
      }
  } else {
    if (const std::optional<std::pair<int, int>> span = chips_.takeSpan())
      readSpan(span->first, span->second, width, changed);
    if (titlesStale_ && localTitle_) {
      // The library moved: the chips whose linked writing now has another
      // title are read again (each address asked once).
      QHash<QString, std::optional<QString>> titles;
      // Collected first, since reading a chip again takes it out of the list being walked and puts
      // it back.
      std::vector<int> retitled;
      for (const auto& chip : chips_.chips()) {
        const QString& url = chip.seen.mention.url;
        auto title = titles.constFind(url);
        if (title == titles.constEnd()) title = titles.insert(url, localTitle_(url));
        if (*title != chip.seen.local) retitled.push_back(chip.position);
      }
      for (const int position : retitled) {
        // A change of one character into one moves nothing, so the other collected positions stay
        // right, but it sets the chip aside and leaves [position, position + 1) to read. The span
        // is taken each time round: left to join, chips at 5 and 900 would give [5, 901).
        chips_.documentChanged(position, 1, 1);
        if (const std::optional<std::pair<int, int>> span = chips_.takeSpan())
          readSpan(span->first, span->second, width, changed);
      }
    }
  }
  // A whole reading has asked every title afresh in read(), so the mark falls after either kind of
  // pass.
  titlesStale_ = false;
  chips_.end();
  for (const int position : changed) document_->markContentsDirty(position, 1);
  if (!changed.empty() && changed_) changed_();
  return !changed.empty();
}

} // namespace velmora
