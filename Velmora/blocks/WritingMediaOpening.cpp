/*
 * Opens a block's media when asked, either in the app's own viewer or with the desktop's handler.
 * A usable web address is taken first; otherwise the stored attachment is looked up, and a notice
 * appears if it is missing. One instance lives under each store and keeps track of the viewer it
 * last opened.
 */
#include "Velmora/blocks/WritingMediaOpening.h"

#include "Velmora/blocks/WritingMediaLayout.h"
#include "Velmora/blocks/WritingMediaViewer.h"
#include "Velmora/store/AppStore.h"

#include "core/storage/WritingAssetStore.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace velmora {

const QString WritingMediaOpening::kMissingFileNotice =
    QStringLiteral("This file hasn't reached this computer yet. It will be available after syncing.");

WritingMediaOpening& WritingMediaOpening::of(AppStore& store) {
  if (auto* existing = store.findChild<WritingMediaOpening*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  // The constructor makes the store its parent, so the store deletes it and the next call finds it
  // again.
  return *new WritingMediaOpening(store);
}

WritingMediaOpening::WritingMediaOpening(AppStore& store)
    : QObject(&store), openExternally([](const QUrl& url) { QDesktopServices::openUrl(url); }), store_(store) {}

WritingMediaOpening::~WritingMediaOpening() {
  delete viewer_.data();
}

bool WritingMediaOpening::hasNativePlayback(const Block& block) {
  if (block.kind != BlockKind::video && block.kind != BlockKind::audio) return false;
  if (!block.media) return false;
  const std::optional<QUrl> address = WritingMediaLayout::usableAddress(block.media->remoteURL);
  if (!address) return block.media->assetID.has_value();
  // Only the address's path is examined, so a query after the file name doesn't matter, and a path
  // ending in talk.MP4 counts as mp4.
  const QString extension = QFileInfo(address->path()).suffix().toLower();
  static const QStringList playable = {u"mp4"_qs, u"mov"_qs, u"m4v"_qs, u"mp3"_qs, u"m4a"_qs, u"wav"_qs, u"aac"_qs};
  return playable.contains(extension);
}

WritingMediaViewer* WritingMediaOpening::viewer() const {
  return viewer_.data();
}

void WritingMediaOpening::open(const Block& block) {
  if (!block.media) return;
  if (const std::optional<QUrl> address = WritingMediaLayout::usableAddress(block.media->remoteURL)) {
    if (hasNativePlayback(block))
      show(*address, block);
    else
      openExternally(*address);
    return;
  }
  // Attachments are looked up in a folder beside the store's own file, so the location follows
  // that file.
  const WritingAssetStore assets(QFileInfo(store_.file()).absoluteDir().filePath(QStringLiteral("Attachments")));
  const std::optional<QString> path = assets.path(*block.media);
  if (!path || !assets.contains(*block.media)) {
    store_.updateInterface([](InterfaceState& ui) { ui.notice = kMissingFileNotice; });
    return;
  }
  const QUrl file = QUrl::fromLocalFile(*path);
  switch (block.kind) {
  case BlockKind::image:
  case BlockKind::video:
  case BlockKind::audio:
  case BlockKind::pdf: show(file, block); break;
  default: openExternally(file); break;
  }
}

void WritingMediaOpening::show(const QUrl& url, const Block& block) {
  // Closes the previous viewer before the pointer is overwritten, as nothing here could reach it
  // afterwards.
  if (viewer_) viewer_->close();
  QPointer<WritingMediaOpening> self(this);
  // The callback holds a guarded pointer because the viewer may call it after this object is gone.
  viewer_ = new WritingMediaViewer(url, block, [self] {
    if (self) self->viewer_.clear();
  });
  viewer_->show();
  viewer_->raise();
  viewer_->activateWindow();
}

} // namespace velmora
