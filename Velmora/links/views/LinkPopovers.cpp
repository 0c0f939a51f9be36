/*
 * Turns one editor's pointer moves, pastes and commands into link pop-ups and runs its "@" picker.
 * A pointer move is resolved to a link by linkAt(), remembered in `hovered_`, and after a delayed
 * call opens a card through showLinkPopover(), which the edit and paste requests use directly.
 * Controllers reach the store, the editor and this slot only through the callbacks they are given,
 * and ask to be closed that way too. `current_`, `hovered_` and `hoverTask_` are read together: a
 * hover wait starts only while no pop-up is open.
 */
#include "Velmora/links/views/LinkPopovers.h"

#include "Velmora/dates/DatePickerSlot.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/links/LinkMetadataStore.h"
#include "Velmora/links/LinkPreviews.h"
#include "Velmora/links/views/LinkChipAccessibility.h"
#include "Velmora/links/views/LinkPopoverController.h"
#include "Velmora/pickers/ThoughtMentionCatalog.h"
#include "Velmora/pickers/views/PickerLook.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LinkTargets.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QScrollBar>

#include <tuple>

namespace velmora {

// The pointer hook and the element visitor are not taken back in the destructor, so each checks a
// QPointer to this slot before using it.
LinkPopovers::LinkPopovers(EditorControls& controls, AppStore& store) : controls_(controls), store_(store) {
  controls_.setLinkPopups(this);
  controls_.addPointerHook([self = QPointer<LinkPopovers>(this)](std::optional<QPointF> point) {
    if (self) self->pointerMoved(point);
  });
  // Link chips for assistive technology, last among the editor's children.
  // The controls may meet their editor only after this is made: the editor
  // is looked up at each request.
  if (BlockTextView* editor = view()) LinkChipAccessibility::of(*editor);
  controls_.addAccessibleElements(
      [self = QPointer<LinkPopovers>(this)](const std::function<void(QObject&)>& visit) {
        BlockTextView* editor = self ? self->view() : nullptr;
        if (!editor) return;
        for (const QPointer<LinkChipElement>& element : LinkChipAccessibility::of(*editor).elements())
          if (element) visit(*element);
      },
      EditorControls::ElementPlace::linkChips);
}

// The picker holds a plain pointer to `catalog_`. Left to QObject's own child cleanup it would be
// deleted only after the members, so it is deleted here first. The controls are cleared only if
// they still point to this slot, which keeps a successor registered.
LinkPopovers::~LinkPopovers() {
  hoverTask_.reset();
  if (mentions_) delete mentions_.data();
  if (controls_.linkPopups() == this) controls_.setLinkPopups(nullptr);
  if (current_) delete current_.data();
}

BlockTextView* LinkPopovers::view() const {
  return controls_.view();
}

bool LinkPopovers::showLinkPopover(LinkPopoverMode mode, TextRange range, std::optional<std::vector<TextRange>> targets,
                                   std::optional<qsizetype> hoverIndex) {
  BlockTextView* editor = view();
  if (!editor || !editor->window() || !editor->owner()) return false;
  BlockEditorCoordinator* owner = editor->owner();
  if (mode != LinkPopoverMode::hover && !owner->canEditBlockControls()) return false;
  // These checks come before anything is closed, so a request refused here leaves an open pop-up
  // and a waiting card as they were. In a text of 10 characters, a range ending at 11 is refused.
  if (editor->hasMarkedText() || range.length < 1 || range.location < 0 || range.end() > editor->editorText().length())
    return false;
  controls_.dismissAllCommands();
  hoverTask_.reset();

  LinkPopoverController::Services services;
  services.delays = &store_.delays();
  services.localTitle = [store = &store_](const QString& url) {
    return LinkTargets::localWritingLinkTitle(store->archive().collection, url);
  };
  // A URL with no entry and an entry with no title give the same answer: none.
  services.fetchedTitle = [store = &store_](const QString& url) -> std::optional<QString> {
    const LinkPreviews* previews = LinkPreviews::find(*store);
    const LinkMetadataEntry* entry = previews ? previews->metadata().entry(url) : nullptr;
    return entry ? entry->title : std::nullopt;
  };
  services.openLink = [editor = QPointer<BlockTextView>(editor)](const QString& url) {
    if (editor) editor->input().pointer().openLink(url);
  };
  services.dismiss = [this] { dismissLinkPopover(); };
  services.pointerLeft = [this] { closeAfterPointerLeft(); };
  services.pointerLocation = [editor = QPointer<BlockTextView>(editor)]() -> std::optional<QPointF> {
    if (!editor || !editor->window()) return std::nullopt;
    return QPointF(editor->window()->mapFromGlobal(QCursor::pos()));
  };
  // The queued call is bound to this slot and is dropped if the slot is destroyed first.
  // showLinkPopover() checks the range again when it runs, against the text of that moment.
  services.edit = [this](TextRange edited) {
    // The edit form replaces this pop-up after its handler returns.
    QMetaObject::invokeMethod(
        this, [this, edited] { showLinkPopover(LinkPopoverMode::edit, edited); }, Qt::QueuedConnection);
  };
  const PickerLook look{controls_.appearance(), controls_.increasedContrast()};
  auto* controller =
      new LinkPopoverController(*editor, range, mode, std::move(targets), std::move(services), look, hoverIndex);
  controller->setParent(this);
  // The slot is filled before show(), so a dismissal during show() already finds this controller.
  // If show() refuses, the slot ends up empty, as the earlier pop-ups were closed above.
  current_ = controller;
  if (!controller->show()) {
    current_ = nullptr;
    controller->deleteLater();
    return false;
  }
  return true;
}

// Also cancels a waiting card when nothing is open. A nested call made while the controller closes
// finds the slot empty and returns at the check.
void LinkPopovers::dismissLinkPopover() {
  hoverTask_.reset();
  LinkPopoverController* closing = current_;
  current_ = nullptr;
  if (!closing) return;
  closing->close();
  closing->deleteLater();
  // The writing may be changing under the pointer (a card closes when its
  // link goes): what the pointer rests on is read again once the change is
  // done, without asking for a card.
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<LinkPopovers>(this)] {
        // Skipped when a new pop-up or a new wait has begun, as those rely on the current values.
        // Storing the link without a wait is what keeps a dismissed card closed: the next move
        // over the same link equals `hovered_` and pointerMoved() returns early.
        if (self && !self->current_ && !self->hoverTask_)
          std::tie(self->hovered_, self->hoveredIndex_) = self->linkAt(self->pointer_);
      },
      Qt::QueuedConnection);
}

