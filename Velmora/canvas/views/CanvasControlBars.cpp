/*
 * Builds the canvas's floating controls and hands each group back as a plain struct of pointers.
 * The caller's parent is given to each group's root widget and the root to its controls, so Qt's
 * parent chain owns them and the structs delete nothing. Inks are worked out once from the
 * appearance passed in. No signal is connected here, and no group is positioned.
 */
#include "Velmora/canvas/views/CanvasControlBars.h"

#include "Velmora/canvas/views/CanvasGlyphs.h"
#include "Velmora/canvas/views/WorkspaceCanvasBasics.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/FloatingControlBar.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The fixed size keeps a bar's row from stretching the divider. The caller still has to add it to
// the row, since the parent alone gives it no place in the layout.
QWidget* barDivider(Appearance appearance, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(5, 14);
  line->setAutoFillBackground(false);
  line->setObjectName(QStringLiteral("canvas-divider"));
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, canvasInk(appearance, 0.15));
  line->setPalette(palette);
  return line;
}

} // namespace

CanvasEmptyState makeCanvasEmptyState(Appearance appearance, QWidget* parent) {
  CanvasEmptyState empty;
  empty.widget = new QWidget(parent);
  empty.widget->setObjectName(QStringLiteral("canvas-empty-state"));
  auto* column = new QVBoxLayout(empty.widget);
  column->setSpacing(12);
  // Two cards, one over the other: a canvas waiting for its first.
  empty.symbol =
      new SymbolView(QStringLiteral("square.on.square"), symbolSide(28), canvasInk(appearance, 0.3), empty.widget);
  // Centring lets the symbol and the two labels keep their own widths; without an alignment the
  // column would give them its full width.
  column->addWidget(empty.symbol, 0, Qt::AlignHCenter);
  column->addWidget(
      plainTextLabel(QStringLiteral("Room to think"), 20, QFont::Medium, canvasInk(appearance, 0.85), empty.widget), 0,
      Qt::AlignHCenter);
  column->addWidget(plainTextLabel(QStringLiteral("Start a thought or bring in writing from your library."), 12,
                                   QFont::Normal, canvasInk(appearance, 0.55), empty.widget),
                    0, Qt::AlignHCenter);
  // Made without a parent: addLayout() below hands it to the column. The buttons are already
  // children of the widget which that column lays out, so they need no new parent then.
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  empty.newThought =
      ControlButton::toolbarAction(QStringLiteral("New thought"), ControlEmphasis::primary, false, empty.widget);
  empty.newThought->setToolTip(QStringLiteral("Create a thought in this workspace and open it in the editor"));
  empty.add = ControlButton::toolbarAction(QStringLiteral("Add to workspace…"), ControlEmphasis::secondary, false,
                                           empty.widget);
  // The appearance has to be set before the icon is made below, because the symbol takes its ink
  // from the button's current look.
  for (ControlButton* button : {empty.newThought, empty.add}) {
    button->setAppearance(appearance);
    buttons->addWidget(button);
  }
  // The symbol before "New thought", in the button's own ink; the button
  // widens for it.
  empty.newThought->setIcon(symbolIcon(QStringLiteral("square.and.pencil"), empty.newThought->currentLook().label));
  // Measured after setIcon(), so that the hint counts the symbol; a size fixed earlier would leave
  // it no room.
  empty.newThought->setFixedSize(empty.newThought->sizeHint());
  column->addLayout(buttons);
  return empty;
}

