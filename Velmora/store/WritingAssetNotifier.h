#pragma once
// Tells whoever shows attachments that a file has arrived in the library's
// attachment folder (a sync download installed it), so thumbnails waiting for
// it are asked for again. One per store, made on first use and owned by it.
// GUI thread only.

#include <QObject>

namespace velmora {

class AppStore;

class WritingAssetNotifier final : public QObject {
  Q_OBJECT
public:
  static WritingAssetNotifier& of(AppStore& store);

  void announceAvailable() { Q_EMIT assetAvailable(); }

Q_SIGNALS:
  void assetAvailable();

private:
  explicit WritingAssetNotifier(QObject* parent) : QObject(parent) {}
};

} // namespace velmora
