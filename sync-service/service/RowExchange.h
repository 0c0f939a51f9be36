#pragma once
// One exchange of an account's rows in one space ("v1/rows/exchange" for
// the library, "v1/activity/exchange" for the activity ledger): the body is
// {"records": [{"key", "state"}…], "cursor"}. Every row must name a key of
// the space and hold a register whose versions are valid and whose values
// pass the space's check (the clients' own rules), or the whole exchange is
// refused with 400 and nothing is kept. The rows are then joined into the
// account's rows inside one transaction, so exchanges of several devices at
// once each see the others' rows whole and lose nothing; a row that changed
// takes the account's next number.
//
// The reply holds the rows numbered after the cursor, lowest first, at most
// `replyRows` of them and about `replyBytes` (the first always), leaving
// out a row that is exactly what this exchange pushed; its cursor is the
// last number looked at. The library's reply says "more" when further rows
// wait. A cursor beyond the account's counter (another service's, or a
// database restored from before) starts again from the beginning.

#include "sync-service/service/RowTable.h"
#include "sync-service/service/ServiceReply.h"

#include <QByteArrayView>

namespace velmora::service {

struct ExchangeLimits {
  int requestRows = 5000;
  int replyRows = 500;
  qsizetype replyBytes = 6'000'000;
};

ServiceReply exchangeRows(ServiceDatabase& db, const QString& accountID, RowSpace space, QByteArrayView body,
                          const ExchangeLimits& limits = {});

} // namespace velmora::service