void LinkPopovers::closeAfterPointerLeft() {
  dismissLinkPopover();
  // The pointer moved on: a link now under it gets its own card sooner than
  // after a first rest. (A card dismissed by a key or a click stays closed.)
  if (hovered_) scheduleHover(std::chrono::milliseconds(150));
}

void LinkPopovers::dismissAllCommands() {
  dismissLinkPopover();
  closeMentions();
}

// Emptied first for the same reason as the link slot: the picker's `close` callback leads back
// here.
void LinkPopovers::closeMentions() {
  MentionController* closing = mentions_;
  mentions_ = nullptr;
  if (!closing) return;
  closing->close();
  closing->deleteLater();
}

void LinkPopovers::synchronizePickers() {
  if (mentions_) mentions_->synchronize();
}

// One picker at a time; the catalog is made at first use and kept for later pickers. `meaning_` is
// read here, so a later setMentionMeaning() counts from the next picker on.
void LinkPopovers::beginMentions(qsizetype location, const QString& blockID) {
  BlockTextView* editor = view();
  if (!editor) return;
  closeMentions();
  if (!catalog_) catalog_ = std::make_unique<ThoughtMentionCatalog>();
  MentionController::Services services;
  services.store = &store_;
  services.catalog = catalog_.get();
  services.meaning = meaning_;
  services.close = [this] { closeMentions(); };
  services.pickDate = [editor = QPointer<BlockTextView>(editor)](TextRange range,
                                                                 const std::optional<DateMention>& initial) {
    if (editor) DatePickerSlot::of(*editor).open(range, initial);
  };
  auto* picker =
      new MentionController(*editor, location, blockID,
                            PickerLook{controls_.appearance(), controls_.increasedContrast()}, std::move(services));
  picker->setParent(this);
  mentions_ = picker;
  if (!picker->show()) closeMentions();
}

std::optional<TextRange> LinkPopovers::mentionQueryRange() const {
  return mentions_ ? mentions_->queryRange() : std::nullopt;
}

