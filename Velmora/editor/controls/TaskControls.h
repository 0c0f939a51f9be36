#pragma once
// The controls of tasks in the editor: under each to-do with a planned day,
// a due day or a reminder, a task-date button showing that summary, 1 point
// below its last line and 28 points into its indent; and one plan button (a
// calendar) right of the column beside the to-do the planner, the pointer,
// the gutter or the caret points at, in that order. Both open the task
// planner (the task screens' presenter) for their block; a planner whose
// block stopped being a shown to-do, or whose editor stopped being
// editable, closes. The plan button's hit zone bridges the gap between the
// text and the button, so the pointer moving to it never leaves its block.
//
// A task row's editor (the task screens embed one per task) shows neither
// and reports its height, 24 to 180 points, on the next turn.
//
// The rules are pure functions; TaskControls keeps the buttons. GUI thread
// only.

#include "Velmora/editor/controls/OverlayRegistry.h"

#include "core/model/Block.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>

#include <cstdint>

#include <optional>
#include <span>

class QWidget;

namespace velmora {

class BlockEditorCoordinator;
class EditorControlButton;
class EditorControls;

namespace TaskControlRules {

// The task-date button under a block's last line (document coordinates),
// its title `titleWidth` points wide, in a view `boundsWidth` wide whose
// column starts at `writingLeft` (the same inset on the right).
QRectF dateButtonFrame(const Block& block, double writingLeft, const QRectF& lastLine, double titleWidth,
                       double boundsWidth);

struct PlanCandidates {
  std::optional<QString> plannerBlock;
  std::optional<QString> hoveredBlock;
  std::optional<QString> controlBlock;
  std::optional<QString> focusedPlanButtonBlock;
  std::optional<QString> caretBlock;
};
// The first candidate that names a to-do among `blocks`.
std::optional<QString> planBlock(const PlanCandidates& candidates, std::span<const Block> blocks);
// The plan button beside a block's first line, right of the column.
QRectF planButtonFrame(double writingRight, const QRectF& firstLine);
// The height a task row's editor reports for its text's height and inset.
double taskRowHeight(double usedHeight, double verticalInset);

} // namespace TaskControlRules

// What opens the task planner for a block, anchored on a control; the
// task screens provide it, and tell planClosed() when it closes.
class TaskPlannerPresenter {
public:
  virtual ~TaskPlannerPresenter() = default;
  // True when a planner now shows.
  virtual bool showPlanner(const QString& blockID, QWidget* anchor) = 0;
  virtual void closePlanner() = 0;
};

class TaskControls {
public:
  explicit TaskControls(EditorControls& controls) : controls_(controls) {}

  void update();
  // A task row's editor: no task controls, its height reported.
  void enterTaskRow();
  // The block whose task controls lie under a point (document coordinates).
  std::optional<QString> taskControlBlockID(QPointF point) const;

  void setPlannerPresenter(TaskPlannerPresenter* presenter) { presenter_ = presenter; }
  // Opens the planner for a to-do, anchored on `anchor`.
  void planTask(const QString& blockID, QWidget* anchor);
  // The planner closed.
  void plannerClosed();
  const std::optional<QString>& plannerBlockID() const { return plannerBlock_; }

  const OverlayRegistry<EditorControlButton>& dateButtons() const { return dateButtons_; }
  EditorControlButton* planButton() const { return plan_; }

private:
  void configurePlanButton();
  void closeStalePlanner(const BlockEditorCoordinator& editor, bool editable);
  void updateTaskRowLayout();

  EditorControls& controls_;
  OverlayRegistry<EditorControlButton> dateButtons_;
  QPointer<EditorControlButton> plan_;
  TaskPlannerPresenter* presenter_ = nullptr;
  std::optional<QString> plannerBlock_;
  double reportedHeight_ = -1;
  void followShape(const BlockEditorCoordinator& editor);
  // The block with `id` in the editor's list, found through an index kept
  // while the list keeps its shape (typing changes blocks in place).
  const Block* blockWithID(const BlockEditorCoordinator& editor, const QString& id);
  // The blocks with dates and each block's place in the list, kept while
  // the editor's list keeps its shape: a keystroke changes neither which
  // blocks there are nor (but for the typed one, whose button the pass
  // keeps) which have dates.
  QSet<QString> dated_;
  QHash<QString, std::size_t> places_;
  const void* datedEditor_ = nullptr;
  std::uint64_t datedGeneration_ = 0;
  bool datedKnown_ = false;
  // The summaries' words by block, each kept with the planning it was made
  // from while the clock's minute stands: formatting days is costly, the
  // gutter asks for every pointer move onto another block, and a keystroke
  // elsewhere changes no planning.
  struct Title {
    SharedOptional<TaskPlanning> task;
    std::optional<QString> words;
  };
  QHash<QString, Title> titles_;
  const void* titlesEditor_ = nullptr;
  std::int64_t titlesMinute_ = -1;
};

} // namespace velmora
