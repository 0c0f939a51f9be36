/*
 * Turns a ShellSymbol into an icon, from the icon theme or from SVG shapes kept here.
 * shellSymbol() tries the symbol's theme names in order and falls back to drawnSymbol(), which
 * hands the shapes to symbolDrawing() to be coloured and rendered. The theme lookup and the
 * colouring of the SVG text happen during the call; only the rendering is put off. The given
 * colour reaches the drawn icons alone, since a theme's icon is returned as it comes. A new symbol
 * needs a case in both switches below.
 */
#include "Velmora/controls/ShellSymbols.h"

#include "Velmora/controls/DeferredIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <array>

namespace velmora {

namespace {

// 30×30 outlines drawn with "COLOR" strokes.
const char* symbolSVG(ShellSymbol symbol) {
  // Each case holds only the inner shapes; symbolDrawing() adds the enclosing svg element. The
  // switch has no default, so a compiler that warns about unhandled enumerators can point out a
  // symbol without a drawing.
  switch (symbol) {
  case ShellSymbol::sidebar:
    // The divider at x = 11 cuts the 24 wide frame at a third, and the two short lines lie inside
    // that narrow pane.
    return "<rect x='3' y='6' width='24' height='18' rx='3.5' fill='none' stroke='COLOR' stroke-width='1.8'/>"
           "<line x1='11' y1='6.5' x2='11' y2='23.5' stroke='COLOR' stroke-width='1.8'/>"
           "<line x1='5.8' y1='11' x2='8.4' y2='11' stroke='COLOR' stroke-width='1.4' stroke-linecap='round'/>"
           "<line x1='5.8' y1='14' x2='8.4' y2='14' stroke='COLOR' stroke-width='1.4' stroke-linecap='round'/>";
  case ShellSymbol::dismiss:
    // SVG fills a path unless told otherwise, but separate straight strokes enclose no area, so
    // this path can go without fill='none'.
    return "<path d='M9 9 L21 21 M21 9 L9 21' stroke='COLOR' stroke-width='2' stroke-linecap='round'/>";
  case ShellSymbol::compose:
    // The sheet's outline stops at x = 14 on top and y = 16 on the right, leaving the corner open
    // for the pencil. An open path would still be filled as if closed, hence fill='none'.
    return "<path d='M14 6 H8 a3 3 0 0 0 -3 3 V22 a3 3 0 0 0 3 3 H21 a3 3 0 0 0 3 -3 V16' fill='none' "
           "stroke='COLOR' stroke-width='1.8' stroke-linecap='round'/>"
           "<path d='M23.5 4.5 L26 7 L15 18 L12 19 L13 16 Z' fill='none' stroke='COLOR' stroke-width='1.6' "
           "stroke-linejoin='round'/>";
  case ShellSymbol::back:
    return "<path d='M18 7 L10 15 L18 23' fill='none' stroke='COLOR' stroke-width='2.2' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case ShellSymbol::forward:
    // The back arrow mirrored about x = 15: 18 becomes 12 and 10 becomes 20.
    return "<path d='M12 7 L20 15 L12 23' fill='none' stroke='COLOR' stroke-width='2.2' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case ShellSymbol::workspace:
    // Four squares of 8.5 with a gap of 3 between them: 5 to 13.5, then 16.5 to 25, which leaves 5
    // free at each edge.
    return "<rect x='5' y='5' width='8.5' height='8.5' rx='2' fill='none' stroke='COLOR' stroke-width='1.8'/>"
           "<rect x='16.5' y='5' width='8.5' height='8.5' rx='2' fill='none' stroke='COLOR' stroke-width='1.8'/>"
           "<rect x='5' y='16.5' width='8.5' height='8.5' rx='2' fill='none' stroke='COLOR' stroke-width='1.8'/>"
           "<rect x='16.5' y='16.5' width='8.5' height='8.5' rx='2' fill='none' stroke='COLOR' stroke-width='1.8'/>";
  case ShellSymbol::textLines:
    return "<path d='M6 8 H24 M6 13 H19 M6 18 H24 M6 23 H15' stroke='COLOR' stroke-width='1.8' "
           "stroke-linecap='round'/>";
  case ShellSymbol::quote:
    return "<path d='M7 8 V22' stroke='COLOR' stroke-width='2.4' stroke-linecap='round'/>"
           "<path d='M12 10 H24 M12 15 H22 M12 20 H19' stroke='COLOR' stroke-width='1.8' stroke-linecap='round'/>";
  case ShellSymbol::checklist:
    return "<path d='M5 9.5 L7 11.5 L10.5 7 M5 19.5 L7 21.5 L10.5 17' fill='none' stroke='COLOR' stroke-width='1.8' "
           "stroke-linecap='round' stroke-linejoin='round'/>"
           "<path d='M14 9.5 H25 M14 19.5 H25' stroke='COLOR' stroke-width='1.8' stroke-linecap='round'/>";
  case ShellSymbol::ellipsis:
    // Dots have no stroke, so the colour goes into the fill.
    return "<circle cx='8' cy='15' r='1.9' fill='COLOR'/><circle cx='15' cy='15' r='1.9' fill='COLOR'/>"
           "<circle cx='22' cy='15' r='1.9' fill='COLOR'/>";
  case ShellSymbol::exclamationCircle:
    return "<circle cx='15' cy='15' r='11' fill='none' stroke='COLOR' stroke-width='1.8'/>"
           "<line x1='15' y1='9' x2='15' y2='16.5' stroke='COLOR' stroke-width='2' stroke-linecap='round'/>"
           "<circle cx='15' cy='20.5' r='1.3' fill='COLOR'/>";
  case ShellSymbol::chevronDown:
    return "<path d='M8 12 L15 19 L22 12' fill='none' stroke='COLOR' stroke-width='2.2' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case ShellSymbol::chevronUp:
    // chevronDown mirrored about y = 15: 12 becomes 18 and 19 becomes 11.
    return "<path d='M8 18 L15 11 L22 18' fill='none' stroke='COLOR' stroke-width='2.2' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case ShellSymbol::downloadCircle:
    return "<circle cx='15' cy='15' r='11' fill='none' stroke='COLOR' stroke-width='1.8'/>"
           "<path d='M15 9 V20 M10.5 15.5 L15 20 L19.5 15.5' fill='none' stroke='COLOR' stroke-width='1.9' "
           "stroke-linecap='round' stroke-linejoin='round'/>";
  case ShellSymbol::restart:
    // The arc runs clockwise the long way round a centre near (15, 15), from the right-hand side
    // to the upper right, where the arrowhead sits in the gap.
    return "<path d='M23.5 15 a8.5 8.5 0 1 1 -2.5 -6' fill='none' stroke='COLOR' stroke-width='1.9' "
           "stroke-linecap='round'/>"
           "<path d='M22 4.5 V9.5 H17' fill='none' stroke='COLOR' stroke-width='1.9' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case ShellSymbol::trash:
    return "<path d='M6 9 H24 M12 9 V6.5 H18 V9' fill='none' stroke='COLOR' stroke-width='1.8' stroke-linecap='round' "
           "stroke-linejoin='round'/>"
           "<path d='M8.5 9 L9.8 24.5 H20.2 L21.5 9' fill='none' stroke='COLOR' stroke-width='1.8' "
           "stroke-linejoin='round'/>";
  case ShellSymbol::settings:
    // The knobs come after the lines, so that their white fill covers the stretch of line inside
    // each ring.
    return "<path d='M6 9 H24 M6 15 H24 M6 21 H24' stroke='COLOR' stroke-width='1.6' stroke-linecap='round'/>"
           "<circle cx='11' cy='9' r='2.4' fill='white' stroke='COLOR' stroke-width='1.6'/>"
           "<circle cx='19' cy='15' r='2.4' fill='white' stroke='COLOR' stroke-width='1.6'/>"
           "<circle cx='13' cy='21' r='2.4' fill='white' stroke='COLOR' stroke-width='1.6'/>";
  case ShellSymbol::search:
    return "<circle cx='13' cy='13' r='7.5' fill='none' stroke='COLOR' stroke-width='1.9'/>"
           "<path d='M18.5 18.5 L25 25' stroke='COLOR' stroke-width='2.2' stroke-linecap='round'/>";
  case ShellSymbol::library:
    return "<rect x='5' y='6' width='5' height='18' rx='1.2' fill='none' stroke='COLOR' stroke-width='1.7'/>"
           "<rect x='12' y='6' width='5' height='18' rx='1.2' fill='none' stroke='COLOR' stroke-width='1.7'/>"
           "<path d='M19.5 7.5 L24.5 6.5 L27 23 L22 24 Z' fill='none' stroke='COLOR' stroke-width='1.7' "
           "stroke-linejoin='round'/>";
  case ShellSymbol::history:
    // The restart arrow mirrored about x = 15, so it runs counterclockwise, with two clock hands
    // added from the centre.
    return "<path d='M6.5 15 a8.5 8.5 0 1 0 2.5 -6' fill='none' stroke='COLOR' stroke-width='1.8' "
           "stroke-linecap='round'/>"
           "<path d='M8 4.5 V9.5 H13' fill='none' stroke='COLOR' stroke-width='1.8' stroke-linecap='round' "
           "stroke-linejoin='round'/>"
           "<path d='M15 10 V15 L18.5 17.5' fill='none' stroke='COLOR' stroke-width='1.8' stroke-linecap='round'/>";
  case ShellSymbol::chevronRight:
    return "<path d='M12 8 L19 15 L12 22' fill='none' stroke='COLOR' stroke-width='2.4' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case ShellSymbol::returnKey:
    return "<path d='M23 8 V16 H8 M12 11.5 L8 16 L12 20.5' fill='none' stroke='COLOR' stroke-width='1.9' "
           "stroke-linecap='round' stroke-linejoin='round'/>";
  case ShellSymbol::pin:
  case ShellSymbol::pinFilled:
    // Both pins share one outline and differ only in the fill of the head; a change to one shape
    // belongs in the other too, or the pin jumps when it toggles.
    return symbol == ShellSymbol::pin
               ? "<path d='M11 5 H19 L18 12 L22 17 H8 L12 12 Z' fill='none' stroke='COLOR' stroke-width='1.8' "
                 "stroke-linejoin='round'/><path d='M15 17 V25' stroke='COLOR' stroke-width='1.8' "
                 "stroke-linecap='round'/>"
               : "<path d='M11 5 H19 L18 12 L22 17 H8 L12 12 Z' fill='COLOR' stroke='COLOR' stroke-width='1.8' "
                 "stroke-linejoin='round'/><path d='M15 17 V25' stroke='COLOR' stroke-width='1.8' "
                 "stroke-linecap='round'/>";
  case ShellSymbol::addToStack:
    // The lowest card's outline stops at x = 15 on the bottom edge and y = 16 on the right,
    // leaving that corner free for the plus centred on (23, 23).
    return "<path d='M8 6.5 H20' stroke='COLOR' stroke-width='1.6' stroke-linecap='round'/>"
           "<path d='M6 10 H22' stroke='COLOR' stroke-width='1.6' stroke-linecap='round'/>"
           "<path d='M15 24 H7 a3 3 0 0 1 -3 -3 V16.5 a3 3 0 0 1 3 -3 H21 a3 3 0 0 1 3 3 V16' fill='none' "
           "stroke='COLOR' stroke-width='1.8' stroke-linecap='round'/>"
           "<path d='M23 19 V27 M19 23 H27' stroke='COLOR' stroke-width='2' stroke-linecap='round'/>";
  case ShellSymbol::upLeft:
    return "<path d='M22 22 L9 9 M9 19 V9 H19' fill='none' stroke='COLOR' stroke-width='2' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  }
  // Reached only by a value outside the enumeration; the icon then comes out fully transparent.
  return "";
}

// Names are listed in order of preference, and an empty one means there is nothing to ask the
// theme for. The pointers are to string literals, so they stay valid after the array is returned.
std::array<const char*, 2> themeNames(ShellSymbol symbol) {
  switch (symbol) {
  case ShellSymbol::sidebar: return {"sidebar-show-symbolic", "view-left-pane"};
  case ShellSymbol::dismiss: return {"window-close-symbolic", "window-close"};
  case ShellSymbol::compose: return {"document-edit-symbolic", "document-edit"};
  case ShellSymbol::back: return {"go-previous-symbolic", "go-previous"};
  case ShellSymbol::forward: return {"go-next-symbolic", "go-next"};
  case ShellSymbol::workspace: return {"view-grid-symbolic", "view-grid"};
  case ShellSymbol::textLines: return {"format-justify-left-symbolic", "format-justify-left"};
  case ShellSymbol::quote: return {"format-text-blockquote-symbolic", "format-text-blockquote"};
  case ShellSymbol::checklist: return {"checkbox-checked-symbolic", "checkbox-checked"};
  case ShellSymbol::ellipsis: return {"view-more-horizontal-symbolic", "view-more-symbolic"};
  // With both names empty the theme is never asked, and the symbol always comes from symbolSVG().
  // The same holds for returnKey, the two pins and addToStack.
  case ShellSymbol::upLeft: return {"", ""};
  case ShellSymbol::exclamationCircle: return {"dialog-warning-symbolic", "dialog-warning"};
  case ShellSymbol::chevronDown: return {"pan-down-symbolic", "go-down"};
  case ShellSymbol::chevronUp: return {"pan-up-symbolic", "go-up"};
  case ShellSymbol::downloadCircle: return {"folder-download-symbolic", "download"};
  case ShellSymbol::restart: return {"view-refresh-symbolic", "view-refresh"};
  case ShellSymbol::trash: return {"user-trash-symbolic", "user-trash"};
  case ShellSymbol::settings: return {"preferences-system-symbolic", "preferences-system"};
  case ShellSymbol::search: return {"edit-find-symbolic", "edit-find"};
  case ShellSymbol::library: return {"accessories-dictionary-symbolic", "accessories-dictionary"};
  case ShellSymbol::history: return {"document-open-recent-symbolic", "document-open-recent"};
  case ShellSymbol::chevronRight: return {"pan-end-symbolic", "go-next"};
  case ShellSymbol::returnKey: return {"", ""};
  case ShellSymbol::pin: return {"", ""};
  case ShellSymbol::pinFilled: return {"", ""};
  case ShellSymbol::addToStack: return {"", ""};
  }
  return {"", ""};
}

} // namespace

QIcon drawnSymbol(ShellSymbol symbol, const QColor& color) {
  return symbolDrawing(symbolSVG(symbol), color);
}

// The shapes are copied into the SVG text before the call returns, so the pointer need not outlive
// it.
QIcon symbolDrawing(const char* shapes, const QColor& color) {
  QByteArray svg = QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 30 30'>");
  // Every "COLOR" in the shapes is replaced, in strokes and fills alike. name() gives "#rrggbb"
  // without alpha: QColor(255, 0, 0, 128) is written as "#ff0000".
  svg += QByteArray(shapes).replace("COLOR", color.name().toLatin1());
  svg += "</svg>";
  // Drawn when first shown: many symbols are replaced (a change of
  // appearance) or never shown (a hidden page) before the window's first
  // paint.
  return deferredIcon([svg = std::move(svg)] {
    // The lambda owns the SVG text, so it can run long after symbolDrawing() has returned.
    QSvgRenderer renderer(svg);
    QIcon icon;
    // Each size is rendered from the shapes, not scaled from another: a stroke of 1.8 units is
    // 0.96 pixels wide at 16 and 2.88 at 48. With several sizes at hand, an icon wanted at 24 can
    // be reduced from 32 instead of enlarged from 16.
    for (int side : {16, 32, 48}) {
      QPixmap pixmap(side, side);
      // A new pixmap's contents are undefined until filled, and the shapes cover only part of it.
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      renderer.render(&painter);
      // Painting has to be finished before the icon takes its copy of the pixmap.
      painter.end();
      icon.addPixmap(pixmap);
    }
    return icon;
  });
}

// For back this asks for "go-previous-symbolic", then "go-previous", and draws the arrow only if
// the theme has neither.
QIcon shellSymbol(ShellSymbol symbol, const QColor& color) {
  for (const char* name : themeNames(symbol)) {
    if (*name == '\0') continue;
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    // fromTheme() gives a null icon for a name it cannot find, which moves the search on to the
    // next name.
    if (!icon.isNull()) return icon;
  }
  return drawnSymbol(symbol, color);
}

} // namespace velmora
