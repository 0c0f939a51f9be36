#pragma once
// Opening an embedded block's media: in the program's own viewer for images,
// video, audio and PDFs (one viewer at a time: opening another closes it),
// otherwise with the desktop's default application or browser. A web
// address is used only when it is a plain http or https address without a
// user name or password; an image's web address opens in the browser, a
// video's or audio's plays in the viewer when its extension is one the
// player plays. A stored file that is missing or not complete yet gives the
// notice "This file hasn't reached this computer yet. It will be available
// after syncing." One per store, made on first use; GUI thread only.

#ifndef Q_MOC_RUN
#include "core/model/Block.h"
#endif

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace velmora {

class AppStore;
class WritingMediaViewer;

class WritingMediaOpening final : public QObject {
  Q_OBJECT
public:
  static const QString kMissingFileNotice;

  static WritingMediaOpening& of(AppStore& store);
  ~WritingMediaOpening() override;

  // A video or audio block whose media the viewer plays: a stored file, or
  // a web address ending in mp4, mov, m4v, mp3, m4a, wav or aac.
  static bool hasNativePlayback(const Block& block);

  void open(const Block& block);

  WritingMediaViewer* viewer() const;
  // How the desktop opens an address (replaceable for tests).
  std::function<void(const QUrl&)> openExternally;

private:
  explicit WritingMediaOpening(AppStore& store);
  void show(const QUrl& url, const Block& block);

  AppStore& store_;
  QPointer<WritingMediaViewer> viewer_;
};

} // namespace velmora
