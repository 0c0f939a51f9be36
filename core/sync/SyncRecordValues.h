#pragma once
// What each library record contributes to the projection, as value texts.
//
// - thought: the thought without its block list (order travels as
//   placements) and with `opened` equal to `created`, so opening a thought
//   changes nothing.
// - block: without `task`, and `checked` false for a to-do (both travel in
//   the task value); the indent clamped to 0 ... 100 and media that are not
//   valid left out, since every receiver refuses such a value.
// - task: a to-do block's id, checked flag and planning; none otherwise.
// - connection: only its ends; none for a connection that stands only for
//   references (`manual` false), one with equal ends, or one not held under
//   its own id.
// - workspace: without cards and sets (they travel as their own keys) and
//   with a neutral camera: zoom 1, no pan, opened at 1970-01-01.
// - card, membership: the workspace id with the card or the reference.
// - placement: none unless it names a thought and has a valid position.
//
// A record is written under the id it is held by in the library, so the
// value always matches its key. A value over kMaxSyncValueBytes is none: it
// stays on this device instead of making every receiver refuse the update.
// The first encoding error (a non-finite number) is kept in error() and
// every later call gives none.

#include "core/foundation/JsonError.h"
#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/model/Card.h"
#include "core/model/Connection.h"
#include "core/model/ContentRef.h"
#include "core/model/Thought.h"
#include "core/model/Workspace.h"
#include "core/sync/SyncValueRecords.h"
#include "core/sync/SyncValueText.h"

#include <QString>

#include <optional>

namespace velmora {

class SyncRecordValues {
public:
  std::optional<QString> thought(const QString& id, const Thought& thought);
  std::optional<QString> block(const QString& id, const Block& block);
  std::optional<QString> task(const QString& id, const Block& block);
  std::optional<QString> placement(const SyncPlacement& placement);
  std::optional<QString> trash(Timestamp trashed);
  std::optional<QString> connection(const QString& id, const Connection& connection);
  std::optional<QString> workspace(const QString& id, const Workspace& workspace);
  std::optional<QString> card(const QString& workspaceID, const Card& card);
  std::optional<QString> membership(const QString& workspaceID, const ContentRef& ref);

  const std::optional<JsonError>& error() const { return writer_.error(); }

  // Whether the connection held under `id` is projected at all.
  static bool projects(const QString& id, const Connection& connection);

private:
  template <class T>
  std::optional<QString> text(const T& record);

  SyncValueTextWriter writer_;
};

} // namespace velmora
