/*
 * Ties workspace discovery to the app's store and to the model client. The discovery asks its
 * questions through a host that reads the store anew on each call, and gets its findings from a
 * function that waits for the index before it searches. Store signals drive it: a switch of
 * workspace or leaving the canvas cancels, while changes of collection, session or browsing
 * schedule. One shared record of the session as last seen lets the two signal handlers tell such
 * changes apart.
 */
#include "Velmora/intelligence/StoreWorkspaceDiscovery.h"

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/RelatedWritingCall.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/CanvasSuggestions.h"

#include "core/foundation/Pending.h"
#include "core/storage/TaskQueue.h"

#include <QFileInfo>

namespace velmora {

namespace {

// Holds the store and the client without owning them, so both must outlive the discovery. A null
// client is allowed and counts as not configured.
class StoreDiscoveryHost final : public WorkspaceDiscoveryHost {
public:
  StoreDiscoveryHost(AppStore& store, Intelligence* intelligence) : store_(store), intelligence_(intelligence) {}
  std::optional<Workspace> workspace() const override { return store_.workspace(); }
  bool onCanvas() const override { return store_.archive().session.onCanvas; }
  std::int64_t collectionRevision() const override { return store_.revisions().collection; }
  Collection library() const override { return store_.archive().collection; }
  bool browsing() const override {
    return store_.interface().browserDestination.has_value() || store_.interface().browsingTasks;
  }
  bool readOnly() const override { return store_.readOnly(); }
  bool configured() const override { return intelligence_ && intelligence_->configured(); }
  void present(const std::vector<Suggestion>& suggestions) override { presentSuggestions(store_, suggestions, true); }

private:
  AppStore& store_;
  Intelligence* intelligence_;
};

using FoundWriting = ModelResult<std::vector<Suggestion>>;

// The model client, once the index has taken in the latest writing.
RelatedWritingFinder intelligenceFinder(AppStore& store, Intelligence* intelligence) {
  // One queue serves all calls of the returned function; the captured pointer keeps it alive
  // between them.
  auto worker = std::make_shared<TaskQueue>();
  return [&store, intelligence, worker](const Workspace& workspace, const SuggestionWorkspaceContext& context,
                                        const CancelToken& token) {
    auto promise = std::make_shared<Promise<FoundWriting>>();
    Pending<FoundWriting> future = promise->pending();
    if (!intelligence) {
      promise->fulfil(std::unexpected(ModelError::setup()));
      return future;
    }
    RelatedWritingCall::preparationSettled(*intelligence)
        .then(intelligence, [&store, intelligence, worker, workspace, context, token, promise] {
          if (token.isCancelled()) {
            promise->fulfil(std::unexpected(ModelError::cancelled()));
            return;
          }
          // The library is read here, after the wait, so it includes edits made meanwhile;
          // workspace and context stay as they were at the call.
          RelatedWritingCall::suggestions(*intelligence, store.archive().collection, workspace, context, worker, token)
              .then(intelligence, [promise](const FoundWriting& found) { promise->fulfil(found); });
        });
    return future;
  };
}

} // namespace

std::unique_ptr<WorkspaceDiscovery> makeStoreWorkspaceDiscovery(AppStore& store, Intelligence* intelligence,
                                                                std::chrono::milliseconds delay) {
  auto discovery = std::make_unique<WorkspaceDiscovery>(
      std::make_unique<StoreDiscoveryHost>(store, intelligence), intelligenceFinder(store, intelligence),
      WorkspaceDiscoveryFile::path(QFileInfo(store.file()).absolutePath()), store.delays(), delay);
  // Also the context object of the connections below, so they end when the discovery is destroyed.
  WorkspaceDiscovery* runner = discovery.get();
  // Discovery's cached answers are emptied, on disk too, when the index
  // starts over for a replaced library.
  if (intelligence)
    QObject::connect(intelligence, &Intelligence::indexStartedOver, runner, &WorkspaceDiscovery::clearCache);

  // What the runner last saw of the session, to tell a switch or a leave
  // from any other change.
  struct Seen {
    std::optional<QString> workspaceID;
    bool onCanvas = false;
    bool browsing = false;
  };
  const auto look = [&store] {
    const std::optional<Workspace> workspace = store.workspace();
    return Seen{workspace ? std::optional<QString>(workspace->id) : std::nullopt, store.archive().session.onCanvas,
                store.interface().browserDestination.has_value() || store.interface().browsingTasks};
  };
  // Starts from the present session, so the first signal is compared with a real state.
  auto seen = std::make_shared<Seen>(look());
  QObject::connect(&store, &AppStore::libraryChanged, runner, [runner, seen, look](LibraryChanges changes) {
    const Seen now = look();
    // Moving from workspace A to B cancels, and so does leaving the canvas; coming onto it in the
    // same workspace does not.
    if (now.workspaceID != seen->workspaceID || (seen->onCanvas && !now.onCanvas)) runner->cancel();
    // Browsing is left alone here: were it updated too, the handler below could find no difference
    // and miss its schedule.
    seen->workspaceID = now.workspaceID;
    seen->onCanvas = now.onCanvas;
    if (changes.collection || changes.session) runner->schedule();
  });
  QObject::connect(&store, &AppStore::pagesChanged, runner, [runner, seen, look] {
    const Seen now = look();
    // Opening and closing the browser both go on to schedule; other page changes stop here.
    if (now.browsing == seen->browsing) return;
    seen->browsing = now.browsing;
    runner->schedule();
  });
  return discovery;
}

} // namespace velmora
