/*
 * Runs a find session over an editor's text. Opening saves the selection, folds, scroll position
 * and outline state; query changes and document changes rebuild the matches, and present then
 * brings the bar, folds, selection and scroll in line with the active one. Matches are held as
 * block ids with offsets and turned into text ranges only when needed, because folding and editing
 * move the text. The updating flag marks renders the session causes itself. The text view's own
 * find methods at the end create, drive and drop the controller.
 */
#include "Velmora/editor/find/DocumentFindController.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/editor/find/FindBar.h"
#include "Velmora/editor/find/OutlineRules.h"
#include "Velmora/editor/find/ReadingAnchors.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/EditorOutline.h"
#include "Velmora/store/FoldedBlocks.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.editor.info=true" in QT_LOGGING_RULES):
// tests of the running program read the count the bar shows.
Q_LOGGING_CATEGORY(findLog, "velmora.editor", QtWarningMsg)

// The desktop's orange and yellow, as find highlights use them.
const QColor kActiveMatch(255, 149, 0);
const QColor kOtherMatch(255, 204, 0);

// The folds saved when the bar opened, of blocks the editor still has.
QSet<QString> keptFolds(const QSet<QString>& folds, const std::vector<Block>& blocks) {
  QSet<QString> kept;
  if (folds.isEmpty()) return kept;
  for (const Block& block : blocks)
    if (folds.contains(block.id)) kept.insert(block.id);
  return kept;
}

} // namespace

DocumentFindController::DocumentFindController(BlockTextView& text) : text_(&text), bar_(new FindBar(&text)) {
  bar_->hide();
  bar_->queryChanged = [this] { updateQuery(); };
  bar_->step = [this](int delta) { move(delta); };
  bar_->accept = [this] { close(false, true); };
  bar_->cancel = [this] { close(true, true); };
  // An edit shifts text positions, so the painted ranges are dropped at once and worked out again
  // at the next paint.
  connect(text.document(), &QTextDocument::contentsChange, this, [this] { placedValid_ = false; });
}

// The bar is the text view's child: it goes with the view, or here.
DocumentFindController::~DocumentFindController() {
  if (text_) delete bar_;
}

// Shifts a match from its block into the whole text: a block at 40 with a match at offset 3,
// length 4, gives 43, length 4. A block without a range, or one now shorter than the match's end,
// gives nothing.
std::optional<TextRange> DocumentFindController::textRange(const WritingFind::Match& match) const {
  BlockEditorCoordinator* editor = text_ ? text_->owner() : nullptr;
  if (!editor) return std::nullopt;
  const std::optional<TextRange> block = editor->range(match.blockID);
  if (!block || block->length < match.range.end()) return std::nullopt;
  return TextRange{block->location + match.range.location, match.range.length};
}

// ---- opening ----

void DocumentFindController::open() {
  if (!text_) return;
  BlockEditorCoordinator* editor = text_->owner();
  if (!editor || editor->taskEditing) return;
  if (!isOpen_) {
    // Both calls come before the selection is read, so the saved positions describe the text after
    // any change they make.
    text_->commitMarkedText();
    text_->dismissAllCommands();
    const TextRange selected = editor->selectedRange();
    originalSelection_ = selected;
    // The anchors are what later finds the selection again, since folds and edits can move plain
    // positions. The plain selection is kept too, for the comparison in move and as a fallback
    // when restoring.
    originalStart_ = readingAnchor(*editor, selected.location);
    originalEnd_ = readingAnchor(*editor, selected.end());
    originalScroll_ = {text_->horizontalScrollBar()->value(), text_->verticalScrollBar()->value()};
    originalCollapsed_ = editor->collapsedBlocks();
    originalOutlinePassageID_ = editor->reading().outlinePassageID();
    originalOutlineFollowsCaret_ = editor->reading().outlineFollowsCaret();
    originalOutlineSectionID_ = currentHeading(editor->store(), editor->ref());
    wasEditing_ = text_->hasFocus() && editor->store().interface().editorFocusIntent == EditorFocusIntent::editing;
    editor->reading().cancelCapture();
    // Set before updateQuery, which does nothing while the bar counts as closed.
    isOpen_ = true;
    if (const std::optional<QString> query = FindRules::prefill(text_->editorText().text(selected)))
      bar_->setQuery(*query);
    text_->setTopBar(bar_);
    // Called whether or not the field was prefilled, so a query kept from the last time is matched
    // against the present text.
    updateQuery();
  }
  bar_->field()->setFocus(Qt::ShortcutFocusReason);
  bar_->field()->selectAll();
}

