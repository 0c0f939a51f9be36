/*
 * Keeps two kinds of buttons beside to-dos: a date button under each dated block near the view,
 * and a single plan button that moves to whichever to-do matters most at the moment. update()
 * brings both in line with the editor, in a fixed order: refresh the per-shape index, close a
 * planner whose block is gone, then date buttons, then the plan button. A click on either kind
 * leads to planTask(), which records the planner's block and asks the presenter to open;
 * plannerClosed() undoes that record. When the editor holds a single task's wording, the buttons
 * give way to reporting the row's height.
 */
#include "Velmora/editor/controls/TaskControls.h"

#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/ControlSymbols.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/EditorHover.h"
#include "Velmora/editor/controls/GutterControls.h"
#include "Velmora/editor/controls/OverlayGeometry.h"
#include "Velmora/editor/controls/PageDrawing.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/NextTurn.h"
#include "core/model/TaskDateSummary.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLocale>
#include <QTextBlock>
#include <QTextFrame>

#include <cmath>

namespace velmora {

namespace TaskControlRules {

QRectF dateButtonFrame(const Block& block, double writingLeft, const QRectF& lastLine, double titleWidth,
                       double boundsWidth) {
  const double x = static_cast<double>(block.indent) * PageDrawing::kIndentStep + writingLeft + 28;
  // The left margin is taken off a second time to leave as much room at the right. With indent 1,
  // a left edge of 100 and a page of 800, x is 152 and the button may be 548 wide; a title of 90.2
  // gives 91 + 16 = 107. The floor of 80 keeps a button usable on a narrow page.
  const double widest = std::max(boundsWidth - x - writingLeft, 80.0);
  return {x, lastLine.bottom() + 1, std::min(std::ceil(titleWidth) + 16, widest), 24};
}

// The order of the list is the priority: an open planner holds the button against the pointer, and
// the pointer wins over the caret. A candidate that is missing or not a to-do is passed over, and
// the search goes on with the next.
std::optional<QString> planBlock(const PlanCandidates& candidates, std::span<const Block> blocks) {
  const auto isTodo = [&](const std::optional<QString>& id) {
    return id && std::ranges::any_of(
                     blocks, [&](const Block& block) { return block.id == *id && block.kind == BlockKind::todo; });
  };
  for (const std::optional<QString>* candidate :
       {&candidates.plannerBlock, &candidates.hoveredBlock, &candidates.controlBlock,
        &candidates.focusedPlanButtonBlock, &candidates.caretBlock})
    if (isTodo(*candidate)) return *candidate;
  return std::nullopt;
}

QRectF planButtonFrame(double writingRight, const QRectF& firstLine) {
  // Half of the 24 goes above the first line's centre, so the button stays beside the first line
  // of a task that wraps.
  return {writingRight + 4, firstLine.center().y() - 12, 24, 24};
}

double taskRowHeight(double usedHeight, double verticalInset) {
  // With an inset of 4, a used height of 20.3 gives 21 + 8 = 29. A used height of 10 gives 18 and
  // is raised to 24, and a very long text stops at 180.
  return std::clamp(std::ceil(usedHeight) + 2 * verticalInset, 24.0, 180.0);
}

} // namespace TaskControlRules

namespace {

DateEnvironment taskControlDates(const AppStore& store) {
  // Holds a pointer to the store's clock, so the value must not outlive the store.
  return DateEnvironment{&store.clock(), QString(), QLocale::system()};
}

// The block's last line, or its first when it has no characters.
std::optional<QRectF> taskControlLastLine(const BlockTextView& view, const BlockEditorCoordinator& editor,
                                          const QString& blockID) {
  const std::optional<TextRange> range = editor.range(blockID);
  // A block that is not in the text has no line at all. One that is there falls back to its first
  // line, both when it is empty and when its last line cannot be found.
  if (!range) return std::nullopt;
  if (range->length > 0) {
    const QTextDocument& doc = *view.document();
    const int last = view.editorText().documentPosition(range->end() - 1);
    if (const std::optional<QRectF> line = lastLineRect(doc, doc.findBlock(last))) return line;
  }
  return view.lineRect(blockID);
}

} // namespace

void TaskControls::configurePlanButton() {
  // Made once and then moved from block to block, so later calls return here.
  if (plan_) return;
  BlockTextView& view = *controls_.view();
  plan_ = new EditorControlButton(view.viewport());
  plan_->setObjectName(QStringLiteral("plan-task"));
  // A click must not take the focus from the text: update() offers the caret's block only while
  // the view holds it.
  plan_->setFocusPolicy(Qt::NoFocus);
  plan_->setAppearance(controls_.appearance());
  QColor tint = primaryLabelColor(controls_.appearance());
  tint.setAlphaF(0.5f);
  plan_->setIcon(controlSymbol(ControlSymbol::calendar, tint));
  plan_->setIconSize(QSize(16, 16));
  plan_->setToolTip(QStringLiteral("Plan task"));
  plan_->setAccessibleName(QStringLiteral("Plan task"));
  plan_->hide();
  EditorControls* controls = &controls_;
  plan_->hoverChanged = [this, controls](bool hovered) {
    // The id is read when the event comes, not captured, because update() may have moved the
    // button to another block since.
    const QString id = plan_->property("blockID").toString();
    if (hovered && !id.isEmpty()) controls->pointerEnteredControl(id);
  };
  QObject::connect(plan_, &QAbstractButton::clicked, plan_, [this] {
    const QString id = plan_->property("blockID").toString();
    // Both tests matter: update() clears the id when it hides the button, but enterTaskRow() hides
    // it and leaves the id in place.
    if (!plan_->isHidden() && !id.isEmpty()) planTask(id, plan_);
  });
}

void TaskControls::followShape(const BlockEditorCoordinator& editor) {
  // The index is rebuilt only for another editor or a changed shape, so typing costs nothing here.
  // Dates can change without a new shape, so dated_ may lag behind the blocks; update() corrects
  // for that near the view.
  if (datedKnown_ && datedEditor_ == &editor && datedGeneration_ == editor.shapeGeneration()) return;
  const std::vector<Block>& blocks = editor.lastBlocks();
  dated_.clear();
  places_.clear();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    places_.insert(blocks[i].id, i);
    if (BlockTypography::hasTaskDateSummary(blocks[i])) dated_.insert(blocks[i].id);
  }
  datedEditor_ = &editor;
  datedGeneration_ = editor.shapeGeneration();
  datedKnown_ = true;
}

