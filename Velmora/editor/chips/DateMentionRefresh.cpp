#include "Velmora/editor/chips/DateMentionRefresh.h"

#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/document/HeldEditorObject.h"
#include "Velmora/editor/input/EditorKeys.h"
#include "Velmora/store/DelayedCalls.h"

#include "core/foundation/NextTurn.h"

#include <QGuiApplication>
#include <QTextBlock>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace velmora {

DateMentionRefresh::DateMentionRefresh(QTextDocument* document, std::function<DateEnvironment()> environment,
                                       DelayedCalls& delays, std::function<void()> didRefresh, QObject* parent)
    : QObject(parent),
      document_(document),
      source_(std::move(environment)),
      environment_(source_()),
      delays_(delays),
      didRefresh_(std::move(didRefresh)) {
  if (document)
    connect(document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
      chips_.documentChanged(position, removed, added);
      textChanged();
    });
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) timeChanged();
    });
  refresh(environment_.now());
}

DateMentionRefresh::~DateMentionRefresh() = default;

void DateMentionRefresh::textChanged() {
  if (queued_) return;
  queued_ = true;
  onNextTurn(this, [this] {
    queued_ = false;
    refresh(environment_.now());
  });
}

void DateMentionRefresh::timeChanged() {
  onNextTurn(this, [this] {
    environment_ = source_();
    refresh(environment_.now());
  });
}

namespace {

// The object value of a fragment that holds date chips (a null value for any
// other fragment); the chip is read from it while it is held.
QVariant dateChipValue(const QTextFragment& piece) {
  QVariant value = heldEditorObject(piece, EditorObject::Kind::dateChip);
  return value.isValid() && objectIn(value).date ? value : QVariant();
}

} // namespace

bool DateMentionRefresh::refresh(Timestamp now) {
  timer_.reset();
  nextRefresh_.reset();
  if (!document_) return false;
  EditorObjectPainter* painter = EditorObjectPainter::of(document_);
  if (!painter) return false;

  // Read each chip as last drawn and as now; the painter then draws at now.
  const Timestamp shownAt = painter->dateNow();
  const DateEnvironment shownIn = painter->dateEnvironment();
  const bool sameEnvironment = shownIn.zoneID == environment_.zoneID && shownIn.locale == environment_.locale;
  if (!sameEnvironment) chips_.readEverything();
  std::vector<int> changed;
  // What is seen now of the chip at `position` (of `piece` in `block`),
  // given what was seen of it last.
  const auto read = [&](const QTextBlock& block, const QTextFragment& piece, int position, const Seen* before) {
    const QVariant value = dateChipValue(piece);
    const auto& object = *static_cast<const EditorObject*>(value.constData());
    const bool completed =
        block.blockFormat().property(static_cast<int>(EditorKey::blockChecked)).toBool() || object.completed;
    Seen seen{*object.date, completed, std::nullopt};
    if (sameEnvironment && before && before->completed == completed && before->mention == *object.date &&
        (!before->next || now < *before->next)) {
      // Nothing about the chip changed and its next change is still ahead.
      seen.next = before->next;
    } else {
      DateMentionCell cell = DateMentionCell::make(*object.date, completed, shownAt, shownIn);
      if (cell.refresh(now, completed, environment_)) changed.push_back(position);
      seen.next = object.date->nextPresentationChange(now, environment_);
    }
    chips_.put(position, std::move(seen));
  };
  const auto readSpan = [&](int first, int last) {
    for (QTextBlock block = document_->findBlock(first); block.isValid() && block.position() < last;
         block = block.next())
      for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment piece = fragment.fragment();
        const int from = std::max(piece.position(), first);
        const int to = std::min(piece.position() + piece.length(), last);
        if (from >= to || !dateChipValue(piece).isValid()) continue;
        // One fragment may hold several chips with the same attributes.
        for (int position = from; position < to; ++position) read(block, piece, position, chips_.replacedAt(position));
      }
  };
  if (chips_.everything()) {
    chips_.begin();
    std::size_t ordinal = 0;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
      for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment piece = fragment.fragment();
        if (!dateChipValue(piece).isValid()) continue;
        for (int i = 0; i < piece.length(); ++i) read(block, piece, piece.position() + i, chips_.previous(ordinal++));
      }
  } else {
    if (const std::optional<std::pair<int, int>> span = chips_.takeSpan()) readSpan(span->first, span->second);
    // The chips whose look changes by itself by now are read again.
    std::vector<int> due;
    for (const auto& chip : chips_.chips())
      if (chip.seen.next && !(now < *chip.seen.next)) due.push_back(chip.position);
    for (const int position : due) {
      chips_.documentChanged(position, 1, 1);
      if (const std::optional<std::pair<int, int>> span = chips_.takeSpan()) readSpan(span->first, span->second);
    }
  }
  chips_.end();
  std::optional<Timestamp> next;
  for (const auto& chip : chips_.chips())
    if (chip.seen.next && (!next || *chip.seen.next < *next)) next = chip.seen.next;
  painter->setDateMoment(environment_, now);
  for (const int position : changed) document_->markContentsDirty(position, 1);
  if (!changed.empty() && didRefresh_) didRefresh_();

  if (next) {
    nextRefresh_ = next->adding(0.05);
    const double wait = std::max(0.0, nextRefresh_->secondsSince(now));
    // Far-off changes are read again at the latest after a day; the
    // timers' range is finite.
    const auto milliseconds =
        std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(std::min(wait, 86400.0) * 1000)));
    timer_ = delays_.after(milliseconds, [this] { refresh(environment_.now()); });
  }
  return !changed.empty();
}

} // namespace velmora
