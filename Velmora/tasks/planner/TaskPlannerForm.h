#pragma once
// The task planner's form: a 336-point column with the title, a scrolling
// area of fields (the date's purpose, a typed date, quick choices, a month
// calendar and, for one task, the reminder), the error line and Cancel and
// Apply. It is built from the program's own controls: the page segments,
// the date fields and check boxes of the date pop-ups, their month
// calendar and the toolbar's button looks. Every control reads and writes
// TaskPlannerState; the form is brought in line with the state after each
// change, its own updates marked so they never act as the user's. The
// calendar marks no day while the current field has none.
//
// Its height follows its content up to `maximumHeight`; past that only the
// fields scroll, so the title, the error and the buttons stay in view, and
// the text field holding the keyboard is kept in sight at the bottom of the
// visible fields (when Tab or the program gives it the keyboard, and when
// the visible fields change height; a field clicked stays where it is,
// under the pointer). Escape and Cancel close without writing; Return in
// either text field applies, like Apply.

#include "Velmora/controls/look/ViewportFilter.h"

#include "Velmora/controls/look/FloatingContentView.h"
#ifndef Q_MOC_RUN
#include "Velmora/tasks/TaskPlannerState.h"
#endif

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class ControlButton;
class DateCalendarView;
class DatePickerField;
class PageSegments;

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
  PageSegments* purpose() const { return purpose_; }
  DatePickerField* dateInput() const { return date_; }
  DatePickerField* timeInput() const { return time_; }
  QLineEdit* dateField() const;
  QLineEdit* timeField() const;
  DateCalendarView* calendar() const { return calendar_; }
  ControlButton* quickChoice(int index) const { return quick_[static_cast<std::size_t>(index)]; }
  QCheckBox* remindMe() const;
  QAbstractButton* applyButton() const;
  QAbstractButton* cancelButton() const;
  QLabel* errorLine() const { return error_; }
  QLabel* zone() const { return zone_; }
  QScrollArea* fields() const { return scroll_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum class Input { date, time };

  // The form top to bottom: the title, the scrolling fields (the date's
  // purpose, the date, the reminder) and the buttons.
  void build();
  QVBoxLayout* buildScroll();
  void buildPurpose(QVBoxLayout* fields);
  void buildDateEntry(QVBoxLayout* fields);
  QWidget* buildReminder();
  QWidget* buildReminderDetails();
  QHBoxLayout* buildReminderTime();
  QHBoxLayout* buildButtons();
  void sync();
  void relayout();
  void applyNow();
  void focusChanged(Input input, bool focused);
  // The focused text field, its bottom at the bottom of the visible fields.
  void revealFocused();

  std::unique_ptr<TaskPlannerState> state_;
  Appearance appearance_;
  double maximumHeight_;
  int ideal_ = 0;
  bool applying_ = false;
  std::optional<Input> focusedInput_;

  QLabel* title_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* fieldsContent_ = nullptr;
  PageSegments* purpose_ = nullptr;
  QWidget* reminderHeader_ = nullptr;
  QLabel* chosen_ = nullptr;
  DatePickerField* date_ = nullptr;
  std::array<ControlButton*, 3> quick_{};
  DateCalendarView* calendar_ = nullptr;
  QWidget* reminder_ = nullptr;
  QCheckBox* remind_ = nullptr;
  QWidget* reminderDetails_ = nullptr;
  ControlButton* reminderDay_ = nullptr;
  DatePickerField* time_ = nullptr;
  QLabel* zone_ = nullptr;
  QCheckBox* follow_ = nullptr;
  QLabel* chipLine_ = nullptr;
  QComboBox* chipPicker_ = nullptr;
  QLabel* removedNotice_ = nullptr;
  QLabel* orderNotice_ = nullptr;
  QLabel* error_ = nullptr;
  ControlButton* cancel_ = nullptr;
  ControlButton* apply_ = nullptr;
  ViewportFilter scrollFilter_; // last, so it goes first
};

} // namespace velmora
