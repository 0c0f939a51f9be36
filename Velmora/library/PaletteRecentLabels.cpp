#include "Velmora/library/PaletteRecentLabels.h"

#include "Velmora/store/QueueFutures.h"

#include "core/storage/TaskQueue.h"

namespace velmora {

bool PaletteRecentLabels::Source::covers(const QSet<QString>& ids, const Collection& library) const {
  return thoughtIDs == ids && workspaces == library.workspaces &&
         DestinationContexts::sameThoughtLabels(thoughts, library.thoughts);
}

PaletteRecentLabels::PaletteRecentLabels(QObject* parent) : QObject(parent), worker_(std::make_unique<TaskQueue>(1)) {}

// The worker finishes what it was given; its answer then finds no receiver.
PaletteRecentLabels::~PaletteRecentLabels() = default;

const DestinationContexts* PaletteRecentLabels::labelsFor(const QSet<QString>& thoughtIDs, const Collection& library) {
  if (made_ && made_->covers(thoughtIDs, library)) {
    // Labels read the same: follow the library, so a later change is
    // compared from here, not from the value they were made of.
    made_->thoughts = library.thoughts;
    return labels_.get();
  }
  if (asked_ && asked_->covers(thoughtIDs, library)) return nullptr;
  asked_ = Source{thoughtIDs, library.thoughts, library.workspaces};
  const Source source = *asked_;
  const std::uint64_t ask = ++asks_;
  runOnQueue(*worker_, [thoughtIDs, library] {
    return std::make_shared<const DestinationContexts>(DestinationContexts::buildFor(thoughtIDs, library, false));
  }).then(this, [this, source, ask](const std::shared_ptr<const DestinationContexts>& labels) {
    ++builds_;
    made_ = source;
    labels_ = labels;
    if (ask == asks_) asked_.reset();
    Q_EMIT ready();
  });
  return nullptr;
}

} // namespace velmora
