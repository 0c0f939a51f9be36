#pragma once
// Where the content picker and the connections popover appear: floating
// over the window, under the control that opened them (above it without
// room there), inside the window's content area, one at a time. It
// owns the catalogue actor they share (kept for its life, so typing filters
// a catalogue already built for the library's revision) and what asking
// about a connection needs. The connections are those of the selected card,
// else the workspace's centre, else the focused writing. A pop-up goes with
// the control that opened it: when that control is hidden (the canvas left
// for another page, the card's toolbar gone) or deleted, it closes.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/store/ContentCatalogIndex.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/ManualConnections.h"
#include "Velmora/store/RemovalRules.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace velmora {

class AppStore;

class CanvasPopovers final : public QObject {
  Q_OBJECT
public:
  CanvasPopovers(AppStore& store, OpeningContext opening, std::unique_ptr<RemovalAlertPresenter> alerts,
                 QObject* parent = nullptr);
  ~CanvasPopovers() override;

  void showContentPicker(QWidget* anchor, Appearance appearance);
  // The workspace toolbar's "Add to workspace": a press while the picker it
  // opened shows closes the picker instead of opening it again.
  void toggleContentPicker(QWidget* anchor, Appearance appearance);
  bool showsContentPicker() const;
  void showConnections(QWidget* anchor, Appearance appearance);
  // "Manage connections": a press while the connections it opened show, for
  // the same content, closes them instead of opening them again.
  void toggleConnections(QWidget* anchor, Appearance appearance);
  bool showsConnections() const;
  // The content whose connections the toolbar would show, if any.
  std::optional<ContentRef> connectionsSubject() const;

  QWidget* shown() const { return shown_; }
  // The control the shown popover was opened from (drawn selected while it
  // shows); null when none shows.
  QWidget* shownAnchor() const { return shown_ ? anchor_.data() : nullptr; }
  ContentCatalogIndex& catalog() { return *catalog_; }

  void dismiss();

Q_SIGNALS:
  // A popover appeared or went away.
  void shownChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void present(QWidget* panel, QWidget* anchor);

  AppStore& store_;
  OpeningContext opening_;
  std::unique_ptr<RemovalAlertPresenter> alerts_;
  ConnectionPrompts prompts_;
  std::unique_ptr<ContentCatalogIndex> catalog_;
  QPointer<QWidget> shown_;
  QPointer<QWidget> anchor_;
  QMetaObject::Connection anchorGone_;
  // Where the keyboard was when the shown pop-up opened.
  QPointer<QWidget> focusBefore_;
};

} // namespace velmora