// ---- matches ----

void DocumentFindController::updateQuery() {
  if (!isOpen_ || !text_ || !text_->owner()) return;
  const std::vector<Block>& blocks = text_->owner()->lastBlocks();
  matches_ = WritingFind::matches(blocks, bar_->field()->text());
  // Block id to place in the list, which firstFrom uses to compare matches with the saved start.
  // It stays empty when there is nothing to compare.
  QHash<QString, qsizetype> positions;
  if (!matches_.empty()) {
    positions.reserve(qsizetype(blocks.size()));
    for (std::size_t i = 0; i < blocks.size(); ++i) positions.insert(blocks[i].id, qsizetype(i));
  }
  activeIndex_ = FindRules::firstFrom(matches_, positions, originalStart_);
  placedValid_ = false;
  present();
}

void DocumentFindController::documentDidChange() {
  // present renders while updating_ is set; without this test such a render could come back here
  // and start another present.
  if (!isOpen_ || updating_ || !text_ || !text_->owner()) return;
  // Copied before the list is replaced, because the old index alone may point at a different match
  // in the new list.
  const std::optional<WritingFind::Match> remembered =
      activeValid() ? std::optional(matches_[std::size_t(activeIndex_)]) : std::nullopt;
  matches_ = WritingFind::matches(text_->owner()->lastBlocks(), bar_->field()->text());
  activeIndex_ = FindRules::keptActive(remembered, activeIndex_, matches_);
  placedValid_ = false;
  present();
}

void DocumentFindController::move(int delta) {
  const bool opening = !isOpen_;
  if (opening) {
    open();
    if (!isOpen_) return;
    // Opening chose the first match at or after the selection. Moving on
    // from it is wanted only when the selection already is that match.
    if (delta > 0 && activeValid()) {
      // Compared with the selection saved at opening, not the current one, which present has
      // already moved onto the active match. If the user had that match selected, next goes on to
      // the following one; otherwise the match just chosen is the answer. Stepping back skips this
      // test and always moves.
      const std::optional<TextRange> active = textRange(matches_[std::size_t(activeIndex_)]);
      if (!active || *active != originalSelection_) return;
    }
  }
  if (matches_.empty()) return;
  activeIndex_ = FindRules::stepped(activeIndex_, delta, qsizetype(matches_.size()));
  present();
}

void DocumentFindController::present() {
  if (!isOpen_ || updating_ || !text_) return;
  BlockEditorCoordinator* editor = text_->owner();
  if (!editor) return;
  // Rolled back on every way out, so a return in between cannot leave the session deaf to document
  // changes.
  const QScopedValueRollback<bool> guard(updating_, true);
  const QString count = FindRules::countText(bar_->field()->text(), activeIndex_, qsizetype(matches_.size()));
  if (count != bar_->count()->text()) qCInfo(findLog, "find bar reads \"%s\"", qUtf8Printable(count));
  bar_->setCount(count);
  bar_->setHasMatches(!matches_.empty());

  // The folds the bar opened with, less those hiding the active match.
  const std::vector<Block>& blocks = editor->lastBlocks();
  // Starts from the saved folds each time, not from the present ones, so a toggle opened for one
  // match closes again when the next match lies elsewhere.
  QSet<QString> folds = keptFolds(originalCollapsed_, blocks);
  if (activeValid() && !folds.isEmpty())
    if (const auto position = OutlineRules::positionOf(blocks, matches_[std::size_t(activeIndex_)].blockID))
      folds = OutlineRules::revealing(std::move(folds), blocks, *position);
  // Rendering is skipped when the folds stay the same. When they change it must come before the
  // ranges are asked for below, since it moves the text.
  if (folds != editor->collapsedBlocks()) {
    editor->setCollapsedBlocks(std::move(folds));
    editor->render(editor->lastBlocks(), true, {}, false);
  }

  const std::optional<TextRange> active =
      activeValid() ? textRange(matches_[std::size_t(activeIndex_)]) : std::optional<TextRange>();
  if (active) {
    editor->setSelectedRange(*active);
    // The size is not used: asking for it makes Qt's standard layout finish, so the scroll below
    // works with final positions.
    text_->document()->documentLayout()->documentSize();
    text_->scrollRangeToVisible(*active);
  } else if (originalStart_ && originalEnd_) {
    // Without an active match the selection goes back to where it was at opening, so clearing the
    // query undoes the jump.
    const qsizetype start = location(*editor, *originalStart_);
    const qsizetype end = location(*editor, *originalEnd_);
    // An end that now falls before the start gives an empty selection: start 12 and end 9 give
    // length 0.
    editor->setSelectedRange({start, std::max<qsizetype>(0, end - start)});
  }
  text_->viewport()->update();
}