CanvasZoomBar makeCanvasZoomBar(Appearance appearance, QWidget* parent) {
  const QColor glyphInk = canvasInk(appearance, 0.8);
  CanvasZoomBar zoom;
  zoom.bar = new FloatingControlBar(appearance, parent);
  zoom.bar->setObjectName(QStringLiteral("canvas-zoom-bar"));
  zoom.bar->setAccessibleName(QStringLiteral("Canvas view"));
  zoom.bar->setToolTip(QStringLiteral("Scroll or drag to pan · Pinch to zoom"));
  zoom.bar->row()->setSpacing(4);
  zoom.zoomOut = ControlButton::quiet(canvasGlyph(CanvasGlyph::minus, glyphInk), QStringLiteral("Zoom out"), zoom.bar);
  zoom.label = new ControlButton(ControlButton::Style{}, zoom.bar);
  // A fixed size keeps the neighbouring buttons still when the text changes, say from 75% to 100%.
  // The text itself is not set here.
  zoom.label->setFixedSize(46, 32);
  zoom.label->setToolTip(QStringLiteral("Reset zoom to 100%"));
  zoom.label->setAccessibleName(QStringLiteral("Reset zoom"));
  QFont mono = zoom.label->font();
  mono.setPixelSize(12);
  // The hint guides Qt to another monospaced font where the family named below is not found, so
  // digits keep equal widths.
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QStringLiteral("monospace"));
  zoom.label->setFont(mono);
  zoom.zoomIn = ControlButton::quiet(canvasGlyph(CanvasGlyph::plus, glyphInk), QStringLiteral("Zoom in"), zoom.bar);
  zoom.fit = ControlButton::quiet(canvasGlyph(CanvasGlyph::fit, glyphInk), QStringLiteral("Fit all cards"), zoom.bar);
  // The list gives the order from left to right. Its elements must share one type for the loop to
  // deduce it, hence the casts to QWidget*. This divider is reachable only through the bar, as the
  // struct has no field for it.
  for (QWidget* item :
       {static_cast<QWidget*>(zoom.zoomOut), static_cast<QWidget*>(zoom.label), static_cast<QWidget*>(zoom.zoomIn),
        barDivider(appearance, zoom.bar), static_cast<QWidget*>(zoom.fit)})
    zoom.bar->row()->addWidget(item);
  return zoom;
}

CanvasSelectionBar makeCanvasSelectionBar(Appearance appearance, QWidget* parent) {
  const QColor glyphInk = canvasInk(appearance, 0.8);
  CanvasSelectionBar selection;
  selection.bar = new FloatingControlBar(appearance, parent);
  selection.bar->setObjectName(QStringLiteral("canvas-card-actions"));
  selection.bar->setAccessibleName(QStringLiteral("Card actions"));
  selection.bar->row()->setSpacing(2);
  selection.open =
      ControlButton::quiet(canvasGlyph(CanvasGlyph::document, glyphInk), QStringLiteral("Open thought"), selection.bar);
  selection.connections = ControlButton::quiet(canvasGlyph(CanvasGlyph::link, glyphInk),
                                               QStringLiteral("View, add, or remove connections"), selection.bar);
  // Assistive technology gets this short name rather than the longer sentence passed to quiet()
  // above.
  selection.connections->setAccessibleName(QStringLiteral("Manage connections"));
  // Kept in the struct, unlike the zoom bar's divider, so the caller can reach it.
  selection.divider = barDivider(appearance, selection.bar);
  selection.remove = ControlButton::quiet(
      canvasGlyph(CanvasGlyph::minus, glyphInk),
      QStringLiteral("Remove from this workspace. Keep the writing in your library."), selection.bar);
  selection.remove->setAccessibleName(QStringLiteral("Remove from workspace…"));
  for (QWidget* item : {static_cast<QWidget*>(selection.open), static_cast<QWidget*>(selection.connections),
                        selection.divider, static_cast<QWidget*>(selection.remove)})
    selection.bar->row()->addWidget(item);
  return selection;
}

// Only the frame of the button is made: its glyph, tooltip and accessible name are left to the
// caller. The fixed square keeps the bar's size the same whichever glyph is put in.
CanvasConnectionBar makeCanvasConnectionBar(Appearance appearance, QWidget* parent) {
  CanvasConnectionBar connection;
  connection.bar = new FloatingControlBar(appearance, parent);
  connection.button = new ControlButton(ControlButton::Style{ControlEmphasis::quiet, true}, connection.bar);
  connection.button->setObjectName(QStringLiteral("canvas-connection-action"));
  connection.button->setFixedSize(32, 32);
  connection.bar->row()->addWidget(connection.button);
  return connection;
}

} // namespace velmora