const Block* TaskControls::blockWithID(const BlockEditorCoordinator& editor, const QString& id) {
  followShape(editor);
  const std::vector<Block>& blocks = editor.lastBlocks();
  const auto place = places_.constFind(id);
  // The stored place is checked against the list as it is now, so an outdated index gives null and
  // not a wrong block. The pointer returned leads into the editor's own list and must not be kept
  // past a change of it.
  if (place == places_.constEnd() || *place >= blocks.size() || blocks[*place].id != id) return nullptr;
  return &blocks[*place];
}

void TaskControls::closeStalePlanner(const BlockEditorCoordinator& editor, bool editable) {
  if (!plannerBlock_) return;
  const Block* planned = blockWithID(editor, *plannerBlock_);
  const bool todo = planned && planned->kind == BlockKind::todo;
  // The planner stays as long as the view can be edited and its block is still a to-do; a deleted
  // block counts as none.
  if (editable && todo) return;
  // Cleared before the presenter is told, so a plannerClosed() call coming back from
  // closePlanner() returns at once and does not start another update inside this one.
  plannerBlock_.reset();
  if (presenter_) presenter_->closePlanner();
}

void TaskControls::update() {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor) return;
  configurePlanButton();
  const bool editable = !view->isReadOnly();
  // Needed even with no planner open, because the clean-up of date buttons below reads dated_.
  followShape(*editor);
  closeStalePlanner(*editor, editable);

  // Task-date buttons: kept for every block with dates, placed near the
  // view; the summary's words are made only for those.
  const OverlayGeometry geometry(*view);
  const std::span<const Block> shown = editor->projectedBlocks();
  const auto [first, last] = geometry.bandBlocks(shown);
  QSet<QString> banded;
  // Blocks seen near the view without dates. They overrule dated_, which may still list them, so
  // their buttons are deleted in this same update.
  QSet<QString> undatedNear;
  const DateEnvironment dates = taskControlDates(editor->store());
  // A summary's words are made against the clock, so they are kept for one minute at most: 179
  // seconds falls in minute 2 and 180 in minute 3, which empties the cache. Within a minute a
  // block's words are made again only when its task changed.
  const auto minute = static_cast<std::int64_t>(std::floor(editor->store().clock().now().seconds / 60));
  if (titlesMinute_ != minute || titlesEditor_ != editor) {
    titles_.clear();
    titlesEditor_ = editor;
    titlesMinute_ = minute;
  }
  for (std::size_t index = first; index < last; ++index) {
    const Block& block = shown[index];
    if (!BlockTypography::hasTaskDateSummary(block)) {
      undatedNear.insert(block.id);
      continue;
    }
    banded.insert(block.id);
    const std::optional<QRectF> line = taskControlLastLine(*view, *editor, block.id);
    auto known = titles_.find(block.id);
    if (known == titles_.end())
      known = titles_.insert(block.id, {block.task, taskDateSummary(block, dates)});
    else if (!(known->task == block.task))
      *known = {block.task, taskDateSummary(block, dates)};
    const std::optional<QString> title = known->words;
    if (!line || !title) continue;
    // The maker runs only for a block without a button, so the fixed looks are set once, while
    // text, frame and enabled state are brought up to date below on every pass.
    EditorControlButton& button = dateButtons_.take(block.id, [&] {
      auto* made = new EditorControlButton(view->viewport());
      made->setObjectName(QStringLiteral("task-date"));
      made->setFocusPolicy(Qt::NoFocus);
      made->setAppearance(controls_.appearance());
      QFont font = made->font();
      font.setPixelSize(12);
      made->setFont(font);
      QColor tint = primaryLabelColor(controls_.appearance());
      tint.setAlphaF(0.5f);
      made->setContentTint(tint);
      made->setTitleAlignment(Qt::AlignLeft);
      // The click handler outlives this loop and needs its own copy of the id; `block` refers into
      // a list that may have changed by the time of a click.
      const QString id = block.id;
      QObject::connect(made, &QAbstractButton::clicked, made, [this, id, made] { planTask(id, made); });
      made->show();
      return made;
    });
    if (button.text() != *title) button.setText(*title);
    // Measured with the button's own font, so the frame fits the 12 pixel text.
    const double width = QFontMetricsF(button.font()).horizontalAdvance(*title);
    geometry.place(
        button, TaskControlRules::dateButtonFrame(block, geometry.writingLeft(), *line, width, geometry.pageWidth()));
    const QString tip = QStringLiteral("Plan task: ") + *title;
    if (button.toolTip() != tip) {
      button.setToolTip(tip);
      button.setAccessibleName(tip);
    }
    if (button.isEnabled() != editable) button.setEnabled(editable);
    if (button.isHidden()) button.show();
    button.refreshHover();
  }
  // A block that lost its dates away from the view keeps its hidden button
  // until the list changes shape.
  dateButtons_.retain(
      [&](const QString& id) { return banded.contains(id) || (dated_.contains(id) && !undatedNear.contains(id)); });
  // Buttons outside the band are hidden, not deleted, so scrolling back finds them ready.
  dateButtons_.forEach([&](const QString& id, EditorControlButton& button) {
    if (!banded.contains(id) && !button.isHidden()) button.hide();
  });

  // The plan button.
  TaskControlRules::PlanCandidates candidates;
  candidates.plannerBlock = plannerBlock_;
  candidates.hoveredBlock = controls_.hoveredBlock();
  candidates.controlBlock = controls_.gutter().controlBlockID();
  // The caret's block counts only while the text view is its window's focus widget; with the focus
  // in another field the button does not cling to the caret.
  if (view->window() && view->window()->focusWidget() == view) candidates.caretBlock = editor->currentID();
  // Only the candidates' blocks are collected, through the index, so planBlock() searches a
  // handful of blocks and not the whole writing.
  std::vector<Block> candidateBlocks;
  for (const std::optional<QString>* candidate :
       {&candidates.plannerBlock, &candidates.hoveredBlock, &candidates.controlBlock,
        &candidates.focusedPlanButtonBlock, &candidates.caretBlock})
    if (*candidate)
      if (const Block* block = blockWithID(*editor, **candidate)) candidateBlocks.push_back(*block);
  const std::optional<QString> target = TaskControlRules::planBlock(candidates, candidateBlocks);
  const std::optional<QRectF> line =
      target && editable && !editor->taskEditing ? geometry.lineRect(*target) : std::nullopt;
  plan_->setEnabled(editable);
  if (line) {
    // The id goes on before the button is shown, so the hover and click handlers find the right
    // block from the start.
    plan_->setProperty("blockID", *target);
    geometry.place(*plan_, TaskControlRules::planButtonFrame(geometry.writingRight(), *line));
    plan_->show();
    plan_->refreshHover();
  } else {
    plan_->hide();
    // Without an id the handlers and taskControlBlockID() treat the button as belonging to no
    // block.
    plan_->setProperty("blockID", QString());
  }
}

