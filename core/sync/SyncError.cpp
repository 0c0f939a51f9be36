/*
 * Takes the sentence from whichever of the two causes is held.
 */
#include "core/sync/SyncError.h"

namespace velmora {

QString SyncError::description() const {
  if (const SyncDataError* data = dataError()) return data->description();
  return std::get<JsonError>(cause).description();
}

} // namespace velmora
