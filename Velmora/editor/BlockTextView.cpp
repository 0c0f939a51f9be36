#include "Velmora/editor/BlockTextView.h"

#include "Velmora/editor/BlockEditorCoordinator.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QTextFrame>

#include <cmath>

namespace velmora {

bool isHistoryKey(const QKeyEvent& event) {
  return event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo);
}

BlockTextView::BlockTextView(const EditorAppearance& appearance, QWidget* parent) : QTextEdit(parent) {
  text_ = std::make_unique<DocumentEditorText>(document(), appearance);
  recorder_ = std::make_unique<EditRecorder>(*text_);
  setUndoRedoEnabled(false);
  // Pasted and dropped text arrives plain until the clipboard's own formats
  // are read: foreign formats would decode as nothing the library knows.
  setAcceptRichText(false);
  setAutoFormatting(QTextEdit::AutoNone);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  QPalette look = palette();
  look.setColor(QPalette::Base, Qt::transparent);
  setPalette(look);
  setAccessibleName(QStringLiteral("Thought body"));
  setAccessibleDescription(
      QStringLiteral("Use arrow keys to scroll. Press Return to edit, or click in the writing."));
  applyGeometry();
}

BlockTextView::~BlockTextView() {
  // The recorder watches the document, which the base class deletes.
  recorder_.reset();
  text_.reset();
}

void BlockTextView::setPageOptions(const PageOptions& options) {
  if (options == options_) return;
  options_ = options;
  applyGeometry();
}

void BlockTextView::applyGeometry() {
  const double width = viewport()->width();
  if (width <= 0) return;
  const PageGeometry geometry = velmora::pageGeometry(options_, width, 0);
  if (geometry == geometry_) return;
  geometry_ = geometry;
  QTextFrame* root = document()->rootFrame();
  QTextFrameFormat format = root->frameFormat();
  const double left = geometry.horizontalInset;
  const double right = std::max(0.0, geometry.documentWidth - geometry.horizontalInset - geometry.writingWidth);
  if (format.leftMargin() == left && format.rightMargin() == right && format.topMargin() == geometry.verticalInset &&
      format.bottomMargin() == geometry.verticalInset)
    return;
  format.setLeftMargin(left);
  format.setRightMargin(right);
  format.setTopMargin(geometry.verticalInset);
  format.setBottomMargin(geometry.verticalInset);
  // The frame's margins are no change of the writing.
  AttributePass pass(*recorder_);
  root->setFrameFormat(format);
}

void BlockTextView::showEvent(QShowEvent* event) {
  QTextEdit::showEvent(event);
  Q_EMIT shown();
}

void BlockTextView::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  applyGeometry();
}

bool BlockTextView::event(QEvent* event) {
  // The history keys belong to the library's undo, never to the document's.
  if (event->type() == QEvent::ShortcutOverride && isHistoryKey(*static_cast<QKeyEvent*>(event))) {
    event->ignore();
    return false;
  }
  return QTextEdit::event(event);
}

void BlockTextView::keyPressEvent(QKeyEvent* event) {
  if (isHistoryKey(*event)) {
    event->ignore();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void BlockTextView::inputMethodEvent(QInputMethodEvent* event) {
  // Marked before the document hears of the event, so the change it makes
  // is seen with the composition standing (or ended).
  preedit_ = event->preeditString();
  QTextEdit::inputMethodEvent(event);
}

void BlockTextView::setStructuralSelectionIDs(std::optional<std::vector<QString>> ids) {
  structuralSelection_ = std::move(ids);
  viewport()->update();
}

void BlockTextView::commitMarkedText() {
  if (preedit_.isEmpty()) return;
  QInputMethodEvent commit;
  commit.setCommitString(preedit_);
  inputMethodEvent(&commit);
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
}

bool BlockTextView::canPerform(EditorCommand command) const {
  switch (command) {
  case EditorCommand::cut: return editable() && hasTextSelection();
  case EditorCommand::copy: return hasTextSelection();
  case EditorCommand::paste: return editable() && canPaste();
  case EditorCommand::selectAll: return true;
  default: return false;
  }
}

void BlockTextView::perform(EditorCommand command) {
  if (!canPerform(command)) return;
  switch (command) {
  case EditorCommand::cut: return cut();
  case EditorCommand::copy: return copy();
  case EditorCommand::paste: return paste();
  case EditorCommand::selectAll: return selectAll();
  default: return;
  }
}

std::optional<ContentRef> BlockTextView::commandContent() const {
  if (!owner_) return std::nullopt;
  return owner_->ref();
}

void BlockTextView::setAccessibilityObscured(bool obscured) {
  if (obscured == obscured_) return;
  obscured_ = obscured;
  if (QAccessible::isActive()) {
    QAccessibleEvent changed(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
  }
}

} // namespace velmora
