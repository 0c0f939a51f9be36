/*
 * Keeps a header over each code block in the editor's band and runs the language picker. A refresh
 * pass enters through update(), which drops headers whose block is no longer shown as code, places
 * those in the band and hides the rest. Header buttons call back with a block id, and the actions
 * look the block up again at that moment, since the text may have changed after the header was
 * made. Showing a picker first closes the previous one, so picker_ holds one at a time.
 */
#include "Velmora/blocks/CodeBlockControls.h"

#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/controls/look/WindowPopup.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollBar>

namespace velmora {

namespace {

// Where the headers stand and what the picker does (for tests of the
// program, which drive it from outside).
Q_LOGGING_CATEGORY(codeControlsLog, "velmora.blocks", QtWarningMsg)

} // namespace

CodeBlockControls::CodeBlockControls(EditorControls& controls, DelayedCalls& delays)
    : controls_(controls), delays_(delays) {
  // The editor's controls may outlive these: their hooks hold them weakly.
  QPointer<CodeBlockControls> self(this);
  controls.refresh().addHook(OverlayStage::codeHeaders, [self](const OverlayPass& pass) {
    if (self) self->update(pass);
  });
  controls.addOverlayButtons([self](const std::function<void(EditorControlButton&)>& visit) {
    if (!self) return;
    self->headers_.forEach([&](const QString&, CodeBlockHeader& header) {
      visit(header.languageButton());
      visit(header.copyButton());
      visit(header.continueButton());
    });
  });
  controls.setCodeLanguagePickerPresenter([self](const QString& id) {
    if (self) self->showLanguagePicker(id);
  });
}

CodeBlockControls::~CodeBlockControls() {
  restores_.clear();
  // The picker's callbacks capture this object, so it is deleted here and now and cannot outlive
  // the controls.
  if (picker_) delete picker_.data();
}

// Gives null when there is no view or editor, when the editor does not know the id, or when the
// block is of another kind; the actions take null as nothing to do.
const Block* CodeBlockControls::codeBlock(const QString& id) const {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  const Block* block = editor ? editor->lastBlock(id) : nullptr;
  return block && block->kind == BlockKind::code ? block : nullptr;
}

CodeBlockHeader* CodeBlockControls::make(const QString& id) {
  // The view is dereferenced unchecked, so call this only while the editor has one. The header
  // becomes a child of the viewport, and update() is the one caller.
  BlockTextView& view = *controls_.view();
  auto* header = new CodeBlockHeader(id, controls_.appearance(), controls_.increasedContrast(), view.viewport());
  QPointer<CodeBlockHeader> weak(header);
  header->chooseLanguage = [this, id, weak] {
    // The header's own button serves as the anchor, so the header must still exist when this runs;
    // the other two actions need just the id.
    if (weak) showLanguagePicker(id, &weak->languageButton());
  };
  header->copyCode = [this, id] { copyCode(id); };
  header->continueBelow = [this, id] { continueBelow(id); };
  EditorControls* controls = &controls_;
  for (EditorControlButton* button : {static_cast<EditorControlButton*>(&header->languageButton()),
                                      &header->copyButton(), &header->continueButton()}) {
    button->hoverChanged = [controls, id](bool hovered) {
      if (hovered) controls->pointerEnteredControl(id);
    };
  }
  header->show();
  return header;
}

void CodeBlockControls::update(const OverlayPass& pass) {
  const QSet<QString>& code = shownCode_.of(pass, [](const Block& block) { return block.kind == BlockKind::code; });
  // A header goes as soon as its block is not among the shown code blocks, and its pending return
  // from the copied look goes with it.
  headers_.retain([&](const QString& id) {
    if (code.contains(id)) return true;
    models_.remove(id);
    restores_.remove(id);
    return false;
  });
  // Without any code block the step above has already dropped every header, so nothing is left to
  // place or hide.
  if (code.isEmpty()) return;
  // Headers beyond the band keep their frame, hidden, until it reaches them.
  QSet<QString> banded;
  const OverlayGeometry& geometry = pass.geometry;
  const auto [first, last] = geometry.bandBlocks(pass.visibleBlocks);
  for (std::size_t index = first; index < last; ++index) {
    const Block& block = pass.visibleBlocks[index];
    if (block.kind != BlockKind::code) continue;
    // Counted before the rectangle is known: a block in the band that has no rectangle yet keeps
    // its header as it was, and the last loop does not hide it.
    banded.insert(block.id);
    const std::optional<QRectF> rect = geometry.codeBlockRect(block.id);
    if (!rect) continue;
    CodeBlockHeader& header = headers_.take(block.id, [&] { return make(block.id); });
    geometry.place(header, QRectF(rect->x(), rect->y(), rect->width(), CodeHeaderRules::kHeight));
    header.update(block, pass.canEditBlockControls);
    if (header.isHidden()) header.show();
    if (codeControlsLog().isInfoEnabled()) {
      const QWidget& button = header.languageButton();
      const QPoint centre = button.mapTo(button.window(), button.rect().center());
      // A position is logged again only when it changed. A block not logged before compares
      // against the default point (0, 0).
      if (said_.value(block.id) != centre)
        qCInfo(codeControlsLog, "code header of %s: language at %d,%d in the window", qUtf8Printable(block.id),
               centre.x(), centre.y());
      said_.insert(block.id, centre);
    }
  }
  headers_.forEach([&](const QString& id, CodeBlockHeader& header) {
    if (!banded.contains(id) && !header.isHidden()) header.hide();
  });
}

void CodeBlockControls::copyCode(const QString& blockID) {
  const Block* block = codeBlock(blockID);
  CodeBlockHeader* header = headers_.find(blockID);
  if (!block) return;
  QGuiApplication::clipboard()->setText(block->text);
  // The clipboard is already filled, so a block without a header is still copied and only the
  // visible confirmation is left out.
  if (!header) return;
  header->showCopied(true);
  // Another copy starts the wait again.
  QPointer<CodeBlockHeader> weak(header);
  // Inserting under the same id replaces the earlier call and gives up this map's hold on it: with
  // copies at 0 s and 1 s the look ends at 2.5 s, not at 1.5 s.
  restores_.insert(blockID, std::shared_ptr<DelayedCall>(delays_.after(kCopiedFor, [weak] {
                     if (weak) weak->showCopied(false);
                   })));
}

void CodeBlockControls::continueBelow(const QString& blockID) {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor || !editor->canEditBlockControls()) return;
  const Block* block = codeBlock(blockID);
  if (!block) return;
  const std::optional<TextRange> range = editor->range(blockID);
  if (!range) return;
  // The caret must stand at the end of the code before the block is left. A block at location 100
  // with 20 characters puts it at 120.
  editor->setSelectedRange({range->location + block->text.size(), 0});
  view->input().tablesAndCode().exitCodeBlock(false);
  editor->store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  // Focus is given to the text explicitly, because the header's button does not take it and it may
  // be elsewhere in the window.
  view->setFocus(Qt::OtherFocusReason);
}

