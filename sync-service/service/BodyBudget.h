#pragma once
// Memory for request bodies in flight. Each body read into memory holds
// what of it has arrived (never what its head announces) until it was
// handled, against a budget for its holder (the account it belongs to, or
// the source address of a request made before signing in) and one for the
// whole pool. A body whose next bytes would pass its holder's budget is
// refused (503); one that would pass the pool's first sheds the bodies
// still arriving of the holders that hold more than its own holder would
// (the heaviest first, each told through its `shed` callback), and is
// refused only when no heavier holder is left. So half-sent bodies cost
// their sender the bytes it actually sent, one holder never holds more than
// its budget, and a holder that keeps others out loses its bodies to them.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>

namespace velmora::service {

struct BodyLimits {
  std::int64_t perHolder = 64LL * 1024 * 1024;
  std::int64_t overall = 256LL * 1024 * 1024;
};

class BodyBudget {
public:
  explicit BodyBudget(BodyLimits limits = {}) : limits_(limits) {}

  // What one body holds; given back when it goes.
  class Hold {
  public:
    Hold() = default;
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { release(); }

    // Takes `bytes` more; false when there is no room for them, even after
    // shedding heavier holders' bodies.
    bool grow(std::int64_t bytes);
    // The body arrived whole: it is no longer shed for others.
    void settle();
    void release();

  private:
    friend class BodyBudget;
    Hold(BodyBudget* budget, std::uint64_t id) : budget_(budget), id_(id) {}
    BodyBudget* budget_ = nullptr;
    std::uint64_t id_ = 0;
  };

  // An empty hold for `holder`'s body; `shed` is called, at most once, when
  // the body is given up for a lighter holder's, and must release the hold
  // before it returns.
  Hold open(const QString& holder, std::function<void()> shed);

  std::int64_t held() const { return overall_; }
  std::int64_t heldBy(const QString& holder) const;

  static QString busySentence() { return QStringLiteral("The service is busy. Try again in a moment."); }

private:
  struct Body {
    QString holder;
    std::int64_t bytes = 0;
    std::function<void()> shed; // empty once settled
  };

  bool grow(std::uint64_t id, std::int64_t bytes);
  bool shedHeavierThan(const QString& holder, std::int64_t wouldHold);
  void give(std::uint64_t id);

  BodyLimits limits_;
  std::int64_t overall_ = 0;
  std::map<QString, std::int64_t> byHolder_;
  std::map<std::uint64_t, Body> bodies_;
  std::uint64_t nextID_ = 1;
};

} // namespace velmora::service
