#pragma once
// What each account keeps on the service, in bytes, against one quota for
// every account: its attachment files and its rows (keys and states in
// UTF-8), counted when the service starts and kept up to date by every
// change, plus what uploads under way announced, held until they end. A
// change that would take an account past the quota is refused with 507 and
// one of the sentences below, which are the ones the program shows.

#include <QString>

#include <cstdint>
#include <map>

namespace velmora::service {

class AccountUsage {
public:
  static constexpr std::int64_t kDefaultQuota = 10LL * 1024 * 1024 * 1024; // 10 GiB

  explicit AccountUsage(std::int64_t quota = kDefaultQuota) : quota_(quota) {}

  std::int64_t quota() const { return quota_; }
  std::int64_t used(const QString& account) const;
  // Whether `more` bytes still fit (nothing more always fits).
  bool fits(const QString& account, std::int64_t more) const;

  void addFiles(const QString& account, std::int64_t delta) { usage_[account].files += delta; }
  void addRows(const QString& account, std::int64_t delta) { usage_[account].rows += delta; }
  void hold(const QString& account, std::int64_t bytes) { usage_[account].held += bytes; }
  void release(const QString& account, std::int64_t bytes) { usage_[account].held -= bytes; }

  static QString filesFullSentence() { return QStringLiteral("The sync server needs more storage for your files."); }
  static QString writingFullSentence() {
    return QStringLiteral("The sync server needs more storage for your writing.");
  }

private:
  struct Usage {
    std::int64_t files = 0;
    std::int64_t rows = 0;
    std::int64_t held = 0;
  };
  std::int64_t quota_;
  std::map<QString, Usage> usage_;
};

} // namespace velmora::service
