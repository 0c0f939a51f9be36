#include "Velmora/intelligence/views/SuggestionPopoverHost.h"

#include "Velmora/intelligence/views/SuggestionPopover.h"

#include <algorithm>

namespace velmora {

SuggestionPopoverHost::SuggestionPopoverHost(AppStore& store, SuggestionDetails& details, QString workspaceID,
                                             Appearance appearance)
    : store_(store), details_(details), workspaceID_(std::move(workspaceID)), appearance_(appearance) {}

SuggestionPopoverHost::~SuggestionPopoverHost() {
  delete shown_.data();
}

SuggestionPopover* SuggestionPopoverHost::shown() const {
  return shown_.data();
}

void SuggestionPopoverHost::show(const ContentRef& ref, QWidget* canvas, QRect anchor, OpenOriginal open) {
  close();
  QWidget* window = canvas->window();
  canvas_ = canvas;
  auto* popover = new SuggestionPopover(
      store_, details_, ref, workspaceID_, [this] { close(); }, std::move(open), appearance_, window);
  shown_ = popover;
  QPoint at = canvas->mapTo(window, QPoint(anchor.center().x() - popover->width() / 2, anchor.bottom() + 6));
  at.setX(std::clamp(at.x(), 8, std::max(8, window->width() - popover->width() - 8)));
  at.setY(std::clamp(at.y(), 8, std::max(8, window->height() - popover->height() - 8)));
  popover->move(at);
  popover->show();
  popover->raise();
  popover->setFocus(Qt::PopupFocusReason);
}

void SuggestionPopoverHost::close() {
  if (!shown_) return;
  // Closing may come from the popover's own button: it goes once its
  // handler has returned, and its request is abandoned then.
  shown_->abandon();
  shown_->hide();
  shown_->deleteLater();
  shown_.clear();
  if (canvas_ && canvas_->isVisible()) canvas_->setFocus(Qt::PopupFocusReason);
}

} // namespace velmora
