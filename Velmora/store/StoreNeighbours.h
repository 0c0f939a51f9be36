#pragma once
// Where the store gets its neighbours from. The store calls the make*
// functions itself, at the moments its creation order gives (so each
// neighbour is built when what it needs exists), and owns what they return;
// the service accessors name objects that live as long as this one. Every
// default gives the do-nothing seam; a later part of the application
// overrides the function for its own object.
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
  virtual std::unique_ptr<SyncCaptureSeam> makeSyncCapture() { return std::make_unique<SyncCaptureSeam>(); }
  virtual std::unique_ptr<SearchSessionSeam> makeSearchSession() { return std::make_unique<SearchSessionSeam>(); }
  virtual std::unique_ptr<LibraryPageSeam> makeLibrarySession() { return std::make_unique<LibraryPageSeam>(); }
  virtual std::unique_ptr<HistoryBrowserSeam> makeHistorySession() { return std::make_unique<HistoryBrowserSeam>(); }
  virtual std::unique_ptr<TaskListSeam> makeTaskListSession() { return std::make_unique<TaskListSeam>(); }

  // Created once the store holds the library, in this order.
  virtual std::unique_ptr<IntelligenceSeam> makeIntelligence(AppStore&, CredentialLoader) {
    return std::make_unique<IntelligenceSeam>();
  }
  virtual std::unique_ptr<WorkspaceDiscoverySeam> makeWorkspaceDiscovery(AppStore&,
                                                                         std::chrono::milliseconds /*delay*/) {
    return std::make_unique<WorkspaceDiscoverySeam>();
  }

  // Operations of other parts that the store calls.
  virtual ActivitySeam& activity() { return activity_; }
  virtual ContentOperationsSeam& contentOperations() { return content_; }
  virtual BackupSeam& backups() { return backups_; }
  virtual NotionImportSeam& notionImport() { return notion_; }
  virtual CanvasSeam& canvas() { return canvas_; }
  virtual BrowsingSeam& browsing() { return browsing_; }
  // Following links from the writing: the thoughts they name, the desktop's
  // opener and file manager for the rest.
  virtual LinkServices& links() { return links_; }

private:
  ActivitySeam activity_;
  CanvasSeam canvas_;
  ContentOperationsSeam content_;
  BackupSeam backups_;
  NotionImportSeam notion_;
  BrowsingSeam browsing_;
  LinkServices links_;
};

} // namespace velmora
