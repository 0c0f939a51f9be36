#pragma once
// What sign-in counts per source, kept in the service's database so a
// restart forgets none of it: each sign-in started and each wrong code
// typed, with its source and time. Rows older than a day go (longer than
// any window they are counted in).

#include "sync-service/service/ServiceDatabase.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace velmora::service {

enum class SignInEvent : std::int64_t { started = 1, wrongCode = 2 };

class SignInEvents {
public:
  explicit SignInEvents(ServiceDatabase& db) : db_(db) {}

  Stored<void> record(SignInEvent event, const QString& source, std::int64_t atMs);
  // Each event of this kind since `sinceMs`, oldest first.
  Stored<void> forEachSince(SignInEvent event, std::int64_t sinceMs,
                            const std::function<void(const QString& source, std::int64_t atMs)>& visit);
  Stored<void> forgetBefore(std::int64_t atMs);

private:
  ServiceDatabase& db_;
};

} // namespace velmora::service
