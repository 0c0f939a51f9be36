#pragma once
// The task planner's form: a 336-point column with the title, a scrolling
// area of fields (the date's purpose, a typed date, quick choices, a month
// calendar and, for one task, the reminder), the error line and Cancel and
// Apply. Every control reads and writes TaskPlannerState; the form is
// brought in line with the state after each change, its own updates marked
// so they never act as the user's.
//
// Its height follows its content up to `maximumHeight`; past that only the
// fields scroll, so the title, the error and the buttons stay in view.
// Escape and Cancel close without writing; Return in either text field
// applies, like Apply.

#include "Velmora/control-look/FloatingContentView.h"
#ifndef Q_MOC_RUN
#include "Velmora/tasks/TaskPlannerState.h"
#endif

#include <functional>
#include <memory>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace velmora {

class TaskPlannerForm final : public FloatingContentView {
  Q_OBJECT
public:
  static constexpr int kWidth = 336;

  TaskPlannerForm(AppStore& store, std::vector<QString> ids, DateEnvironment dates, Appearance appearance,
                  double maximumHeight, QWidget* parent = nullptr);
  ~TaskPlannerForm() override;

  TaskPlannerState& state() { return *state_; }
  void setMaximumPlannerHeight(double height);
  // The height the form asks for (capped).
  int idealHeight() const { return ideal_; }

  // Closes the planner: Cancel, Escape, a successful Apply.
  std::function<void()> dismiss = [] {};
  // The ideal height changed.
  std::function<void()> heightChanged = [] {};

  // Read by tests.
  QLabel* title() const { return title_; }
  QLineEdit* dateField() const { return date_; }
  QLineEdit* timeField() const { return time_; }
  QCheckBox* remindMe() const { return remind_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* cancelButton() const { return cancel_; }
  QLabel* errorLine() const { return error_; }
  QLabel* zone() const { return zone_; }
  QScrollArea* fields() const { return scroll_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void build();
  void sync();
  void relayout();
  void applyNow();

  std::unique_ptr<TaskPlannerState> state_;
  double maximumHeight_;
  int ideal_ = 0;
  bool applying_ = false;

  QLabel* title_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* fieldsContent_ = nullptr;
  QWidget* purpose_ = nullptr;
  QPushButton* plannedSegment_ = nullptr;
  QPushButton* dueSegment_ = nullptr;
  QWidget* reminderHeader_ = nullptr;
  QLabel* chosen_ = nullptr;
  QLineEdit* date_ = nullptr;
  QToolButton* clear_ = nullptr;
  QPushButton* today_ = nullptr;
  QPushButton* tomorrow_ = nullptr;
  QPushButton* nextWeek_ = nullptr;
  QCalendarWidget* calendar_ = nullptr;
  QWidget* reminder_ = nullptr;
  QCheckBox* remind_ = nullptr;
  QWidget* reminderDetails_ = nullptr;
  QPushButton* reminderDay_ = nullptr;
  QLineEdit* time_ = nullptr;
  QLabel* zone_ = nullptr;
  QCheckBox* follow_ = nullptr;
  QLabel* chipLine_ = nullptr;
  QComboBox* chipPicker_ = nullptr;
  QLabel* removedNotice_ = nullptr;
  QLabel* orderNotice_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
};

} // namespace velmora
