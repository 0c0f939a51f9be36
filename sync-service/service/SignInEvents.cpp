/*
 * Keeps sign-in events as rows in the database, each with its kind, source and time, and reads
 * them back in time order so that counts can be rebuilt. A database failure goes back to the
 * caller at whichever step it occurs.
 */
#include "sync-service/service/SignInEvents.h"

namespace velmora::service {

// The kind is stored as the enum's number, so renumbering SignInEvent would give existing rows
// another meaning.
Stored<void> SignInEvents::record(SignInEvent event, const QString& source, std::int64_t atMs) {
  auto s = db_.prepare("INSERT INTO sign_in_events (kind, source, at) VALUES (?1, ?2, ?3)");
  if (!s) return std::unexpected(s.error());
  s->bind(1, static_cast<std::int64_t>(event)).bind(2, source).bind(3, atMs);
  return s->run();
}

Stored<void> SignInEvents::forEachSince(SignInEvent event, std::int64_t sinceMs,
                                        const std::function<void(const QString&, std::int64_t)>& visit) {
  // The bound is exclusive and matches forgetBefore(): with 1000, a row at 1000 is skipped here
  // and deleted there, one at 1001 is visited and kept.
  auto s = db_.prepare("SELECT source, at FROM sign_in_events WHERE kind = ?1 AND at > ?2 ORDER BY at");
  if (!s) return std::unexpected(s.error());
  s->bind(1, static_cast<std::int64_t>(event)).bind(2, sinceMs);
  for (;;) {
    auto row = s->step();
    // A failure midway doesn't undo the visits already made.
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    visit(s->text(0), s->integer(1));
  }
}

Stored<void> SignInEvents::forgetBefore(std::int64_t atMs) {
  auto s = db_.prepare("DELETE FROM sign_in_events WHERE at <= ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, atMs);
  return s->run();
}

} // namespace velmora::service
