#pragma once
// What each account keeps on the service's disk, in bytes, against one
// quota for every account: its attachment files and its rows, counted when
// the service starts and kept up to date by every change, plus what uploads
// under way announced, held until they end. A change that would take an
// account past the quota is refused with 507 and one of the sentences
// below, which are the ones the program shows.
//
// What is counted is what the disk spends, not the bytes alone: a file
// takes whole blocks of the file system, at least one however small; a row
// takes its key twice (in the table and in the index of its numbers) and
// its state, with SQLite's pages about two thirds full and a header per
// entry; and a row naming an attachment file keeps an entry for it (see
// AssetReferences.h).

#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>

namespace velmora::service {

class AccountUsage {
public:
  static constexpr std::int64_t kDefaultQuota = 10LL * 1024 * 1024 * 1024; // 10 GiB

  explicit AccountUsage(std::int64_t quota = kDefaultQuota) : quota_(quota) {}

  static constexpr std::int64_t kBlock = 4096;
  static constexpr std::int64_t fileCost(std::int64_t bytes) {
    return std::max<std::int64_t>(1, (bytes + kBlock - 1) / kBlock) * kBlock;
  }
  // From the UTF-8 lengths of a row's key and state.
  static constexpr std::int64_t rowCost(std::int64_t keyBytes, std::int64_t stateBytes) {
    return (2 * keyBytes + stateBytes) * 3 / 2 + 72;
  }
  // An entry saying a row names a file: the account's id, the file's and the row's key.
  static constexpr std::int64_t referenceCost(std::int64_t keyBytes) { return (100 + keyBytes) * 3 / 2 + 72; }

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
