/*
 * Builds a sheet for editing one task in place and keeps it in step with the store. Library
 * changes update the editor and then run refresh(), which reads the block again by its id and sets
 * the check box and plan button from it. The box, the plan button and Escape go through toggle(),
 * togglePlanner() and escape(), while the ways of closing end in the replaceable dismiss callback.
 * The planner's visible state belongs to the presentation object: code asks it to change, and
 * presentPlanner() opens or closes the pop-up in answer.
 */
#include "Velmora/tasks/views/compose/QuickTaskEditor.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/Popover.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/assembly/EditorAssembly.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/TaskComposerRules.h"
#include "Velmora/store/TaskOperations.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/planner/TaskPlannerForm.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"
#include "Velmora/tasks/views/compose/TaskCheckControl.h"
#include "Velmora/tasks/views/compose/TaskOverlay.h"

#include "core/foundation/NextTurn.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"
#include "core/model/TaskDateSummary.h"

#include <QHBoxLayout>
#include <QInputEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kSheetWidth = 480;

} // namespace

QuickTaskEditor::QuickTaskEditor(AppStore& store, TaskListSession* session, QString taskID, Appearance appearance,
                                 QWidget* parent)
    : FloatingContentView(appearance, parent),
      store_(store),
      session_(session),
      taskID_(std::move(taskID)),
      appearance_(appearance) {
  setObjectName(QStringLiteral("quick-task"));
  setAccessibleName(QStringLiteral("Quick task"));
  setFocusPolicy(Qt::ClickFocus);
  setFixedWidth(kSheetWidth);

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(20, 20, 20, 20);
  stack->setSpacing(16);
  // The layout holds the sheet at its size hint, so a taller text view makes the whole sheet grow
  // without a resize call.
  stack->setSizeConstraint(QLayout::SetFixedSize);

  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  first->setAlignment(Qt::AlignTop);
  check_ = new TaskCheckControl(appearance_, this);
  check_->setObjectName(QStringLiteral("quick-task-complete"));
  check_->setAction([this] { toggle(); });
  first->addWidget(check_, 0, Qt::AlignTop);

  BlockEditorOptions options;
  options.compact = true;
  options.topInset = 4;
  options.taskEditing = true;
  options.appearance.dark = appearance_ == Appearance::dark;
  assembly_ = std::make_unique<EditorAssembly>(store_, ContentRef::block(taskID_), options, *this,
                                               EditorReach::taskText, nullptr);
  EditorControls& controls = assembly_->controls();
  controls.taskHeightChanged = [this](double height) { takeReportedHeight(height); };
  // The session's editing is ended here as well as in the default dismiss, so it still ends when a
  // caller has replaced that callback.
  controls.taskEditingEnded = [this] {
    if (session_) session_->endEditing();
    if (dismiss) dismiss();
  };
  // 480 less the two side margins of 20, another 24 and the row's spacing of 8 leaves 408 for the
  // text. The height starts at the minimum of 44 and changes only through takeReportedHeight().
  editor()->textView()->setFixedSize(kSheetWidth - 40 - 24 - 8, int(height_));
  first->addWidget(editor()->textView(), 1, Qt::AlignTop);
  stack->addLayout(first);

  auto* second = new QHBoxLayout;
  second->setSpacing(12);
  plan_ = ControlButton::toolbarAction(QStringLiteral("Plan task"), ControlEmphasis::quiet, true, this);
  plan_->setObjectName(QStringLiteral("quick-task-plan"));
  plan_->setIcon(symbolIcon(QStringLiteral("calendar"), primaryLabelColor(appearance_)));
  // As wide as its symbol and words in the font it is drawn in, which the
  // window's style may set after it is made.
  plan_->setMinimumSize(0, 0);
  plan_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  plan_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  plan_->installEventFilter(this);
  // The filter keeps only mouse button events, which makes the cast to QInputEvent valid. With no
  // mouse event seen yet, null is passed.
  connect(plan_, &QAbstractButton::clicked, this,
          [this] { togglePlanner(planPress_ ? static_cast<const QInputEvent*>(planPress_.get()) : nullptr); });
  second->addWidget(plan_);
  second->addStretch(1);
  second->addSpacing(12);
  done_ = ControlButton::toolbarAction(QStringLiteral("Done"), ControlEmphasis::secondary, true, this);
  done_->setObjectName(QStringLiteral("quick-task-done"));
  done_->setToolTip(QStringLiteral("Finish editing · Return"));
  connect(done_, &QAbstractButton::clicked, this, [this] {
    if (dismiss) dismiss();
  });
  second->addWidget(done_);
  stack->addLayout(second);

  presentation_ = new PopoverPresentation(this);
  connect(presentation_, &PopoverPresentation::presentedChanged, this, &QuickTaskEditor::presentPlanner);

  // The flag makes a second call do nothing, since several paths can ask for closing. Deletion is
  // deferred because this runs inside signals of the sheet's own children and inside a function
  // object the sheet owns.
  dismiss = [this] {
    if (dismissed_) return;
    dismissed_ = true;
    if (session_) session_->endEditing();
    hide();
    deleteLater();
  };

  connect(&store_, &AppStore::libraryChanged, this, [this] {
    if (!editor()->detached()) editor()->update();
    refresh();
  });
  connect(&store_, &AppStore::editorRequestsChanged, this, [this] {
    if (!editor()->detached()) editor()->update();
  });
  connect(&store_, &AppStore::readOnlyChanged, this, &QuickTaskEditor::refresh);
  const Collection& library = store_.archive().collection;
  // Set before the first refresh(), which closes the sheet only on a change from available to
  // unavailable. A task already gone at opening therefore shows disabled controls and does not
  // dismiss the sheet.
  available_ = library.blocks.contains(taskID_) && isAvailable(library, ContentRef::block(taskID_));
  refresh();
}

