/*
 * Keeps one event filter on one viewport at a time; both pointers are weak, so remove() skips an
 * object already gone.
 */
#include "Velmora/controls/look/ViewportFilter.h"

namespace velmora {

void ViewportFilter::install(QObject& filter, QWidget& viewport) {
  remove();
  filter_ = &filter;
  viewport_ = &viewport;
  viewport.installEventFilter(&filter);
}

void ViewportFilter::remove() {
  QObject::disconnect(teardown_);
  if (viewport_ && filter_) viewport_->removeEventFilter(filter_);
  viewport_ = nullptr;
  filter_ = nullptr;
}

} // namespace velmora
