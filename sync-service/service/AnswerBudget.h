#pragma once
// The bytes of answers written to every connection and not yet taken by
// their clients, together. Each connection is bounded on its own (it reads
// its next request only once what it owes drained), but many connections
// that each hold one large answer unread would still add up; past `limit`
// the service stops reading from connections that owe anything and closes
// those whose answers waited longest.

#include <QtGlobal>

namespace velmora::service {

class AnswerBudget {
public:
  explicit AnswerBudget(qint64 limit) : limit_(limit) {}

  void change(qint64 delta) { total_ += delta; }
  qint64 total() const { return total_; }
  qint64 limit() const { return limit_; }
  bool over() const { return total_ > limit_; }

private:
  qint64 limit_;
  qint64 total_ = 0;
};

} // namespace velmora::service
