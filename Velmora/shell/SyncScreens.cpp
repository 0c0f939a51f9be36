/*
 * Registers a maker for the Account settings page and a handler that adds a sync row to each new
 * root view's sidebar. Both ask the shell for its sync controller only when they run, so
 * installing can come before the controller exists, and without one they add nothing.
 */
#include "Velmora/shell/SyncScreens.h"

#include "Velmora/library/views/LibrarySidebar.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/SettingsRegistry.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/sync/AccountSignIn.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/views/SyncSettingsView.h"
#include "Velmora/sync/views/SyncSidebarStatus.h"

namespace velmora {

namespace {

const QString kSignInName = QStringLiteral("account-sign-in");

// The screen's one sign-in model, made the first time its Account page is.
AccountSignIn& screenSignIn(ShellApplication& shell, SyncController& sync, QObject& screen) {
  // The screen itself remembers its model: it is found by type and name among the direct children.
  // A page rebuilt on the same screen therefore gets the same model, with its state, and the name
  // set below must stay the one searched for.
  if (auto* made = screen.findChild<AccountSignIn*>(kSignInName, Qt::FindDirectChildrenOnly)) return *made;
  auto* signIn = new AccountSignIn(sync, shell.store()->clock(), shell.accountBrowser(), {}, &screen);
  signIn->setObjectName(kSignInName);
  return *signIn;
}

} // namespace

void installSyncScreens(ShellApplication& shell) {
  shell.settingsSections().add(SettingsPage::account,
                               [&shell](const SettingsSectionContext& context, QWidget* host) -> QWidget* {
                                 SyncController* sync = shell.syncController();
                                 // The screen is required because it owns the sign-in model.
                                 if (!sync || !context.screen) return nullptr;
                                 AccountSignIn& signIn = screenSignIn(shell, *sync, *context.screen);
                                 return new SyncSettingsView(*sync, signIn, context.appearance, host);
                               });
  QObject::connect(&shell, &ShellApplication::rootViewMade, &shell, [&shell](RootView* view) {
    SyncController* sync = shell.syncController();
    if (!sync || !view->librarySidebar()) return;
    auto* row = new SyncSidebarStatus(
        *sync, [&shell] { shell.openSettings(SettingsPage::account); }, shell.appearance());
    view->librarySidebar()->addFooterWidget(row);
  });
}

} // namespace velmora
