#pragma once
// The two views of the updater's state: the gold toolbar button, shown only
// while an update is offered or under way, which brings the update forward
// or restarts into it; and the "Updates" section of the settings, with the
// installed version, a one-line status, the check button and the automatic
// check switch. Both follow AppUpdates::changed().

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/shell/updates/AppUpdatePhase.h"

#ifndef Q_MOC_RUN
#include "core/foundation/Timestamp.h"
#endif

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;

namespace velmora {

class AppUpdates;
class ControlButton;
class SettingsRow;

struct UpdateButtonLook {
  QString title;
  QString symbol = QStringLiteral("arrow.down.circle");
  // The tooltip and the accessible name.
  QString help;

  friend bool operator==(const UpdateButtonLook&, const UpdateButtonLook&) = default;
};

// None in idle, checking, current and failed: the button is not there.
std::optional<UpdateButtonLook> updateButtonLook(const AppUpdatePhase& phase);
// The detail line of the settings' version row.
QString updateSettingsStatus(const AppUpdatePhase& phase, const std::optional<QString>& issue,
                             const std::optional<Timestamp>& lastChecked);
// "View update…" while an update is offered or under way, else "Check for updates…".
QString updateSettingsButtonTitle(const AppUpdatePhase& phase);

class AppUpdateButton final : public QWidget {
  Q_OBJECT
public:
  AppUpdateButton(AppUpdates& updates, bool compact, Appearance appearance, QWidget* parent = nullptr);
  ControlButton* button() const { return button_; }
  // Whether its container wants it at all (the toolbar only while the
  // sidebar is hidden); it shows only when also an update is offered.
  void setPresent(bool present);
  void refresh();

private:
  QPointer<AppUpdates> updates_;
  bool present_ = true;
  bool compact_;
  Appearance appearance_;
  ControlButton* button_ = nullptr;
};

class AppUpdateSettings final : public QWidget {
  Q_OBJECT
public:
  AppUpdateSettings(AppUpdates& updates, Appearance appearance, QWidget* parent = nullptr);
  SettingsRow* versionRow() const { return row_; }
  ControlButton* checkButton() const { return check_; }
  QCheckBox* automaticSwitch() const { return automatic_; }
  void refresh();

private:
  QPointer<AppUpdates> updates_;
  SettingsRow* row_ = nullptr;
  ControlButton* check_ = nullptr;
  QCheckBox* automatic_ = nullptr;
};

} // namespace velmora