void CodeBlockControls::closePicker(bool focusEditor) {
  if (picker_) {
    CodeLanguagePicker* picker = picker_;
    // Cleared before hiding, so a dismissal set off by the hiding finds no picker and does
    // nothing, and isOpen answers false from here on. Deletion is deferred because this may be
    // running inside one of the picker's own callbacks.
    picker_.clear();
    picker->hide();
    picker->deleteLater();
  }
  BlockTextView* view = controls_.view();
  // This part runs even when no picker was open. Callers pass false when the focus should stay
  // where the user has put it.
  if (focusEditor && view) {
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
  }
}

void CodeBlockControls::showLanguagePicker(const QString& blockID, QWidget* anchor) {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor || !editor->canEditBlockControls()) return;
  const Block* block = codeBlock(blockID);
  if (!block) return;
  // The button that opened it closes it again.
  if (picker_ && anchor && anchor == pickerAnchor_) {
    closePicker(true);
    return;
  }
  closePicker(false);
  QWidget* window = view->window();
  QRect below;
  if (anchor) {
    below = QRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size());
  } else {
    // Without a button the picker hangs from an imagined strip, 120 by 28, inset by 8 and 4 from
    // the block's corner: a block at (40, 200) gives a strip at (48, 204), then converted to
    // viewport and window coordinates.
    const std::optional<QRectF> rect = view->codeBlockRect(blockID);
    if (!rect) return;
    const OverlayGeometry geometry(*view);
    const QRectF strip = geometry.toViewport(QRectF(rect->x() + 8, rect->y() + 4, 120, 28));
    below = QRect(view->viewport()->mapTo(window, strip.topLeft().toPoint()), strip.size().toSize());
  }
  auto* picker = new CodeLanguagePicker(*view, blockID, block->codeLanguage(), controls_.appearance());
  WindowPopup* popup = WindowPopup::show(picker, *view);
  if (!popup) {
    // Nothing has taken the picker when no popup could be shown, so it is deleted here, and
    // picker_ stays empty.
    delete picker;
    return;
  }
  picker_ = picker;
  pickerAnchor_ = anchor;
  picker->isOpen = [this](const CodeLanguagePicker& shown) { return picker_ == &shown && shown.isVisible(); };
  picker->close = [this](bool focus) { closePicker(focus); };
  QPointer<BlockTextView> weakView(view);
  picker->choose = [this, weakView, blockID](const QString& languageID) {
    // The closure belongs to the picker being closed; it can go on to set the language because
    // closePicker() only schedules the deletion.
    closePicker(false);
    if (weakView) weakView->input().tablesAndCode().setCodeLanguage(languageID, blockID);
  };
  // A press elsewhere, the window going to the back or resizing, or the
  // writing scrolling from under it close it. (Escape is its search
  // field's.)
  const auto dismiss = [this] { closePicker(false); };
  popup->outsidePress = [this, dismiss](QWidget* pressed) {
    // A press on the anchor or inside it must not dismiss: the click that follows would find no
    // open picker and open a new one. Without an anchor each outside press dismisses.
    if (!pickerAnchor_ || (pressed != pickerAnchor_ && !pickerAnchor_->isAncestorOf(pressed))) dismiss();
  };
  popup->unavailable = dismiss;
  popup->reposition = dismiss;
  // The picker is the connection's context, so the connection ends when the picker is destroyed.
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, picker, dismiss);
  // Below the anchor (above it without room there), inside the window.
  picker->move(PopupPlacement::beside(below, picker->size(), PopupPlacement::bounds(*view), 4, below.left()).topLeft());
  picker->search().setFocus(Qt::PopupFocusReason);
  qCInfo(codeControlsLog, "code language picker for %s", qUtf8Printable(blockID));
}

} // namespace velmora
