#pragma once
// One task edited outside its thought: a sheet inside the main window, over
// the tasks screen, with the completion box beside a compact editor of the
// task's own text (task editing: Return ends the edit), then "Plan task"
// (the planner pop-up for this one task, showing its date summary) and
// "Done". Every row is read from the library as it is now, so edits made
// elsewhere show at once; the sheet closes by itself when the task stops
// being available (deleted, trashed, its thought trashed, undone).
//
// Escape closes the planner when it shows, else the sheet. `dismiss` closes
// the sheet; by default it ends the session's editing and deletes the
// sheet.

#include "Velmora/controls/look/FloatingContentView.h"

#include <QInputEvent>
#include <QPointer>

#include <functional>
#include <memory>

namespace velmora {

class AppStore;
class BlockEditor;
class ControlButton;
class EditorAssembly;
class PopoverPresentation;
class TaskCheckControl;
class TaskListSession;
class TaskPlannerPopover;

class QuickTaskEditor final : public FloatingContentView {
  Q_OBJECT
public:
  static constexpr double kMinimumEditorHeight = 44;

  // `session` may be none (the sheet opened from outside the tasks screen).
  QuickTaskEditor(AppStore& store, TaskListSession* session, QString taskID, Appearance appearance,
                  QWidget* parent = nullptr);
  ~QuickTaskEditor() override;

  // Shows the sheet inside `screen`'s window, near the top of `screen` and
  // centred on it; it deletes itself once dismissed.
  static QuickTaskEditor* present(AppStore& store, TaskListSession* session, const QString& taskID, QWidget* screen,
                                  Appearance appearance);

  std::function<void()> dismiss;

  const QString& taskID() const { return taskID_; }
  TaskCheckControl* check() const { return check_; }
  ControlButton* planButton() const { return plan_; }
  ControlButton* doneButton() const { return done_; }
  BlockEditor* editor() const;
  double editorHeight() const { return height_; }
  TaskPlannerPopover* planner() const;
  bool plannerShown() const;

  // The completion box: the edit in progress first, then complete or reopen,
  // then the keyboard back to the text.
  void toggle();
  // The Plan task button, with the event that pressed it.
  void togglePlanner(const QInputEvent* event);
  // The text's height report: at least 44, applied past half a pixel.
  void takeReportedHeight(double height);

  // Escape: the planner when it shows, else the sheet.
  void escape();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();
  void commitEditing();
  void presentPlanner(bool presented);

  AppStore& store_;
  QPointer<TaskListSession> session_;
  QString taskID_;
  Appearance appearance_;
  std::unique_ptr<EditorAssembly> assembly_;
  TaskCheckControl* check_ = nullptr;
  ControlButton* plan_ = nullptr;
  ControlButton* done_ = nullptr;
  PopoverPresentation* presentation_ = nullptr;
  QPointer<TaskPlannerPopover> planner_;
  std::unique_ptr<QEvent> planPress_;
  double height_ = kMinimumEditorHeight;
  bool available_ = true;
  bool dismissed_ = false;
};

} // namespace velmora
