/*
 * Keeps the date chips of a document drawn for the present moment. Text changes, the application
 * becoming active and the pass's own timer all end in refresh(), which walks the document,
 * compares each chip with what the painter last drew, marks the changed ones dirty and sets one
 * timer for the earliest coming change. What a pass learned stays in seen_, in document order, so
 * the next can skip chips that cannot have changed. Only construction and timeChanged() read the
 * environment from its source; the other passes reuse the stored one.
 */
#include "Velmora/editor/DateMentionRefresh.h"

#include "Velmora/editor/DocumentFormats.h"
#include "Velmora/editor/EditorKeys.h"
#include "Velmora/editor/EditorObjectPainter.h"
#include "Velmora/editor/EditorValues.h"
#include "Velmora/store/DelayedCalls.h"

#include <QGuiApplication>
#include <QTextBlock>

#include <cmath>
#include <chrono>
#include <vector>

namespace velmora {

// The environment is read through source_, since the parameter has already been moved from;
// source_ must therefore stay declared ahead of environment_.
DateMentionRefresh::DateMentionRefresh(QTextDocument* document, std::function<DateEnvironment()> environment,
                                       DelayedCalls& delays, std::function<void()> didRefresh, QObject* parent)
    : QObject(parent), document_(document), source_(std::move(environment)), environment_(source_()),
      delays_(delays), didRefresh_(std::move(didRefresh)) {
  if (document)
    connect(document, &QTextDocument::contentsChange, this, [this] { textChanged(); });
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) timeChanged();
    });
  refresh(environment_.now());
}

DateMentionRefresh::~DateMentionRefresh() = default;

// The pass waits for the event loop, so a burst of changes costs one walk. The flag is cleared
// before the walk, so a change reported while it runs queues another.
void DateMentionRefresh::textChanged() {
  if (queued_) return;
  queued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    queued_ = false;
    refresh(environment_.now());
  }, Qt::QueuedConnection);
}

void DateMentionRefresh::timeChanged() {
  QMetaObject::invokeMethod(this, [this] {
    environment_ = source_();
    refresh(environment_.now());
  }, Qt::QueuedConnection);
}

bool DateMentionRefresh::refresh(Timestamp now) {
  timer_.reset();
  nextRefresh_.reset();
  if (!document_) return false;
  EditorObjectPainter* painter = EditorObjectPainter::of(document_);
  if (!painter) return false;

  // Read each chip as last drawn and as now; the painter then draws at now.
  const Timestamp shownAt = painter->dateNow();
  // Zone and moment as last drawn are needed to build the old cells below, and setDateMoment()
  // replaces them at the end of the pass.
  const DateEnvironment shownIn = painter->dateEnvironment();
  const bool sameEnvironment = shownIn.zoneID == environment_.zoneID && shownIn.locale == environment_.locale;
  std::vector<int> changed;
  std::vector<Seen> seen;
  seen.reserve(seen_.size());
  std::optional<Timestamp> next;
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    bool checkedRead = false;
    bool checked = false;
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextFragment piece = fragment.fragment();
      const QTextCharFormat format = piece.charFormat();
      if (format.objectType() != kEditorObjectType) continue;
      const QVariant value = format.property(static_cast<int>(EditorKey::attachment));
      // The cast on the next line is valid only while the variant holds exactly an EditorObject.
      if (value.metaType() != QMetaType::fromType<EditorObject>()) continue;
      const EditorObject& object = *static_cast<const EditorObject*>(value.constData());
      if (object.kind != EditorObject::Kind::dateChip || !object.date) continue;
      if (!checkedRead) {
        checked = block.blockFormat().property(static_cast<int>(EditorKey::blockChecked)).toBool();
        checkedRead = true;
      }
      const bool completed = checked || object.completed;
      // One fragment may hold several chips with the same attributes.
      for (int i = 0; i < piece.length(); ++i) {
        // The count so far is this chip's index, so it is compared with the chip that had the same
        // place last time. A chip inserted ahead shifts the rest by one; those that no longer
        // match just take the longer path.
        const Seen* before = seen.size() < seen_.size() ? &seen_[seen.size()] : nullptr;
        Seen now_seen{*object.date, completed, std::nullopt};
        if (sameEnvironment && before && before->completed == completed && before->mention == *object.date &&
            (!before->next || now < *before->next)) {
          // Nothing about the chip changed and its next change is still ahead.
          now_seen.next = before->next;
        } else {
          // The cell is built as it was last drawn, then moved to now; refresh() answers whether
          // its look differs, and only then is its position kept.
          DateMentionCell cell = DateMentionCell::make(*object.date, completed, shownAt, shownIn);
          if (cell.refresh(now, completed, environment_)) changed.push_back(piece.position() + i);
          now_seen.next = object.date->nextPresentationChange(now, environment_);
        }
        if (now_seen.next && (!next || *now_seen.next < *next)) next = now_seen.next;
        seen.push_back(std::move(now_seen));
      }
    }
  }
  seen_ = std::move(seen);
  // The painter's moment moves before the positions are marked, since marking makes the layout
  // handle those chips again.
  painter->setDateMoment(environment_, now);
  for (const int position : changed) document_->markContentsDirty(position, 1);
  if (!changed.empty() && didRefresh_) didRefresh_();

  if (next) {
    nextRefresh_ = next->adding(0.05);
    // A change three days off waits the capped 86,400,000 ms; that pass finds it still ahead and
    // sets the timer anew. A moment already past gives 0, not a negative wait.
    const double wait = std::max(0.0, nextRefresh_->secondsSince(now));
    // Far-off changes are read again at the latest after a day; the
    // timers' range is finite.
    const auto milliseconds = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(std::min(wait, 86400.0) * 1000)));
    timer_ = delays_.after(milliseconds, [this] { refresh(environment_.now()); });
  }
  return !changed.empty();
}

} // namespace velmora
