#include "Velmora/intelligence/views/SuggestionPopoverHost.h"

#include "Velmora/intelligence/views/SuggestionPopover.h"

#include "Velmora/controls/PopoverAnchor.h"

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
  // Its content changes while it shows (progress, then the explanation or
  // the notice): it is placed again at each size, inside the window.
  (new PopoverAnchor(*popover, *canvas, anchor, 6))->place();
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
