/*
 * Builds the rows once and afterwards only sets their state. A click goes to the controller, whose
 * changed() leads back to refresh(), so the switches end up showing the stored policy rather than
 * the click itself.
 */
#include "Velmora/activity/ActivitySettingsSection.h"

#include "Velmora/activity/ActivitySyncNotice.h"
#include "Velmora/activity/SettingsSwitch.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"

#include <QVBoxLayout>

namespace velmora {

// The controller, the layout and the section are Qt children of this widget and go with it, so the
// raw pointers own nothing. The controller learns only whether there is a sync controller, not
// which.
ActivitySettingsSection::ActivitySettingsSection(AppStore& store, ClearHistoryPresenter& presenter,
                                                 Appearance appearance, ActivitySyncController* sync, QWidget* parent)
    : QWidget(parent), controller_(new ActivitySettingsController(store, presenter, sync != nullptr, this)) {
  setObjectName(QStringLiteral("activitySettings"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  section_ = new SettingsSection(QStringLiteral("History"), appearance, this);
  layout->addWidget(section_);

  // The row is made whenever the application syncs, even if the library is not connected now;
  // refresh() then decides whether the notice is present.
  if (sync) {
    notice_ = new ActivitySyncNotice(*sync, appearance);
    section_->addRow(notice_);
  }
  record_ = new SettingsSwitch(QStringLiteral("Record history"));
  recordRow_ = new SettingsRow(QStringLiteral("Record history"),
                               QStringLiteral("Remember what you open and change in Velmora. Activity is kept for one "
                                              "year, then automatically removed."),
                               record_, appearance);
  section_->addRow(recordRow_);
  opened_ = new SettingsSwitch(QStringLiteral("Include opened items"));
  openedRow_ = new SettingsRow(QStringLiteral("Include opened items"),
                               QStringLiteral("Record deliberate visits as well as changes. Previews and automatic "
                                              "window restoration are excluded."),
                               opened_, appearance);
  section_->addRow(openedRow_);
  clear_ =
      makeSettingsActionButton(QStringLiteral("Clear history\u2026"), ControlEmphasis::secondary, false, appearance);
  clearRow_ = new SettingsRow(QStringLiteral("Clear history"),
                              QStringLiteral("Remove recorded titles, task labels, and actions. Your writing, tasks, "
                                             "and workspaces are kept."),
                              clear_, appearance);
  section_->addRow(clearRow_);

  // clicked() is emitted for the user's clicks but not for setChecked(), so refresh() can set the
  // switches without sending the value back to the store.
  connect(record_, &QAbstractButton::clicked, controller_, &ActivitySettingsController::setRecording);
  connect(opened_, &QAbstractButton::clicked, controller_, &ActivitySettingsController::setIncludeOpened);
  connect(clear_, &QAbstractButton::clicked, controller_, &ActivitySettingsController::requestClear);
  connect(controller_, &ActivitySettingsController::changed, this, &ActivitySettingsSection::refresh);
  // The controller has not signalled anything yet, so the first state is fetched by hand.
  refresh();
}

void ActivitySettingsSection::refresh() {
  const ActivitySettingsState state = controller_->state();
  setEnabled(state.usable);
  if (notice_) notice_->setPresent(state.showsSyncNotice);
  record_->setChecked(state.recording);
  opened_->setChecked(state.includeOpened);
  // Kept apart from the section's own setEnabled(): this value takes no account of read-only. In
  // Qt a disabled parent disables its children, and a child disabled by its own call stays so when
  // the parent is enabled again.
  opened_->setEnabled(state.includeOpenedUsable);
}

} // namespace velmora
