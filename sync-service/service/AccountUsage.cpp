/*
 * Adds up an account's files, rows and held uploads and weighs changes against the quota, which
 * may be filled exactly.
 */
#include "sync-service/service/AccountUsage.h"

namespace velmora::service {

std::int64_t AccountUsage::used(const QString& account) const {
  const auto found = usage_.find(account);
  if (found == usage_.end()) return 0;
  return found->second.files + found->second.rows + found->second.held;
}

// A change that adds nothing fits even when the account is already past its quota.
bool AccountUsage::fits(const QString& account, std::int64_t more) const {
  return more <= 0 || used(account) + more <= quota_;
}

} // namespace velmora::service
