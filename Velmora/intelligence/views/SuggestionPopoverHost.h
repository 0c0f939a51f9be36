#pragma once
// Where a canvas keeps its "Why suggested" popover: at most one, placed in
// the window under the card's button, or above it without room there, kept
// inside the window at whatever size its content takes (PopoverAnchor), taking the
// keyboard so Escape closes it. Closing returns the keyboard to the canvas;
// the host's end closes it too.

#include "Velmora/controls/look/ControlPalette.h"

#include "core/model/ContentRef.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace velmora {

class AppStore;
class SuggestionDetails;
class SuggestionPopover;

class SuggestionPopoverHost {
public:
  using OpenOriginal = std::function<void(const ContentRef&, const QString& blockID)>;

  SuggestionPopoverHost(AppStore& store, SuggestionDetails& details, QString workspaceID, Appearance appearance);
  ~SuggestionPopoverHost();
  SuggestionPopoverHost(const SuggestionPopoverHost&) = delete;
  SuggestionPopoverHost& operator=(const SuggestionPopoverHost&) = delete;

  // `anchor` is the button's rectangle in `canvas` coordinates.
  void show(const ContentRef& ref, QWidget* canvas, QRect anchor, OpenOriginal open);
  void close();
  SuggestionPopover* shown() const;

private:
  AppStore& store_;
  SuggestionDetails& details_;
  QString workspaceID_;
  Appearance appearance_;
  QPointer<SuggestionPopover> shown_;
  QPointer<QWidget> canvas_;
};

} // namespace velmora