QuickTaskEditor::~QuickTaskEditor() {
  if (planner_) planner_->close();
}

BlockEditor* QuickTaskEditor::editor() const {
  return &assembly_->editor();
}

// The sheet is made without a parent. If the overlay refuses it, it is deleted here, the session's
// editing is ended and the caller gets null. Focus is given only after the sheet has been placed.
QuickTaskEditor* QuickTaskEditor::present(AppStore& store, TaskListSession* session, const QString& taskID,
                                          QWidget* screen, Appearance appearance) {
  auto* sheet = new QuickTaskEditor(store, session, taskID, appearance);
  if (!TaskOverlay::sheet(sheet, screen)) {
    if (session) session->endEditing();
    delete sheet;
    return nullptr;
  }
  sheet->editor()->textView()->setFocus(Qt::PopupFocusReason);
  return sheet;
}

TaskPlannerPopover* QuickTaskEditor::planner() const {
  return planner_;
}

bool QuickTaskEditor::plannerShown() const {
  return presentation_->isPresented() && planner_;
}

// Safe to call at any time, as a missing block falls back to the default title, an unchecked box
// and no date summary. Both controls need a writable store and an available task.
void QuickTaskEditor::refresh() {
  const Collection& library = store_.archive().collection;
  const Block* block = library.blocks.find(taskID_);
  const bool available = block && isAvailable(library, ContentRef::block(taskID_));
  const bool writable = !store_.readOnly();

  const QString text = block ? plainText(library, *block) : QString();
  check_->setTitle(text.isEmpty() ? QStringLiteral("Quick task") : text);
  check_->setTaskChecked(block && block->checked);
  check_->setEnabled(writable && available);

  const std::optional<QString> summary = block ? taskDateSummary(*block, storeDates(store_)) : std::nullopt;
  plan_->setText(summary.value_or(QStringLiteral("Plan task")));
  plan_->setAccessibleName(QStringLiteral("Plan task"));
  plan_->setAccessibleDescription(summary.value_or(QStringLiteral("No dates")));
  plan_->setToolTip(summary ? QStringLiteral("Plan task: ") + *summary
                            : QStringLiteral("Set a planned day, deadline, or reminder"));
  plan_->setEnabled(writable && available);

  if (available_ && !available) {
    // Gone by a deletion, the trash, an undo or sync: the sheet closes,
    // one event later so no signal is cut short by it.
    QPointer<QuickTaskEditor> self(this);
    onNextTurn(this, [self] {
      if (self && self->dismiss) self->dismiss();
    });
  }
  // Remembered last, so the closing above is queued once per disappearance, not again on each
  // later library change.
  available_ = available;
}

