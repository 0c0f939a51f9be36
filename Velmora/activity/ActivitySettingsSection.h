#pragma once
// The "History" section of the Library settings page, built like its
// neighbours (a settings section of rows, each a title, its detail and a
// control): at its top the history-sync notice when the library is
// connected to a sync account and the application syncs; then "Record
// history" and "Include opened items" with their switches, and "Clear
// history" with its "Clear history…" button, which asks first. It draws
// what its controller says and hands every change to it; nothing is kept
// here. Placed on the settings page by that page.

#include "Velmora/activity/ActivitySettingsController.h"
#include "Velmora/controls/look/ControlPalette.h"

#include <QWidget>

namespace velmora {

class ActivitySyncController;
class ActivitySyncNotice;
class ControlButton;
class SettingsRow;
class SettingsSection;
class SettingsSwitch;

class ActivitySettingsSection final : public QWidget {
  Q_OBJECT
public:
  // All must outlive the section. `sync`: the application's history
  // exchange; null when it has no sync controller.
  ActivitySettingsSection(AppStore& store, ClearHistoryPresenter& presenter, Appearance appearance,
                          ActivitySyncController* sync, QWidget* parent = nullptr);

  ActivitySettingsController& controller() { return *controller_; }
  SettingsSection* section() const { return section_; }
  // The notice; null without a sync controller.
  ActivitySyncNotice* syncNotice() const { return notice_; }
  SettingsRow* recordRow() const { return recordRow_; }
  SettingsRow* openedRow() const { return openedRow_; }
  SettingsRow* clearRow() const { return clearRow_; }
  SettingsSwitch* recordSwitch() const { return record_; }
  SettingsSwitch* openedSwitch() const { return opened_; }
  ControlButton* clearButton() const { return clear_; }

private:
  void refresh();

  ActivitySettingsController* controller_;
  SettingsSection* section_ = nullptr;
  ActivitySyncNotice* notice_ = nullptr;
  SettingsRow* recordRow_ = nullptr;
  SettingsRow* openedRow_ = nullptr;
  SettingsRow* clearRow_ = nullptr;
  SettingsSwitch* record_ = nullptr;
  SettingsSwitch* opened_ = nullptr;
  ControlButton* clear_ = nullptr;
};

} // namespace velmora
