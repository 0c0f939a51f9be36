#pragma once
// Where prepared batches wait for review: "Velmora Notion Imports" in the
// user's own cache folder. Not the shared temporary folder: another user
// could create or swap batch folders there, and a move across file systems
// would copy the whole batch at commit.
//
// stagingRoot(base) creates <base>/"Velmora Notion Imports" (0700, with
// missing parents) and accepts it only when lstat shows a real folder (not a
// link) owned by this user and reachable by nobody else; otherwise the
// preparation fails with that sentence. removeLeftoverBatches(root) deletes
// what a crashed run left there. Blocking: called on the preparation's
// worker, never on the GUI thread.

#include "core/import/NotionImportError.h"

#include <QString>

namespace velmora::notionStaging {

inline const QString kFolderName = QStringLiteral("Velmora Notion Imports");
inline const QString kUnsafeRoot =
    QStringLiteral("The folder for preparing imports isn’t safe to use. Check the permissions of %1.");
inline const QString kVanished = QStringLiteral("The export is no longer available. Choose it again.");

// The per-user cache folder (QStandardPaths::CacheLocation).
QString defaultBase();

NotionOutcome<QString> stagingRoot(const QString& base);

// Removes every entry of `root`; failures are ignored (a later opening tries again).
void removeLeftoverBatches(const QString& root);

} // namespace velmora::notionStaging
