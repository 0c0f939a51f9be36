#pragma once
// Where prepared batches wait for review: "Velmora Notion Imports" in the
// user's own cache folder. Not the shared temporary folder: another user
// could create or swap batch folders there, and a move across file systems
// would copy the whole batch at commit.
//
// stagingRoot(base) creates <base>/"Velmora Notion Imports" (0700, with
// missing parents) and accepts it only when lstat shows a real folder (not a
// link) owned by this user and reachable by nobody else; otherwise the
// preparation fails with that sentence.
//
// Several sheets may prepare at once (two instances on two libraries share
// the cache folder), so each controller keeps its batches in a folder of its
// own, "<claim id>", claimed by the lock file "<claim id>.lock" beside it
// (StagingClaim). removeLeftoverBatches(root) deletes only what no live claim
// holds: folders whose lock is stale or missing (a crashed run, or batches
// from before claims existed) and stale locks. Blocking: called on the
// preparation's worker, never on the GUI thread.

#include "core/import/NotionImportError.h"

#include <QString>

#include <memory>

class QLockFile;

namespace velmora::notionStaging {

inline const QString kFolderName = QStringLiteral("Velmora Notion Imports");
inline const QString kUnsafeRoot =
    QStringLiteral("The folder for preparing imports isn’t safe to use. Check the permissions of %1.");
inline const QString kVanished = QStringLiteral("The export is no longer available. Choose it again.");
inline const QString kLockSuffix = QStringLiteral(".lock");

// The per-user cache folder (QStandardPaths::CacheLocation).
QString defaultBase();

NotionOutcome<QString> stagingRoot(const QString& base);

// Removes every entry of `root` that no live claim holds; failures are
// ignored (a later opening tries again).
void removeLeftoverBatches(const QString& root);

// One controller's folder in the staging root. Made without touching the
// disk; take() (on the worker) locks and creates it. Whoever drops the last
// reference (the controller, or a commit still moving a batch out of it)
// removes the folder when it is empty and then releases the lock, so a
// sweep never deletes a batch that is still being reviewed or committed.
class StagingClaim {
public:
  StagingClaim();
  ~StagingClaim();
  StagingClaim(const StagingClaim&) = delete;
  StagingClaim& operator=(const StagingClaim&) = delete;

  // The claimed folder under `root`, locked and created (0700) on the
  // first call; later calls return it again.
  NotionOutcome<QString> take(const QString& root);

private:
  QString id_;
  QString folder_;
  std::unique_ptr<QLockFile> lock_;
};

} // namespace velmora::notionStaging
