/*
 * Joins received rows into a copy of the archive and repairs what depends on the library. Rows are
 * decoded and filtered against the local registers first, then joined into a copied replica, from
 * which the library is projected. The session repairs run last, on the new archive, because they
 * read the rebuilt library. The snapshot is const throughout, so a failure at any stage just drops
 * the copies.
 */
#include "Velmora/sync/ReceivedRows.h"

#include "core/activity/ActivityRedaction.h"
#include "core/activity/ActivitySync.h"
#include "core/model/Availability.h"
#include "core/sync/SyncValueText.h"

#include "Velmora/canvas/CanvasSuggestionPolicy.h"

#include <QSet>

namespace velmora::ReceivedRows {

std::expected<std::optional<Archive>, SyncFailure> merge(const Archive& snapshot, const std::vector<SyncRow>& rows,
                                                         const std::atomic<bool>* cancelled, const PartRunner& runner) {
  if (!snapshot.sync) return std::unexpected(SyncFailure::of(SyncUIError::save));
  const SyncReplica& local = *snapshot.sync;

  // Hashed views into the rows: a whole store's worth of rows arrives at once.
  QSet<QStringView> seen;
  seen.reserve(static_cast<qsizetype>(rows.size()));
  SyncRegisterBatch incoming;
  for (const SyncRow& row : rows) {
    // Cancellation is noticed only between rows; once this loop ends, the merge runs to its end.
    // Relaxed order is enough because the flag guards no other data.
    if (cancelled && cancelled->load(std::memory_order_relaxed))
      return std::unexpected(SyncFailure::saying(QStringLiteral("cancelled")));
    const qsizetype before = seen.size();
    seen.insert(QStringView(row.key));
    // A set that did not grow already held this key. The views borrow their text from the rows,
    // which must outlive the set.
    if (seen.size() == before) return std::unexpected(SyncFailure::of(SyncUIError::invalidData));
    auto value = SyncProjection::decode<SyncRegister>(row.state);
    if (!value) return std::unexpected(SyncFailure::saying(value.error().description()));
    const SyncRegister* held = local.records.find(row.key);
    if (held && *held == *value) continue;
    incoming.emplace(row.key, std::move(*value));
  }
  if (incoming.empty()) return std::nullopt;

  SyncReplica replica = local;
  if (auto received = replica.receive(incoming); !received)
    return std::unexpected(SyncFailure::saying(received.error().description()));
  // A row may differ from the held register and still change nothing once joined, so the whole
  // replica is compared before the costly rebuild.
  if (replica == local) return std::nullopt;

  auto rebuilt = replica.project(snapshot.collection, runner);
  if (!rebuilt) return std::unexpected(SyncFailure::saying(rebuilt.error().description()));

  Archive archive = snapshot;
  archive.collection = std::move(*rebuilt);
  archive.sync = std::move(replica);
  // The rebuild left the baseline a projection of the rebuilt library.
  const Collection rebuiltLibrary = archive.collection;
  // The repairs may remove cards from archive.collection, so the baseline source is a separate
  // copy taken before them.
  if (auto repaired = reconcileSession(archive, rebuiltLibrary); !repaired) return std::unexpected(repaired.error());
  return archive;
}

// Redaction comes before the activity capture so that the capture sees the redacted ledger. A
// failure can leave earlier repairs in place; merge passes its own copy and discards it.
std::expected<void, SyncFailure> reconcileSession(Archive& archive, std::optional<Collection> baselineSource) {
  if (archive.sync && archive.activity) redactDeletedSources(*archive.activity, *archive.sync);
  if (archive.activity && archive.activitySync) {
    if (auto captured = ActivitySync::capture(*archive.activity, *archive.activitySync, nullptr); !captured)
      return std::unexpected(SyncFailure::saying(captured.error().description()));
  }
  // Suggested cards that are no longer eligible go, and that change travels.
  if (CanvasSuggestionPolicy::reconcile(archive.collection) && archive.sync) {
    if (auto captured = archive.sync->capture(archive.collection, baselineSource ? &*baselineSource : nullptr);
        !captured)
      return std::unexpected(SyncFailure::saying(captured.error().description()));
  }

  AppSession& session = archive.session;
  const Collection& library = archive.collection;
  if (session.workspaceID) {
    const Workspace* workspace = library.workspaces.find(*session.workspaceID);
    if (!workspace || workspace->trashed) {
      session.workspaceID.reset();
      session.onCanvas = false;
    }
  }
  if (session.focused && !isAvailable(library, *session.focused)) {
    // With no thought focused yet, the first untrashed one is taken. Of thoughts "b" and "a" both
    // opened at 50, "a" wins in either visiting order; one opened at 60 beats both.
    const Thought* latest = nullptr;
    library.thoughts.forEach([&](const QString&, const Thought& thought) {
      if (thought.trashed) return;
      // An equal date keeps the one already chosen; ids break the map's
      // arbitrary order so the choice never depends on it.
      if (!latest || thought.opened > latest->opened || (thought.opened == latest->opened && thought.id < latest->id))
        latest = &thought;
    });
    session.focused = latest ? std::optional<ContentRef>(ContentRef::thought(latest->id)) : std::nullopt;
  }
  return {};
}

} // namespace velmora::ReceivedRows
