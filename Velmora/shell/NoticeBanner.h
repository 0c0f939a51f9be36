#pragma once
// The floating banner at the bottom centre of the window that shows the
// store's notice, with its Undo / Open / Show folder actions while they still do what the
// notice says, and a dismiss button. Every action re-checks its condition at
// the moment of the click.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/shell/NoticeActions.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace velmora {

class AppStore;
class ControlButton;

class NoticeBanner final : public QWidget {
  Q_OBJECT
public:
  NoticeBanner(AppStore& store, Appearance appearance, QWidget* parent = nullptr);

  // What "Open" does with the restored workspace's id (the shell's opening).
  void setOpenWorkspace(OpenRestoredWorkspace open) { openWorkspace_ = std::move(open); }
  // What "Show folder" does with the offered folder; the desktop's file
  // manager unless a test says otherwise.
  void setShowFolder(std::function<void(const QString&)> show) { showFolder_ = std::move(show); }
  // Re-reads the store: text and which buttons are offered.
  void refresh();
  // The width the sentence and buttons take on one line, at most 560 px.
  int preferredWidth() const;

  // Read by tests.
  ControlButton* dismissButton() const { return dismiss_; }
  ControlButton* showFolderButton() const { return showFolderButton_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  AppStore& store_;
  OpenRestoredWorkspace openWorkspace_;
  std::function<void(const QString&)> showFolder_;
  Appearance appearance_;
  QLabel* text_ = nullptr;
  ControlButton* undoConnection_ = nullptr;
  ControlButton* undoWorkspace_ = nullptr;
  ControlButton* undoTaskMove_ = nullptr;
  ControlButton* open_ = nullptr;
  ControlButton* showFolderButton_ = nullptr;
  ControlButton* dismiss_ = nullptr;
  // Where the window log was last told the notice's Open is.
  QString saidOpen_;
};

} // namespace velmora
