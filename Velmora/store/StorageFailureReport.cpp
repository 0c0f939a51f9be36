// A failed save in the user's words: the sentence names the library file and
// says what went wrong; the storage layer's text stays as the detail.
#include "Velmora/store/AppStore.h"

#include "core/storage/StorageSentences.h"

#include <QDir>

namespace velmora {

void AppStore::reportStorageFailure(const StorageError& error) {
  const StorageProblem problem = describe(error, StorageActivity::saving, QDir::toNativeSeparators(file_));
  setStorageError(problem.sentence, false, problem.detail);
}

} // namespace velmora
