#pragma once
// The exchanges of the accounts' rows in one space ("v1/rows/exchange" for
// the library, "v1/activity/exchange" for the activity ledger): the body is
// {"records": [{"key", "state"}…], "cursor"}. Every row must name a key of
// the space and hold a register whose versions are valid and whose values
// pass the space's check (the clients' own rules), or the whole exchange is
// refused with 400 and nothing is kept. The rows are then joined into the
// account's rows and written in one transaction; a row that changed takes
// the account's next number.
//
// A register holds at most kMaxSyncRegisterVersions versions (128): a row
// pushing more, or whose join with the service's copy would hold more, is
// refused with 400. The rows an exchange adds count against the account's
// quota (AccountUsage): past it, or on a full disk, it is refused with 507.
//
// The service's thread is never held by one exchange for long: its rows
// are read, checked and joined a slice at a time (about `sliceCost` clock
// entries and `sliceValueBytes` of values), other requests served between
// the slices, and only the writing is one step. Exchanges of one account
// run one after another, so the rows a run read stay as it read them until
// it writes; those of different accounts touch different rows.
//
// The reply holds the rows numbered after the cursor, lowest first, at most
// `replyRows` of them and about `replyBytes` (the first always), leaving
// out a row that is exactly what this exchange pushed; its cursor is the
// last number looked at. The library's reply says "more" when further rows
// wait. A cursor beyond the account's counter (another service's, or a
// database restored from before) starts again from the beginning.

#include "sync-service/service/AccountUsage.h"
#include "sync-service/service/RowTable.h"
#include "sync-service/service/ServiceReply.h"

#include <QByteArray>
#include <QObject>

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace velmora::service {

struct ExchangeLimits {
  int requestRows = 5000;
  int replyRows = 500;
  qsizetype replyBytes = 6'000'000;
  std::int64_t sliceCost = 25'000;
  qsizetype sliceValueBytes = 1'000'000;
};

class RowExchanges {
public:
  RowExchanges(ServiceDatabase& db, AccountUsage& usage, ExchangeLimits limits = {});
  ~RowExchanges();
  RowExchanges(const RowExchanges&) = delete;
  RowExchanges& operator=(const RowExchanges&) = delete;

  // Answers once, on this thread, after the account's earlier exchanges.
  void exchange(const QString& accountID, RowSpace space, QByteArray body, std::function<void(ServiceReply)> answer);

private:
  class Run;
  void step(const QString& accountID);

  ServiceDatabase& db_;
  AccountUsage& usage_;
  ExchangeLimits limits_;
  std::map<QString, std::deque<std::unique_ptr<Run>>> runs_;
  // Between slices; goes first, so no slice runs on what is gone.
  QObject context_;
};

} // namespace velmora::service