// ---- closing ----

void DocumentFindController::close(bool restoring, bool focus) {
  if (!isOpen_ || !text_) return;
  BlockEditorCoordinator* editor = text_->owner();
  {
    // Covers the render below, so documentDidChange does not rebuild matches for a session that is
    // ending.
    const QScopedValueRollback<bool> guard(updating_, true);
    if (restoring && editor) {
      // Folds go back first, because the positions and scroll values that follow belong to the
      // text as it was folded then.
      QSet<QString> folds = keptFolds(originalCollapsed_, editor->lastBlocks());
      if (folds != editor->collapsedBlocks()) {
        editor->setCollapsedBlocks(std::move(folds));
        editor->render(editor->lastBlocks(), true, {}, false);
      }
      const qsizetype length = text_->editorText().length();
      const qsizetype start =
          originalStart_ ? location(*editor, *originalStart_) : std::min(originalSelection_.location, length);
      const qsizetype end = originalEnd_ ? location(*editor, *originalEnd_) : start;
      editor->setSelectedRange({start, std::max<qsizetype>(0, end - start)});
    }
    // Removed before the scroll values are set, since the bar's margin changes the viewport's
    // height and with it the scroll range.
    text_->setTopBar(nullptr);
    if (restoring) {
      text_->horizontalScrollBar()->setValue(originalScroll_.x());
      text_->verticalScrollBar()->setValue(originalScroll_.y());
    }
    // Cleared before the store and reading calls below, so whatever they trigger finds the bar
    // closed.
    isOpen_ = false;
  }
  text_->viewport()->update();
  // Without a coordinator the bar is still hidden; only the editor's state is left as it is.
  if (!editor) return;
  AppStore& store = editor->store();
  EditorReading& reading = editor->reading();
  if (restoring) {
    editor->synchronizeTypingAttributes();
    if (focus) {
      // The intent is stored before the focus moves, so code that reacts to the focus reads the
      // new intent. A user who was only reading returns to reading.
      const EditorFocusIntent intent = wasEditing_ ? EditorFocusIntent::editing : EditorFocusIntent::reading;
      store.updateInterface([&](InterfaceState& ui) { ui.editorFocusIntent = intent; });
      text_->setFocus(Qt::OtherFocusReason);
    }
    reading.setOutlineState(originalOutlinePassageID_, originalOutlineFollowsCaret_);
    reading.markPositionDirty();
    if (originalOutlineSectionID_)
      reading.updateOutlineSection(originalOutlineSectionID_);
    else if (!editor->lastBlocks().empty())
      reading.updateOutlineSection(editor->lastBlocks().front().id);
    // Comes last, when selection, scroll and outline are back in place.
    reading.captureReadingPosition(true);
    return;
  }
  // Accepted: the toggles opened for the match stay open.
  rememberEditorFolds(store, editor->collapsedBlocks(), editor->ref());
  editor->synchronizeTypingAttributes();
  if (focus) {
    store.updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    text_->setFocus(Qt::OtherFocusReason);
    text_->scrollRangeToVisible(editor->selectedRange());
  }
  reading.readingSelectionChanged();
}

// ---- highlights ----

