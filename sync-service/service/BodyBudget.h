#pragma once
// Memory for request bodies in flight. Each body read into memory holds its
// announced length from its head until it was handled, against a budget for
// its holder (the account it belongs to, or the source address of a request
// made before signing in) and one for the whole service; a body that would
// pass either is refused (503) before any of it is read. So however many
// half-sent bodies one device or one address keeps open, they hold at most
// its budget, and others still find room.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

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
    void release();

  private:
    friend class BodyBudget;
    Hold(BodyBudget* budget, QString holder, std::int64_t bytes)
        : budget_(budget), holder_(std::move(holder)), bytes_(bytes) {}
    BodyBudget* budget_ = nullptr;
    QString holder_;
    std::int64_t bytes_ = 0;
  };

  // The hold, or none when the holder's budget or the overall one has no
  // room for `bytes` more.
  std::optional<Hold> take(const QString& holder, std::int64_t bytes);

  std::int64_t held() const { return overall_; }
  std::int64_t heldBy(const QString& holder) const;

  static QString busySentence() { return QStringLiteral("The service is busy. Try again in a moment."); }

private:
  void give(const QString& holder, std::int64_t bytes);

  BodyLimits limits_;
  std::int64_t overall_ = 0;
  std::map<QString, std::int64_t> byHolder_;
};

} // namespace velmora::service
