#pragma once
// What the reminder scheduler reads and writes of the store: the library,
// whether it may be trusted (writable, no storage error), the writing
// revision, the notice banner and whether the settings page that holds the
// reminder section is on screen. A narrow seam so the scheduler's tests need
// no library on disk.

#include "core/model/Collection.h"

#include <QString>

#include <optional>

namespace velmora {

class AppStore;

class ReminderHost {
public:
  virtual ~ReminderHost() = default;
  virtual const Collection& library() const = 0;
  // Read-only or a storage error: passes stop and retry waits.
  virtual bool recovering() const = 0;
  virtual std::int64_t writingRevision() const = 0;
  virtual std::optional<QString> notice() const = 0;
  virtual void setNotice(std::optional<QString> notice) = 0;
  virtual bool showingReminderSettings() const = 0;
};

// The live host: the store itself.
class StoreReminderHost final : public ReminderHost {
public:
  explicit StoreReminderHost(AppStore& store) : store_(store) {}
  const Collection& library() const override;
  bool recovering() const override;
  std::int64_t writingRevision() const override;
  std::optional<QString> notice() const override;
  void setNotice(std::optional<QString> notice) override;
  bool showingReminderSettings() const override;

private:
  AppStore& store_;
};

} // namespace velmora
