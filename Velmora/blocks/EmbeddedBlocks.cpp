#include "Velmora/blocks/EmbeddedBlocks.h"

#include "Velmora/blocks/CodeBlockControls.h"
#include "Velmora/blocks/CodeSyntaxPresentation.h"
#include "Velmora/blocks/TableControls.h"
#include "Velmora/editor-controls/EditorControls.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockTextView.h"

#include <QInputMethodEvent>

namespace velmora {

EmbeddedBlocks::EmbeddedBlocks(BlockEditor& editor) : view_(editor.textView()) {
  editor.coordinator().setTypographyNeighbours(&widths_);
  if (view_) {
    // The first render came before these widths: the tables take them now.
    view_->updateTableLayout(view_->writingWidth());
    view_->installEventFilter(this);
  }
}

EmbeddedBlocks::~EmbeddedBlocks() {
  if (view_ && presentation_) view_->setTextInk({});
}

void EmbeddedBlocks::attachControls(EditorControls& controls, DelayedCalls& delays) {
  if (!view_ || code_) return;
  code_ = std::make_unique<CodeBlockControls>(controls, delays);
  tables_ = std::make_unique<TableControls>(controls, widths_);
  controls.refresh().schedule();
}

void EmbeddedBlocks::highlightCode(CodeSyntaxHighlighter& highlighter, DelayedCalls& delays) {
  if (!view_ || presentation_) return;
  presentation_ = std::make_unique<CodeSyntaxPresentation>(*view_->document(), highlighter, delays,
                                                           view_->appearance());
  drawCodeInk(*view_, *presentation_);
}

void drawCodeInk(BlockTextView& view, const CodeSyntaxPresentation& presentation) {
  QPointer<BlockTextView> shown(&view);
  view.setTextInk({[&presentation] { return presentation.inkedParagraphs(); },
                   [&presentation, shown](QPainter& painter, const QRectF& dirty) {
                     if (shown) presentation.paintInk(painter, dirty, shown->palette());
                   }});
}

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