void TaskControls::enterTaskRow() {
  if (plan_) plan_->hide();
  dateButtons_.clear();
  updateTaskRowLayout();
}

void TaskControls::updateTaskRowLayout() {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor || !editor->taskEditing) return;
  const double inset = view->pageGeometry().verticalInset;
  // The insets come off here and are added back by taskRowHeight(), so that only the text's height
  // is rounded up. With an inset of 4, a document height of 30.4 leaves 22.4, which becomes 23 + 8
  // = 31.
  const double used = view->document()->documentLayout()->documentSize().height() - 2 * inset;
  const double height = TaskControlRules::taskRowHeight(std::max(used, 0.0), inset);
  // An unchanged height is not reported again. Without a listener the height is not recorded
  // either, so the first call after one is set still reports it.
  if (height == reportedHeight_ || !controls_.taskHeightChanged) return;
  reportedHeight_ = height;
  // Reported after the layout that measured it.
  onNextTurn(view, [report = controls_.taskHeightChanged, height] { report(height); });
}

std::optional<QString> TaskControls::taskControlBlockID(QPointF point) const {
  const BlockTextView* view = controls_.view();
  if (!view) return std::nullopt;
  const OverlayGeometry geometry(*view);
  const QRectF bounds(0, 0, geometry.pageWidth(), view->document()->documentLayout()->documentSize().height());
  if (!bounds.contains(point)) return std::nullopt;
  std::optional<QString> found;
  dateButtons_.forEach([&](const QString& id, EditorControlButton& button) {
    // The walk cannot be stopped, so `found` guards it: where buttons overlap, the one created
    // first wins. Button frames are in the viewport and the point in the document, hence the
    // conversion.
    if (!found && !button.isHidden() && geometry.toDocument(QRectF(button.geometry())).contains(point)) found = id;
  });
  if (found) return found;
  if (!plan_ || plan_->isHidden() || !plan_->parentWidget()) return std::nullopt;
  const QString id = plan_->property("blockID").toString();
  if (id.isEmpty()) return std::nullopt;
  const std::optional<QRectF> frame = geometry.blockFrame(id);
  if (!frame) return std::nullopt;
  const QRectF button = geometry.toDocument(QRectF(plan_->geometry()));
  const double left = geometry.writingLeft();
  // Joins the block's band and the button into one area, so the pointer can cross the gap between
  // them without losing the block. With a left edge of 100, a block from 200 to 260 and a button
  // from 198 to 222 ending at 728, the bridge starts at (100, 198) and is 628 wide and 62 high.
  const QRectF bridge(left, std::min(button.top(), frame->top()), std::max(button.right() - left, 0.0),
                      std::max(button.bottom(), frame->bottom()) - std::min(button.top(), frame->top()));
  if (button.contains(point) || bridge.contains(point)) return id;
  return std::nullopt;
}

