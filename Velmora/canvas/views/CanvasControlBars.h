#pragma once
// The canvas's floating controls as built, before the canvas places and
// connects them: the empty state's invitation, the zoom bar, the selected
// card's toolbar and the selected line's button.

#include "Velmora/controls/look/ControlPalette.h"

class QWidget;

namespace velmora {

class ControlButton;
class FloatingControlBar;
class SymbolView;

struct CanvasEmptyState {
  QWidget* widget = nullptr;
  SymbolView* symbol = nullptr;
  ControlButton* newThought = nullptr;
  ControlButton* add = nullptr;
};
CanvasEmptyState makeCanvasEmptyState(Appearance appearance, QWidget* parent);

// Bottom right: zoom out, the zoom (resets it), zoom in and fit.
struct CanvasZoomBar {
  FloatingControlBar* bar = nullptr;
  ControlButton* zoomOut = nullptr;
  ControlButton* label = nullptr;
  ControlButton* zoomIn = nullptr;
  ControlButton* fit = nullptr;
};
CanvasZoomBar makeCanvasZoomBar(Appearance appearance, QWidget* parent);

// Beside the selected card, at screen size.
struct CanvasSelectionBar {
  FloatingControlBar* bar = nullptr;
  ControlButton* open = nullptr;
  ControlButton* connections = nullptr;
  QWidget* divider = nullptr;
  ControlButton* remove = nullptr;
};
CanvasSelectionBar makeCanvasSelectionBar(Appearance appearance, QWidget* parent);

// The selected line's one button.
struct CanvasConnectionBar {
  FloatingControlBar* bar = nullptr;
  ControlButton* button = nullptr;
};
CanvasConnectionBar makeCanvasConnectionBar(Appearance appearance, QWidget* parent);

} // namespace velmora
