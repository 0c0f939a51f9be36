#pragma once
// Where the model key is kept: read, written (and read back to verify), and
// removed. Each call starts its work and answers with a future finished on
// the GUI thread, so a desktop prompt or a slow store never blocks it.
// Removing a key that is not there succeeds.

#include "Velmora/intelligence/CredentialLoad.h"
#include "Velmora/intelligence/ModelError.h"
#include "core/foundation/Pending.h"

#include <QString>

namespace velmora {

class ModelCredentialStore {
public:
  virtual ~ModelCredentialStore() = default;
  virtual Pending<CredentialLoad> load() = 0;
  // The key as it is to be stored (already trimmed).
  virtual Pending<ModelResult<void>> save(const QString& key) = 0;
  virtual Pending<ModelResult<void>> remove() = 0;
};

} // namespace velmora
