#pragma once
// The "History" section of the Library settings page: recording on or off,
// whether opened items are recorded, and clearing the history after a
// confirmation. It draws what its controller says and hands every change to
// it; nothing is kept here. Placed on the settings page by that page.

#include "Velmora/activity/ActivitySettingsController.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora {

class SettingsSwitch;

class ActivitySettingsSection final : public QWidget {
  Q_OBJECT
public:
  // Both must outlive the section.
  ActivitySettingsSection(AppStore& store, ClearHistoryPresenter& presenter, QWidget* parent = nullptr);

  ActivitySettingsController& controller() { return *controller_; }
  SettingsSwitch* recordSwitch() const { return record_; }
  SettingsSwitch* openedSwitch() const { return opened_; }
  QPushButton* clearButton() const { return clear_; }

private:
  void refresh();

  ActivitySettingsController* controller_;
  SettingsSwitch* record_;
  SettingsSwitch* opened_;
  QPushButton* clear_;
};

} // namespace velmora