void TaskControls::planTask(const QString& blockID, QWidget* anchor) {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor || view->isReadOnly()) return;
  const std::vector<Block>& blocks = editor->lastBlocks();
  // The id comes from a button and may be older than the list, so the block must still exist and
  // still be a to-do.
  if (std::ranges::none_of(blocks,
                           [&](const Block& block) { return block.id == blockID && block.kind == BlockKind::todo; }))
    return;
  // Input-method text is committed before the planner opens, so the composition does not stay open
  // in the text behind it.
  if (view->hasMarkedText()) view->commitMarkedText();
  if (!presenter_ || editor->store().readOnly()) return;
  // Recorded before the presenter is asked, so an update running while the planner opens already
  // keeps the plan button on this block. If the planner does not open, the record is taken back.
  plannerBlock_ = blockID;
  if (!presenter_->showPlanner(blockID, anchor)) plannerBlock_.reset();
  update();
}

void TaskControls::plannerClosed() {
  // Does nothing when no planner is recorded, as after closeStalePlanner() has cleared it.
  if (!plannerBlock_) return;
  plannerBlock_.reset();
  // The presenter gives the caret back, only when it had it.
  controls_.hover().refreshBlockHover();
  // With the planner's claim gone, this lets the button move on to the hovered block or the
  // caret's, or hide.
  update();
}

} // namespace velmora
