#pragma once
// Where the store gets its neighbours from. The store calls the make*
// functions itself, at the moments its creation order gives (so each
// neighbour is built when what it needs exists), and owns what they return;
// the service accessors name objects that live as long as this one. All are
// pure: the program supplies every neighbour (ShellApplication), tests the
// quiet ones of tests/support/QuietNeighbours.h.
//
// The object must outlive every store made with it.

#include "Velmora/store/InternalLinks.h"
#include "Velmora/store/StoreSeams.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Supplies the model-service key for tests; the application passes none.
using CredentialLoader = std::function<std::optional<QString>()>;

class StoreNeighbours {
public:
  virtual ~StoreNeighbours() = default;

  // Created before the library is taken over, in this order (the capture
  // cache starts empty).
  virtual std::unique_ptr<SyncCaptureSeam> makeSyncCapture() = 0;
  virtual std::unique_ptr<SearchSessionSeam> makeSearchSession() = 0;
  virtual std::unique_ptr<LibraryPageSeam> makeLibrarySession() = 0;
  virtual std::unique_ptr<HistoryBrowserSeam> makeHistorySession() = 0;
  virtual std::unique_ptr<TaskListSeam> makeTaskListSession() = 0;

  // Created once the store holds the library, in this order.
  virtual std::unique_ptr<IntelligenceSeam> makeIntelligence(AppStore& store, CredentialLoader loader) = 0;
  virtual std::unique_ptr<WorkspaceDiscoverySeam> makeWorkspaceDiscovery(AppStore& store,
                                                                         std::chrono::milliseconds delay) = 0;

  // Operations of other parts that the store calls.
  virtual ActivitySeam& activity() = 0;
  virtual ContentOperationsSeam& contentOperations() = 0;
  virtual BackupSeam& backups() = 0;
  virtual NotionImportSeam& notionImport() = 0;
  virtual CanvasSeam& canvas() = 0;
  virtual BrowsingSeam& browsing() = 0;
  // Following links from the writing: the thoughts they name, the desktop's
  // opener and file manager for the rest.
  virtual LinkServices& links() = 0;
};

} // namespace velmora
