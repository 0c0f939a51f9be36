#pragma once
// What a child program says about the Account page for the parent test to
// act on: once each line, "tab-account X Y", "use-email X Y", "email X Y",
// "code X Y", "connect X Y" (a control's centre on the screen, said again
// when the control is made anew), "signed-in <e-mail>", "devices <count>
// <this-computer count>", "review X Y", "sheet <versions>" with
// "version-<n> X Y" for each card and "keep-selected X Y", and, once the
// sheet went, "sheet closed".

#include "tests/Velmora/shell/ProgramChild.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/SettingsView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/sync/views/SyncReviewSheet.h"
#include "Velmora/sync/views/SyncSettingsView.h"
#include "Velmora/sync/views/SyncSignInPages.h"

#include <QLabel>
#include <QLineEdit>

#include <QPointer>

#include <map>
#include <set>

namespace velmora::testing {

class AccountChildReports {
public:
  void say(const QString& line) {
    if (!said_.insert(line).second) return;
    if (line.startsWith(QStringLiteral("sheet "))) sheetSaid_ = true;
    childSay(line);
  }
  // Said again whenever the control under `name` is another widget (a
  // control rebuilt with its page; a freed widget's address may come back)
  // or moved. `at` is a point inside the widget (its centre when none is
  // given).
  void place(const QString& name, QWidget* widget, std::optional<QPoint> at = std::nullopt) {
    if (!widget || !widget->isVisible() || !widget->isEnabled()) return;
    const QPoint point = widget->mapToGlobal(at.value_or(widget->rect().center()));
    auto& [shown, where] = placed_[name];
    if (shown == widget && where == point) return;
    shown = widget;
    where = point;
    said_.erase(QStringLiteral("%1 %2 %3").arg(name).arg(point.x()).arg(point.y()));
    say(QStringLiteral("%1 %2 %3").arg(name).arg(point.x()).arg(point.y()));
  }

  // The control went out of sight: it is said again when it shows.
  void forget(const QString& name) { placed_.erase(name); }

  bool saidSheet() const { return sheetSaid_; }

private:
  bool sheetSaid_ = false;
  std::set<QString> said_;
  std::map<QString, std::pair<QPointer<QWidget>, QPoint>> placed_;
};

inline void reportAccountScreens(ShellApplication& shell, AccountChildReports& reports) {
  SettingsView* settings = shell.rootView() ? shell.rootView()->settingsView() : nullptr;
  if (!settings || !settings->isVisible() || !settings->tabs()) return;
  reports.place(QStringLiteral("tab-account"), settings->tabs()->option(1));
  auto* page = settings->findChild<SyncSettingsView*>();
  if (!page || !page->isVisible()) return;
  if (page->form() == SyncSettingsView::Form::signIn && page->signInPages()) {
    SyncSignInPages* pages = page->signInPages();
    reports.place(QStringLiteral("use-email"), pages->useEmailButton());
    reports.place(QStringLiteral("email"), pages->emailField());
    reports.place(QStringLiteral("code"), pages->codeField());
    reports.place(QStringLiteral("connect"), pages->connectButton());
    return;
  }
  if (page->form() != SyncSettingsView::Form::signedIn) return;
  reports.say(QStringLiteral("signed-in ") + (page->emailLabel() ? page->emailLabel()->text() : QString()));
  int devices = 0;
  for (QWidget* entry : page->findChildren<QWidget*>())
    if (entry->objectName().startsWith(QStringLiteral("account-device-")) &&
        entry->objectName() != QStringLiteral("account-device-this-computer") && entry->isVisible())
      ++devices;
  const auto here = page->findChildren<QLabel*>(QStringLiteral("account-device-this-computer"));
  if (devices > 0) reports.say(QStringLiteral("devices %1 %2").arg(devices).arg(here.size()));
  reports.place(QStringLiteral("review"), page->reviewButton());
  if (SyncReviewSheet* sheet = page->reviewSheet(); sheet && sheet->isVisible()) {
    reports.say(QStringLiteral("sheet %1").arg(sheet->versionButtons().size()));
    for (std::size_t i = 0; i < sheet->versionButtons().size(); ++i)
      reports.place(QStringLiteral("version-%1").arg(i), sheet->versionButtons()[i]);
    reports.place(QStringLiteral("keep-selected"), sheet->keepSelectedButton());
  } else if (page->reviewSheet() == nullptr && reports.saidSheet()) {
    reports.say(QStringLiteral("sheet closed"));
  }
}

} // namespace velmora::testing
