#include "Velmora/store/StorageRecovery.h"

#include "Velmora/store/AppStore.h"

namespace velmora {

QString StorageRecoveryController::savedNotice() { return QStringLiteral("Changes saved"); }

StorageRecoveryController::StorageRecoveryController(AppStore& store, QObject* parent)
    : QObject(parent), store_(&store) {}

void StorageRecoveryController::retry() {
  AppStore* store = store_.data();
  if (!store || store->readOnly() || !store->saving().error() || retrying_) return;
  retrying_ = true;
  Q_EMIT retryingChanged(true);
  store->saving().finishPendingSave().then(this, [this](bool saved) {
    AppStore* current = store_.data();
    if (saved && current && !current->readOnly() && !current->saving().error())
      current->updateInterface([](InterfaceState& ui) { ui.notice = savedNotice(); });
    retrying_ = false;
    Q_EMIT retryingChanged(false);
  });
}

} // namespace velmora
