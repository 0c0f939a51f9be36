#pragma once
// What the Account page shows, said in the window's log ("velmora.window")
// for tests that drive the real program from outside: which part shows
// ("account page shows the sign-in at step email", "… the account
// writer@example.com"), where each control a person would use is ("account
// control \"Use email\" at X,Y in the window", the window's coordinates),
// the problem sentences and the Sync row's status as they change. Each
// line is said once per change, after the page's layout settled; nothing is
// said while the log is off.

#include <QObject>
#include <QPoint>
#include <QString>

#include <map>
#include <optional>

namespace velmora {

class SyncSettingsView;

class AccountPageReport final : public QObject {
public:
  explicit AccountPageReport(SyncSettingsView& page);

  // Says what changed once the current event is over.
  void saySoon();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void say();
  void sayIfChanged(std::optional<QString>& said, const std::optional<QString>& now, const char* subject);

  SyncSettingsView& page_;
  bool due_ = false;
  QString shows_;
  std::map<QString, QPoint> places_;
  std::optional<QString> signInIssue_;
  std::optional<QString> syncIssue_;
  std::optional<QString> status_;
};

} // namespace velmora