// Text still being composed by an input method is put into the block first, so the action that
// follows works on the full text.
void QuickTaskEditor::commitEditing() {
  if (!editor()->detached()) editor()->commitMarkedText();
}

void QuickTaskEditor::toggle() {
  if (store_.readOnly()) return;
  commitEditing();
  toggleTask(store_, taskID_);
  store_.renewEditorFocusToken();
}

void QuickTaskEditor::togglePlanner(const QInputEvent* event) {
  if (store_.readOnly()) return;
  commitEditing();
  presentation_->toggle(event);
}

// Runs on the presentation's signal, never directly. A planner that closes by itself comes back
// through here with false, which clears the pointer and the button's selected look.
void QuickTaskEditor::presentPlanner(bool presented) {
  if (!presented) {
    if (planner_) planner_->close();
    planner_ = nullptr;
    plan_->setSelected(false);
    return;
  }
  // Beside the button, in the window the sheet is in.
  planner_ = TaskPlannerPopover::show(store_, {taskID_}, plan_, std::nullopt, storeDates(store_), appearance_);
  // No pop-up came up, so the presented state is taken back, one turn later because its change
  // signal is still being delivered.
  if (!planner_) {
    onNextTurn(presentation_, [presentation = presentation_] { presentation->setPresented(false); });
    return;
  }
  plan_->setSelected(true);
  connect(planner_, &TaskPlannerPopover::closed, this, [this](bool) {
    // After the press that closed it has been seen, so that press does not
    // reopen it through the button.
    onNextTurn(presentation_, [presentation = presentation_] { presentation->setPresented(false); });
    store_.renewEditorFocusToken();
  });
}

// A report of 30 counts as 44. The unrounded value is stored, so the next report is compared with
// it and not with the whole pixels given to the view: 60.4 is kept while the view gets 60.
void QuickTaskEditor::takeReportedHeight(double height) {
  const double next = std::max(height, kMinimumEditorHeight);
  if (!heightChangeMatters(height_, next)) return;
  height_ = next;
  editor()->textView()->setFixedHeight(int(std::lround(next)));
}

void QuickTaskEditor::escape() {
  if (plannerShown()) {
    presentation_->setPresented(false);
    return;
  }
  if (dismiss) dismiss();
}

// Only a bare Escape is taken; with a modifier held it goes to the base class like other keys.
void QuickTaskEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    escape();
    return;
  }
  FloatingContentView::keyPressEvent(event);
}

void QuickTaskEditor::paintEvent(QPaintEvent* event) {
  FloatingContentView::paintEvent(event);
  // A hairline keeps the sheet apart from the page under it.
  QPainter painter(this);
  painter.setPen(appearance_ == Appearance::dark ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 38));
  // A one-pixel outline is drawn one pixel past the rectangle's width and height. Taking one off
  // each keeps the right and bottom edges inside the widget: at 480 wide they fall on columns 0
  // and 479.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Qt's event lives only during delivery, so a copy is kept for the clicked handler that follows.
// The release replaces the press, and the event still reaches the button because the base class's
// answer is returned.
bool QuickTaskEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == plan_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
    planPress_.reset(event->clone());
  return FloatingContentView::eventFilter(watched, event);
}

} // namespace velmora