const std::vector<FindRules::PlacedMatch>& DocumentFindController::placedMatches() {
  if (placedValid_) return placed_;
  BlockEditorCoordinator* editor = text_ ? text_->owner() : nullptr;
  placed_.clear();
  if (editor) placed_ = FindRules::placed(matches_, [editor](const QString& id) { return editor->range(id); });
  placedValid_ = true;
  return placed_;
}

void DocumentFindController::drawHighlights(QPainter& painter, const QRectF& dirty) {
  if (!isOpen_ || !text_ || matches_.empty()) return;
  const std::vector<FindRules::PlacedMatch>& placed = placedMatches();
  if (placed.empty()) return;
  const QTextDocument& document = *text_->document();
  const DocumentEditorText& text = text_->editorText();
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  // The paragraphs the rectangle crosses, whole (a table row's cells
  // stand side by side).
  const int top = layout->hitTest(QPointF(0, dirty.top()), Qt::FuzzyHit);
  // Asked at the right edge, where the top is asked at the left, so the span reaches the last text
  // on the bottom line. A miss answers -1, which is raised to 0 below.
  const int bottom = layout->hitTest(QPointF(document.size().width(), dirty.bottom()), Qt::FuzzyHit);
  const qsizetype from = text.paragraphRange(text.textPosition(std::max(top, 0))).location;
  const qsizetype to = text.paragraphRange(text.textPosition(std::max(bottom, 0))).end();
  // The range is at least one character long, so an empty paragraph still gives a usable span.
  const std::span<const FindRules::PlacedMatch> shown = FindRules::meeting(placed, from, std::max(to, from + 1));
  if (shown.empty()) return;

  QColor other = kOtherMatch;
  other.setAlphaF(0.22f);
  QColor active = kActiveMatch;
  active.setAlphaF(0.38f);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const FindRules::PlacedMatch& match : shown) {
    const bool isActive = match.index == activeIndex_;
    const int start = text.documentPosition(match.range.location);
    const int end = text.documentPosition(match.range.end());
    // A match that wraps has several rectangles, each tested against the dirty area by itself.
    for (const QRectF& rect : textRects(document, start, end)) {
      if (!rect.intersects(dirty)) continue;
      QPainterPath shape;
      shape.addRoundedRect(rect, 2, 2);
      painter.fillPath(shape, isActive ? active : other);
      if (isActive) painter.strokePath(shape, QPen(kActiveMatch, 1));
    }
  }
  painter.restore();
}

// ---- the text view's side ----

bool BlockTextView::findBarOpen() const {
  return documentFind_ && documentFind_->isOpen();
}

void BlockTextView::closeDocumentFind(bool restoring, bool focus) {
  if (documentFind_) documentFind_->close(restoring, focus);
}

// Cancels first, so the saved state returns to the editor before the controller holding it is
// destroyed. Focus is left where it is.
void BlockTextView::dropDocumentFind() {
  closeDocumentFind(true, false);
  documentFind_.reset();
}

void BlockTextView::showDocumentFind() {
  if (!documentFind_) documentFind_ = std::make_unique<DocumentFindController>(*this);
  documentFind_->open();
}

int BlockTextView::documentFindMatches() const {
  return documentFind_ ? static_cast<int>(documentFind_->matches().size()) : 0;
}

void BlockTextView::moveDocumentFind(int by) {
  // Stepping may be the first find action in this view; move then opens the bar itself.
  if (!documentFind_) documentFind_ = std::make_unique<DocumentFindController>(*this);
  documentFind_->move(by);
}

// Shows one bar at a time above the text, or none for null. The bar is only hidden or placed here,
// never deleted; its height must be settled before the call, as the margin is taken from it.
void BlockTextView::setTopBar(QWidget* bar) {
  if (topBar_ && topBar_ != bar) topBar_->hide();
  topBar_ = bar;
  if (!bar) {
    setViewportMargins(0, 0, 0, 0);
    return;
  }
  setViewportMargins(0, bar->height(), 0, 0);
  // As wide as the page, beside its scroll bar.
  bar->setGeometry(0, 0, viewport()->width(), bar->height());
  bar->show();
  bar->raise();
}

} // namespace velmora
