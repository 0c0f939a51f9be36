#pragma once
// How a sign-in code reaches the person signing in: by e-mail through a
// relay (SmtpCodeMailer), or, for a service run by the person themselves,
// as a line of the service's log (LogCodeMailer). `done` is called once, on
// the service's thread, with nothing when the code went out or with the
// failure's words.

#include <QString>

#include <functional>
#include <optional>

namespace velmora::service {

// Where the service's sentences go: one line each.
using ServiceLog = std::function<void(const QString& line)>;

class CodeMailer {
public:
  virtual ~CodeMailer() = default;
  virtual void send(const QString& email, const QString& code, int minutes,
                    std::function<void(std::optional<QString> failure)> done) = 0;
};

class LogCodeMailer final : public CodeMailer {
public:
  explicit LogCodeMailer(ServiceLog log) : log_(std::move(log)) {}
  void send(const QString& email, const QString& code, int minutes,
            std::function<void(std::optional<QString> failure)> done) override {
    log_(QStringLiteral("Sign-in code for %1: %2 (it expires in %3 minutes)").arg(email, code).arg(minutes));
    done(std::nullopt);
  }

private:
  ServiceLog log_;
};

} // namespace velmora::service
