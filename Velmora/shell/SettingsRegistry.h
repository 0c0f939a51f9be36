#pragma once
// The settings pages' tab titles, and the sections other parts of the
// application add to them. A part registers a factory for its section with
// the page it belongs on; the settings screen makes the section each time it
// builds that page. Registered sections follow the page's own sections on
// General and Account and come first on Library, so the activity history
// leads the Library page as it should.

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreValues.h"
#endif

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class QWidget;

namespace velmora {

class AppStore;

// The tab order.
inline constexpr std::array<SettingsPage, 4> kSettingsPages{SettingsPage::general, SettingsPage::account,
                                                            SettingsPage::intelligence, SettingsPage::library};

// "General", "Account", "AI" or "Library".
QString settingsPageTitle(SettingsPage page);
// Exactly one of those four titles gives its page; anything else nothing.
std::optional<SettingsPage> settingsPageFromTitle(const QString& title);

struct SettingsSectionContext {
  AppStore& store;
  Appearance appearance;
  // The settings screen while it shows: state a section keeps across its
  // page being rebuilt lives on it (null where there is no screen).
  QObject* screen = nullptr;
};

// Makes the section's widget, a child of `parent`.
using SettingsSectionFactory = std::function<QWidget*(const SettingsSectionContext&, QWidget* parent)>;

class SettingsRegistry {
public:
  void add(SettingsPage page, SettingsSectionFactory factory) { entries_.push_back({page, std::move(factory)}); }
  std::vector<SettingsSectionFactory> sections(SettingsPage page) const;

private:
  struct Entry {
    SettingsPage page;
    SettingsSectionFactory factory;
  };
  std::vector<Entry> entries_;
};

} // namespace velmora