void LinkPopovers::editorFocusLost() {
  closeMentions();
  // The edit form took the keyboard itself; the others close.
  if (current_ && current_->mode() != LinkPopoverMode::edit) dismissLinkPopover();
}

// True for the edit form only; an open hover card or paste choice answers false.
bool LinkPopovers::popoverShown() const {
  return current_ && current_->mode() == LinkPopoverMode::edit;
}

bool LinkPopovers::handlePopupKey(QKeyEvent& event) {
  if (current_ && current_->handleKey(event)) return true;
  return mentions_ && mentions_->handleKey(event);
}

void LinkPopovers::showLinkEditor(TextRange range) {
  showLinkPopover(LinkPopoverMode::edit, range);
}

// An empty list is passed on as no list, so the controller does not receive an empty set of
// targets from here.
void LinkPopovers::showPastedLinks(TextRange range, const std::vector<TextRange>& links) {
  showLinkPopover(LinkPopoverMode::paste, range,
                  links.empty() ? std::nullopt : std::optional<std::vector<TextRange>>(links));
}

std::pair<std::optional<TextRange>, std::optional<qsizetype>>
LinkPopovers::linkAt(std::optional<QPointF> documentPoint) const {
  BlockTextView* editor = view();
  if (!editor || !documentPoint) return {};
  // An exact hit gives -1 away from the text, so blank space beside a link does not count as the
  // link. Over ordinary text the result has an index but no link.
  const int hit = editor->document()->documentLayout()->hitTest(*documentPoint, Qt::ExactHit);
  if (hit < 0) return {};
  const qsizetype index = editor->editorText().textPosition(hit);
  return {editor->input().pointer().linkRange(index), index};
}

void LinkPopovers::pointerMoved(std::optional<QPointF> documentPoint) {
  BlockTextView* editor = view();
  if (!editor) return;
  pointer_ = documentPoint;
  const auto [link, index] = linkAt(documentPoint);
  // An open card is told of each move, before the early return below, because it must follow the
  // pointer even while the link stays the same. Document coordinates become window ones by taking
  // off the scroll: y = 900 scrolled by 600 is 300 in the viewport, and mapTo() adds the
  // viewport's place in the window.
  if (current_ && current_->mode() == LinkPopoverMode::hover) {
    std::optional<QPointF> inWindow;
    if (documentPoint) {
      const QPointF inViewport =
          *documentPoint - QPointF(editor->horizontalScrollBar()->value(), editor->verticalScrollBar()->value());
      inWindow = QPointF(editor->viewport()->mapTo(editor->window(), inViewport.toPoint()));
    }
    current_->updateHoverPointer(inWindow);
  }
  // Moves within one link stop here: they neither restart the 500 ms wait nor change
  // `hoveredIndex_`, which keeps the index where the pointer came in.
  if (link == hovered_) return;
  hovered_ = link;
  hoveredIndex_ = index;
  hoverTask_.reset();
  if (link) scheduleHover(std::chrono::milliseconds(500));
}

void LinkPopovers::scheduleHover(std::chrono::milliseconds delay) {
  BlockTextView* editor = view();
  // With a pop-up open no wait starts. A link reached meanwhile is only kept in `hovered_`, and
  // closeAfterPointerLeft() starts its wait once the card has gone.
  if (!hovered_ || current_ || !editor || !editor->window() || !editor->window()->isActiveWindow() ||
      editor->selectedTextRange().length > 0)
    return;
  const TextRange remembered = *hovered_;
  hoverTask_ = store_.delays().after(delay, [this, remembered] {
    hoverTask_.reset();
    BlockTextView* shown = view();
    // The conditions may have changed during the delay, so the pop-up, the link and the window are
    // checked again.
    if (!shown || current_ || hovered_ != remembered || !shown->window() || !shown->window()->isActiveWindow()) return;
    // The writing may have changed under a resting pointer (another thought
    // shown, an edit): only a link still there gets its card.
    const auto [link, index] = linkAt(pointer_);
    // A different link found here starts a full wait of its own instead of getting the card at
    // once.
    if (link != remembered) {
      hovered_ = link;
      hoveredIndex_ = index;
      if (link) scheduleHover(std::chrono::milliseconds(500));
      return;
    }
    showLinkPopover(LinkPopoverMode::hover, remembered, std::nullopt, hoveredIndex_);
  });
}

} // namespace velmora
