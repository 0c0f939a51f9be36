/*
 * Answers the scheduler's questions straight from the store on each call and keeps no copy, so
 * every answer reflects the store at that moment.
 */
#include "Velmora/dates/ReminderHost.h"

#include "Velmora/store/AppStore.h"

namespace velmora {

const Collection& StoreReminderHost::library() const {
  return store_.archive().collection;
}

bool StoreReminderHost::recovering() const {
  return store_.readOnly() || store_.saving().error().has_value();
}

std::int64_t StoreReminderHost::writingRevision() const {
  return store_.revisions().canvasWriting;
}

std::optional<QString> StoreReminderHost::notice() const {
  return store_.interface().notice;
}

void StoreReminderHost::setNotice(std::optional<QString> notice) {
  store_.updateInterface([&](InterfaceState& state) { state.notice = std::move(notice); });
}

bool StoreReminderHost::showingReminderSettings() const {
  const InterfaceState& state = store_.interface();
  // Both conditions are needed: the page setting alone does not tell whether the settings are
  // showing.
  return state.showSettings && state.settingsPage == SettingsPage::general;
}

} // namespace velmora
