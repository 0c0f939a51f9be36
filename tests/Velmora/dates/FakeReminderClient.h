#pragma once
// A notification service the test answers by hand: every asynchronous call
// waits until the test completes it, so a test can act in the middle of a
// pass. Also a host standing for the store.

#include "Velmora/dates/ReminderHost.h"
#include "Velmora/dates/ReminderNotificationClient.h"
#include "core/foundation/Pending.h"

#include <QCoreApplication>

#include <deque>
#include <memory>

namespace velmora::testing {

class FakeReminderClient final : public ReminderNotificationClient {
public:
  NotificationAuthorization status = NotificationAuthorization::authorized;
  std::vector<ReminderRequest> waiting; // the service's pending requests
  std::vector<ReminderRequest> added;
  std::vector<QStringList> removals;
  // When set, adds wait for completeAdd(); otherwise they succeed at once.
  bool holdAdds = false;
  std::optional<QString> failAdds;

  Pending<NotificationAuthorization> authorization() override { return fulfilled(status); }
  int authorizationRequests = 0;
  // What a permission request decides, and its failure.
  NotificationAuthorization decides = NotificationAuthorization::authorized;
  std::optional<QString> failRequest;
  Pending<std::expected<bool, QString>> requestAuthorization() override {
    ++authorizationRequests;
    if (failRequest) return fulfilled(std::expected<bool, QString>(std::unexpected(*failRequest)));
    status = decides;
    return fulfilled(std::expected<bool, QString>(true));
  }
  Pending<std::vector<ReminderRequest>> pendingRequests() override { return fulfilled(waiting); }
  Pending<std::expected<void, QString>> add(const ReminderRequest& request) override {
    added.push_back(request);
    std::erase_if(waiting, [&](const ReminderRequest& r) { return r.identifier == request.identifier; });
    waiting.push_back(request);
    auto promise = std::make_shared<Promise<std::expected<void, QString>>>();
    Pending<std::expected<void, QString>> future = promise->pending();
    heldAdds.push_back(promise);
    if (!holdAdds) completeAdds();
    return future;
  }
  void remove(const QStringList& identifiers) override {
    removals.push_back(identifiers);
    std::erase_if(waiting, [&](const ReminderRequest& r) { return identifiers.contains(r.identifier); });
  }

  void completeAdds() {
    while (!heldAdds.empty()) {
      auto promise = heldAdds.front();
      heldAdds.pop_front();
      promise->fulfil(failAdds ? std::expected<void, QString>(std::unexpected(*failAdds))
                               : std::expected<void, QString>());
    }
  }
  std::size_t heldCount() const { return heldAdds.size(); }

private:
  std::deque<std::shared_ptr<Promise<std::expected<void, QString>>>> heldAdds;
};

class FakeReminderHost final : public ReminderHost {
public:
  Collection collection;
  bool inRecovery = false;
  std::int64_t revision = 1;
  std::optional<QString> shownNotice;
  bool settingsShown = false;

  const Collection& library() const override { return collection; }
  bool recovering() const override { return inRecovery; }
  std::int64_t writingRevision() const override { return revision; }
  std::optional<QString> notice() const override { return shownNotice; }
  void setNotice(std::optional<QString> notice) override { shownNotice = std::move(notice); }
  bool showingReminderSettings() const override { return settingsShown; }
};

} // namespace velmora::testing
