/*
 * Edits, store notices, width changes and library revisions all lead to schedule(), which folds
 * them into one queued refresh(). A pass walks the document's fragments, updates each link chip's
 * cell in the painter and compares its look with what the last pass recorded in seen_. That record
 * has one entry per chip character, in document order, and is replaced at the end of each pass.
 * Only characters that differ are marked for layout.
 */
#include "Velmora/editor/LinkChipRefresh.h"

#include "Velmora/editor/DocumentFormats.h"
#include "Velmora/editor/EditorKeys.h"
#include "Velmora/editor/EditorObjectPainter.h"
#include "Velmora/editor/EditorValues.h"
#include "Velmora/links/LinkMetadataStore.h"

#include <QTextBlock>

namespace velmora {

LinkChipRefresh::LinkChipRefresh(QTextDocument* document, LinkMetadataStore* store, std::function<double()> width,
                                 LocalTitle localTitle, std::function<void()> changed, QObject* parent)
    : QObject(parent), document_(document), store_(store), width_(std::move(width)),
      localTitle_(std::move(localTitle)), changed_(std::move(changed)) {
  if (document) connect(document, &QTextDocument::contentsChange, this, [this] { schedule(); });
  if (store)
    connect(store, &LinkMetadataStore::changed, this, [this] {
      ++storeNotices_;
      schedule();
    });
  schedule();
}

void LinkChipRefresh::schedule() {
  if (queued_) return;
  queued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the pass, so a schedule() call made while it runs queues another one and
        // is not lost.
        queued_ = false;
        refresh();
      },
      Qt::QueuedConnection);
}

void LinkChipRefresh::widthChanged() {
  const double width = width_ ? width_() : 300;
  // lastWidth_ starts out empty, so the first call schedules a pass whatever the width is.
  if (lastWidth_ == width) return;
  lastWidth_ = width;
  schedule();
}

void LinkChipRefresh::libraryChanged(std::int64_t revision) {
  if (lastRevision_ == revision) return;
  lastRevision_ = revision;
  schedule();
}

bool LinkChipRefresh::refresh() {
  ++passes_;
  if (!document_) return false;
  EditorObjectPainter* painter = EditorObjectPainter::of(document_);
  if (!painter) return false;
  const double width = width_ ? width_() : 300;
  painter->setChipWidth(width);
  const Inputs inputs{storeNotices_, width, lastRevision_};
  // The first pass has no earlier inputs, so it compares unequal and builds each chip anew.
  const bool sameInputs = lastInputs_ == inputs;
  lastInputs_ = inputs;
  std::vector<int> changed;
  std::vector<Seen> seen;
  seen.reserve(seen_.size());
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextFragment piece = fragment.fragment();
      // Each of these tests narrows the type, so the cast below only runs on a value that really
      // holds an EditorObject.
      const QTextCharFormat format = piece.charFormat();
      if (format.objectType() != kEditorObjectType) continue;
      const QVariant value = format.property(static_cast<int>(EditorKey::attachment));
      if (value.metaType() != QMetaType::fromType<EditorObject>()) continue;
      const EditorObject& object = *static_cast<const EditorObject*>(value.constData());
      if (object.kind != EditorObject::Kind::linkChip || !object.link) continue;
      const bool completed =
          object.completed || block.blockFormat().property(static_cast<int>(EditorKey::blockChecked)).toBool();
      // seen.size() is the ordinal of this fragment's first character. A fragment may hold several
      // characters of one format, so the old record has to cover all of them before the shortcut
      // applies.
      if (sameInputs && seen.size() + piece.length() <= seen_.size()) {
        bool unchanged = true;
        for (int i = 0; i < piece.length() && unchanged; ++i) {
          const Seen& before = seen_[seen.size() + i];
          unchanged = before.mention == *object.link && before.completed == completed;
        }
        if (unchanged) {
          // Entries are carried over one by one, the growing size of seen serving as the index,
          // which keeps later ordinals aligned.
          for (int i = 0; i < piece.length(); ++i) seen.push_back(seen_[seen.size()]);
          continue;
        }
      }
      const std::optional<QString> local = localTitle_ ? localTitle_(object.link->url) : std::nullopt;
      LinkMentionCell cell = painter->linkCell(*object.link, completed);
      cell.refresh(store_, EditorObjectPainter::chipRoom(document_, piece.position(), width), completed, local);
      // The painter gets the refreshed cell whether or not the look changed; the comparison below
      // only decides about layout.
      painter->setLinkCell(*object.link, cell);
      if (!local && store_) store_->request(object.link->url);
      const Seen now{*object.link, cell.label, cell.domain, cell.maxWidth, cell.completed, cell.iconData.has_value(),
                     cell.iconData ? cell.iconData->size() : 0};
      for (int i = 0; i < piece.length(); ++i) {
        const std::size_t ordinal = seen.size();
        // Comparison is by ordinal. When chip X is put before A and B, X is compared with A, A
        // with B, and B has no entry, so all three are laid out again.
        if (ordinal >= seen_.size() || !(seen_[ordinal] == now)) changed.push_back(piece.position() + i);
        seen.push_back(now);
      }
    }
  }
  // Chips the last pass saw at these ordinals but drew differently were
  // laid out at their initial look; the first pass lays every chip out.
  seen_ = std::move(seen);
  // Marking waits until the walk is over, so no layout work is set off while the block and
  // fragment iterators are in use.
  for (const int position : changed) document_->markContentsDirty(position, 1);
  if (!changed.empty() && changed_) changed_();
  return !changed.empty();
}

} // namespace velmora
