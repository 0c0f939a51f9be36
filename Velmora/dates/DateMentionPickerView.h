#pragma once
// The form inside the date-and-reminder panel, 320 wide: the typed date,
// Today / Tomorrow / Next week, the month calendar, "Remind me", the time
// row (while the reminder is on), a message line and the buttons. It owns
// no logic: the controller sets every text and state and keeps the panel's
// height equal to idealHeight().

#include "Velmora/controls/look/ControlPalette.h"

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;

namespace velmora {

class DateCalendarView;
class DatePickerButton;
class DatePickerCheckbox;
class DatePickerInput;
struct Timestamp;

class DateMentionPickerView final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 320;

  DateMentionPickerView(std::function<Timestamp()> now, Appearance appearance, QWidget* parent = nullptr);

  DatePickerInput* dateInput() const { return dateInput_; }
  DateCalendarView* calendarView() const { return calendar_; }
  DatePickerButton* todayButton() const { return today_; }
  DatePickerButton* tomorrowButton() const { return tomorrow_; }
  DatePickerButton* nextWeekButton() const { return nextWeek_; }
  DatePickerCheckbox* reminderBox() const { return reminder_; }
  QLabel* timeLabel() const { return timeLabel_; }
  QLabel* zoneLabel() const { return zone_; }
  DatePickerInput* timeInput() const { return timeInput_; }
  QLabel* infoLabel() const { return info_; }
  DatePickerButton* submitButton() const { return submit_; }
  DatePickerButton* removeButton() const { return remove_; }
  DatePickerButton* cancelButton() const { return cancel_; }

  bool showsTime() const { return showsTime_; }
  void setShowsTime(bool shows);
  void setInfo(const QString& text);

  // 32 per week row + 236, +40 with the time row, +34 with a message.
  int idealHeight() const;
  void layoutNow();

  // Escape that no control took.
  std::function<void()> cancel;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  Appearance appearance_;
  DatePickerInput* dateInput_ = nullptr;
  DateCalendarView* calendar_ = nullptr;
  DatePickerButton* today_ = nullptr;
  DatePickerButton* tomorrow_ = nullptr;
  DatePickerButton* nextWeek_ = nullptr;
  DatePickerCheckbox* reminder_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QLabel* zone_ = nullptr;
  DatePickerInput* timeInput_ = nullptr;
  QLabel* info_ = nullptr;
  DatePickerButton* submit_ = nullptr;
  DatePickerButton* remove_ = nullptr;
  DatePickerButton* cancel_ = nullptr;
  QFrame* divider_ = nullptr;
  bool showsTime_ = false;
};

} // namespace velmora
