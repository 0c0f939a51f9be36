#pragma once
// The sidebar's one row about sync, shown only when sync needs the user:
// writing waiting for review ("Review N synced edits"), or a connection
// problem ("Reconnect sync" without a credential, "Sync needs attention"
// with one). It follows the controller's every change, takes no space
// while there is nothing to say, and a click anywhere on it runs its action
// (the program opens Settings → Account).

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/sync/SyncController.h"
#endif

#include <QWidget>

#include <functional>

namespace velmora {

class ControlButton;

namespace SyncSidebarTexts {
QString title(const SyncSidebarNotice& notice);
QString help(const SyncSidebarNotice& notice);
} // namespace SyncSidebarTexts

class SyncSidebarStatus final : public QWidget {
  Q_OBJECT
public:
  SyncSidebarStatus(SyncController& sync, std::function<void()> action, Appearance appearance,
                    QWidget* parent = nullptr);

  ControlButton* button() const { return button_; }
  // The notice shown; none while the row is hidden.
  const std::optional<SyncSidebarNotice>& shown() const { return shown_; }

protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void follow();
  // Says in the window's log where the row shows, once it moved (tests of
  // the real program click it).
  void sayPlaceSoon();

  SyncController& sync_;
  std::function<void()> action_;
  Appearance appearance_;
  ControlButton* button_ = nullptr;
  std::optional<SyncSidebarNotice> shown_;
  bool followed_ = false;
  bool placeDue_ = false;
  QString saidPlace_;
};

} // namespace velmora
