/*
 * Joins an editor's text view to what its embedded blocks need: media cells, equations, code
 * colours and the controls over code, tables and elements. The constructor installs the media
 * cells and the event filter; the other parts are attached later by separate calls, which leave
 * the view alone once it is gone. A block reached through the controls is looked up by its id in
 * the coordinator's last blocks, then opened as media or edited in a pop-up, one at a time. The
 * table widths are shared by the coordinator and the table controls.
 */
#include "Velmora/blocks/EmbeddedBlocks.h"

#include "Velmora/blocks/CodeBlockControls.h"
#include "Velmora/blocks/CodeSyntaxPresentation.h"
#include "Velmora/blocks/TableControls.h"
#include "Velmora/blocks/WritingElementEditor.h"
#include "Velmora/blocks/WritingFileImport.h"
#include "Velmora/blocks/WritingMediaCells.h"
#include "Velmora/blocks/WritingMediaOpening.h"
#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/ElementControls.h"
#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/WritingAssetNotifier.h"

#include "Velmora/editor/BlockTextView.h"
#include <QDir>
#include <QFileInfo>

#include <QInputMethodEvent>

namespace velmora {

EmbeddedBlocks::EmbeddedBlocks(BlockEditor& editor) : view_(editor.textView()), store_(editor.coordinator().store()) {
  editor.coordinator().setTypographyNeighbours(&widths_);
  if (view_) {
    cells_ = WritingMediaCells::install(*view_->document(), store_.clock());
    cells_->prepare(&WritingPreviewCache::of(store_), attachmentStore(), false, [view = view_] {
      if (view) view->viewport()->update();
    });
    connect(&WritingAssetNotifier::of(store_), &WritingAssetNotifier::assetAvailable, this, [this] {
      // An asset that arrives after the cells were prepared is picked up by preparing them again.
      if (cells_) cells_->prepareAgain();
    });
    // The first render came before these widths: the tables take them now.
    view_->updateTableLayout(view_->writingWidth());
    // The view's base classes still send it events as they destroy it, when
    // it is no longer a text view: the filter goes before that.
    viewFilter_.install(*this, *view_);
    viewFilter_.removeWhen(view_.data(), &BlockTextView::tearingDown);
  }
}

EmbeddedBlocks::~EmbeddedBlocks() {
  // The view's ink callbacks hold a reference to the presentation, so they are taken out before
  // the members are destroyed.
  if (view_ && presentation_) view_->setTextInk({});
  // Its pop-up goes with the page: nothing is left to edit through it.
  if (elementEditor_) elementEditor_->close();
}

WritingMediaCells* EmbeddedBlocks::mediaCells() const {
  return cells_.data();
}

WritingElementEditor* EmbeddedBlocks::elementEditor() const {
  return elementEditor_.data();
}

void EmbeddedBlocks::attachControls(EditorControls& controls, DelayedCalls& delays) {
  // The code controls double as the mark that this has run: a second call would add the hook and
  // the buttons again.
  if (!view_ || code_) return;
  code_ = std::make_unique<CodeBlockControls>(controls, delays);
  tables_ = std::make_unique<TableControls>(controls, widths_);
  elements_ = std::make_unique<ElementControls>(controls);
  elements_->activate = [this](const QString& id) { activateElement(id); };
  // The pending imports are looked up at each call, so an import that has ended is no longer
  // reported; nullopt means that none is pending for the block.
  elements_->importingFile = [store = &store_](const QString& id) -> std::optional<QString> {
    const QHash<QString, QString>& pending = WritingFileImport::of(*store).pending();
    const auto found = pending.constFind(id);
    if (found == pending.constEnd()) return std::nullopt;
    return *found;
  };
  elements_->hasNativePlayback = &WritingMediaOpening::hasNativePlayback;
  controls.refresh().addHook(OverlayStage::elementControls, [this](const OverlayPass& pass) {
    if (elements_) elements_->update(pass);
  });
  controls.addOverlayButtons([this](const std::function<void(EditorControlButton&)>& visit) {
    if (!elements_) return;
    for (const auto* registry : {&elements_->toggles(), &elements_->elements(), &elements_->outlines()})
      registry->forEach([&](const QString&, EditorControlButton& button) { visit(button); });
  });
  controls.setElementPresenter(
      [this, appearance = &controls](const QString& id) { presentElement(id, appearance->appearance()); });
  controls.setFileInsertion([view = view_](const std::vector<QString>& files, const std::optional<QString>& folder) {
    if (view) return WritingFileImport::insert(*view, files, folder);
    return false;
  });
  controls.refresh().schedule();
}

// An id that is no longer among the last blocks does nothing. Media opens even when block controls
// cannot be edited; any other element needs that permission, because it leads to an editor.
void EmbeddedBlocks::activateElement(const QString& blockID) {
  BlockEditorCoordinator* editor = view_ ? view_->owner() : nullptr;
  if (!editor) return;
  const std::vector<Block>& shown = editor->lastBlocks();
  const auto block = std::find_if(shown.begin(), shown.end(), [&](const Block& b) { return b.id == blockID; });
  if (block == shown.end()) return;
  if (block->media)
    WritingMediaOpening::of(store_).open(*block);
  else if (editor->canEditBlockControls())
    editor->neighbours().presentWritingElement(blockID);
}

// Returns null when editing is not allowed, the block is gone or not of an embedded kind, or the
// pop-up could not be presented. The pop-up gets its own look-up of the block, made at this
// moment.
WritingElementEditor* EmbeddedBlocks::presentElement(const QString& blockID, Appearance appearance) {
  BlockEditorCoordinator* editor = view_ ? view_->owner() : nullptr;
  if (!editor || !editor->canEditBlockControls()) return nullptr;
  const std::vector<Block>& shown = editor->lastBlocks();
  const auto block = std::find_if(shown.begin(), shown.end(), [&](const Block& b) { return b.id == blockID; });
  if (block == shown.end() || !isEmbedded(block->kind)) return nullptr;
  // The previous pop-up is closed only after the checks above, so a refused request leaves it
  // open.
  if (elementEditor_) elementEditor_->close();
  auto* popover = new WritingElementEditor(*view_, *block, appearance);
  popover->setEquations(equations_);
  elementEditor_ = popover;
  if (!popover->present()) {
    popover->close();
    return nullptr;
  }
  return popover;
}

std::optional<WritingAssetStore> EmbeddedBlocks::attachmentStore() const {
  // The attachments folder lies beside the store's file: /a/notes.db gives /a/Attachments. A store
  // without a file has no such place.
  if (store_.file().isEmpty()) return std::nullopt;
  return WritingAssetStore(QFileInfo(store_.file()).absoluteDir().filePath(QStringLiteral("Attachments")));
}

// Prepares the cells from the given cache in place of the one the constructor used. The view is
// redrawn at once, and again whenever the callback runs.
void EmbeddedBlocks::showMedia(WritingPreviewCache& previews) {
  if (!view_ || !cells_) return;
  cells_->prepare(&previews, attachmentStore(), false, [view = view_] {
    if (view) view->viewport()->update();
  });
  view_->viewport()->update();
}

void EmbeddedBlocks::typesetEquations(WritingEquationRenderer& equations) {
  // Kept before the view is checked, since presentElement() hands it to each later pop-up. Only
  // the address is stored, so the renderer must outlive its use here.
  equations_ = &equations;
  if (!view_ || !cells_) return;
  // Darkness is asked for through a callback, so the cells can follow a later change of the view's
  // appearance.
  cells_->setEquations(&equations, [view = view_] { return view && view->appearance().dark; });
  view_->viewport()->update();
}

void EmbeddedBlocks::highlightCode(CodeSyntaxHighlighter& highlighter, DelayedCalls& delays) {
  // Only the first call counts: later ones keep the first highlighter and delays.
  if (!view_ || presentation_) return;
  presentation_ =
      std::make_unique<CodeSyntaxPresentation>(*view_->document(), highlighter, delays, view_->appearance());
  drawCodeInk(*view_, *presentation_);
}

// The view keeps a reference to the presentation, not a copy, so the ink must be reset before the
// presentation goes away. The palette is read at each drawing, which keeps uncoloured characters
// in the view's current text colour.
void drawCodeInk(BlockTextView& view, const CodeSyntaxPresentation& presentation) {
  QPointer<BlockTextView> shown(&view);
  view.setTextInk({[&presentation] { return presentation.inkedParagraphs(); },
                   [&presentation, shown](QPainter& painter, const QRectF& dirty) {
                     if (shown) presentation.paintInk(painter, dirty, shown->palette());
                   }});
}

// The filter sees the event before the view does, while the composition is still in the layout.
// That is harmless because repaint() only schedules a refresh, which runs after the wait. A
// composition that ends with text changes the document and is picked up from that change.
bool EmbeddedBlocks::eventFilter(QObject* watched, QEvent* event) {
  // An input method's composition draws its own formats over the paragraph
  // it composes in; when it ends without text the colours are painted again.
  if (watched == view_ && event->type() == QEvent::InputMethod && presentation_ &&
      static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty() &&
      static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
    presentation_->repaint();
  return QObject::eventFilter(watched, event);
}

} // namespace velmora
