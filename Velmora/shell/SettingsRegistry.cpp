/*
 * Turns each settings page into its tab title and back, and hands out the section factories
 * registered for a page in the order they were added.
 */
#include "Velmora/shell/SettingsRegistry.h"

namespace velmora {

QString settingsPageTitle(SettingsPage page) {
  switch (page) {
  case SettingsPage::general: return QStringLiteral("General");
  case SettingsPage::account: return QStringLiteral("Account");
  case SettingsPage::intelligence: return QStringLiteral("AI");
  case SettingsPage::library: return QStringLiteral("Library");
  }
  return {};
}

std::optional<SettingsPage> settingsPageFromTitle(const QString& title) {
  // Compares against settingsPageTitle itself, so each title is spelled in one place; the match is
  // case-sensitive, so "ai" finds nothing.
  for (SettingsPage page : kSettingsPages)
    if (settingsPageTitle(page) == title) return page;
  return std::nullopt;
}

std::vector<SettingsSectionFactory> SettingsRegistry::sections(SettingsPage page) const {
  std::vector<SettingsSectionFactory> found;
  for (const Entry& entry : entries_)
    if (entry.page == page) found.push_back(entry.factory);
  return found;
}

} // namespace velmora
