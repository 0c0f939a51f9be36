#pragma once
// The private state that store operations living in files of their own
// (restore from a backup, navigation) need to change. Only those files use
// it; everything else goes through AppStore's public members.

#include "Velmora/store/AppStore.h"

namespace velmora {

struct StoreAccess {
  static LibraryDisk& disk(AppStore& store) { return store.disk_; }
  static StoreNeighbours& neighbours(AppStore& store) { return store.neighbours_; }
  static SyncCaptureSeam& syncCapture(AppStore& store) { return *store.syncCapture_; }
  static void setSyncCapture(AppStore& store, std::shared_ptr<SyncCaptureSeam> capture) {
    store.syncCapture_ = std::move(capture);
  }
  static void captureOpenEditorPositions(AppStore& store) { store.captureOpenEditorPositions(); }
  static std::vector<OpenEditorSeam*> openEditors(AppStore& store) { return store.activeEditors_; }
  static void cancelScheduledSave(AppStore& store) { store.saveTask_.reset(); }
  static LibraryPresentation& presentation(AppStore& store) { return store.presentation_; }
  static void forgetCanvasCameras(AppStore& store) { store.canvasCameras_.clear(); }
  static void setLastLocalEdit(AppStore& store, Timestamp at) { store.lastLocalEdit_ = at; }
  static void setArchiveNeedsSave(AppStore& store, bool needed) { store.archiveNeedsSave_ = needed; }
  static void clearStorageState(AppStore& store) {
    store.setStorageError(std::nullopt);
    store.replacingDamagedFile_ = false;
    if (store.readOnly_) {
      store.readOnly_ = false;
      Q_EMIT store.readOnlyChanged();
    }
  }
  static void setShowSettingsQuietly(AppStore& store, bool shown) {
    if (store.showSettings_ == shown) return;
    store.showSettings_ = shown;
    Q_EMIT store.pagesChanged();
  }
};

} // namespace velmora
