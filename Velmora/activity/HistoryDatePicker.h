#pragma once
// The history's jump-to-date picker: a field that reads typed dates, below it
// the guidance sentence or a button that goes to the recognised day, and the
// month calendar limited to the days that may be chosen. Return jumps to the
// recognised day, or marks the field invalid when there is none; typing
// again clears the mark. It knows nothing of the history: it is given the
// day in view, the draft and what to do with the chosen day.

#include "Velmora/controls/look/ControlPalette.h"

#include <QFrame>

#ifndef Q_MOC_RUN
#include "Velmora/activity/HistoryDateDraft.h"
#endif

#include <functional>

class QLabel;

namespace velmora {

class DateCalendarView;
class DatePickerInput;
class HistoryButton;

class HistoryDatePicker final : public QFrame {
  Q_OBJECT
public:
  HistoryDatePicker(Timestamp selected, HistoryDateDraft draft, std::function<void(Timestamp)> select,
                    std::function<Timestamp()> now, Appearance appearance, QWidget* parent = nullptr);

  DatePickerInput* input() const { return input_; }
  DateCalendarView* calendar() const { return calendar_; }
  QLabel* message() const { return message_; }
  HistoryButton* goButton() const { return go_; }
  const HistoryDateDraft& draft() const { return draft_; }
  bool submitted() const { return submitted_; }

  void setQuery(const QString& text);
  void submit();

private:
  void refresh();

  Timestamp selected_;
  HistoryDateDraft draft_;
  std::function<void(Timestamp)> select_;
  bool submitted_ = false;
  DatePickerInput* input_ = nullptr;
  QLabel* message_ = nullptr;
  HistoryButton* go_ = nullptr;
  DateCalendarView* calendar_ = nullptr;
};

} // namespace velmora
