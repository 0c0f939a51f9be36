/*
 * Holds the symbols as constant SVG fragments and hands them out without copying. An entry gives a
 * name, the side of its square grid, a stroke width in grid units, and shapes drawn on that grid.
 * SymbolCatalog.cpp indexes the entries by name, wraps the shapes in a group that supplies stroke,
 * round caps and width, and puts the real colour where the text says COLOR. It finds a shape's own
 * width by the exact form stroke-width='…', so single quotes and a plain number are needed there.
 * The order of entries is free, but names must be unique, because a later one would replace an
 * earlier one.
 */
#include "Velmora/controls/look/SymbolDrawings.h"

#include <array>

namespace velmora {

namespace {

// Filled parts name their fill; everything else is the stroke of the
// drawing's group. Grids: 30 for the shell's larger symbols, 20 for the
// controls', 24 for the documents, 16 for the pickers' block kinds.
constexpr auto kDrawings = std::to_array<SymbolDrawing>({
    // Arrows and chevrons.
    {"arrow.clockwise", 30, 1.9, "<path d='M23.5 15 a8.5 8.5 0 1 1 -2.5 -6'/><path d='M22 4.5 V9.5 H17'/>"},
    {"arrow.down", 16, 1.3, "<path d='M8 2 V14 M3.5 9.5 L8 14 L12.5 9.5'/>"},
    {"arrow.down.circle", 30, 1.8,
     "<circle cx='15' cy='15' r='11'/><path d='M15 9 V20 M10.5 15.5 L15 20 L19.5 15.5'/>"},
    {"arrow.down.to.line", 20, 1.7, "<path d='M10 3 V13 M5.5 8.5 L10 13 L14.5 8.5 M4 17 H16'/>"},
    {"arrow.right", 20, 1.7, "<path d='M4 10 H16 M11 5 L16 10 L11 15'/>"},
    {"arrow.right.doc.on.clipboard", 24, 1.6,
     "<path d='M8 7.5 V3 H15 L19 7 V21 H8 V16.5'/><path d='M15 3 V7 H19'/><path d='M3 12 H12.5 M9.5 9 L12.5 12 L9.5 "
     "15'/>"},
    {"arrow.up", 16, 1.3, "<path d='M8 2 V14 M3.5 6.5 L8 2 L12.5 6.5'/>"},
    {"arrow.up.arrow.down", 20, 1.6,
     "<path d='M6.5 16 V4 M3.5 7 L6.5 4 L9.5 7 M13.5 4 V16 M10.5 13 L13.5 16 L16.5 13'/>"},
    {"arrow.up.left", 30, 2, "<path d='M22 22 L9 9 M9 19 V9 H19'/>"},
    {"arrow.up.left.and.arrow.down.right", 20, 1.6,
     "<path d='M4 4 L8.5 8.5 M4 8.5 V4 H8.5 M16 16 L11.5 11.5 M16 11.5 V16 H11.5'/>"},
    {"arrow.up.right", 20, 1.7, "<path d='M5.5 14.5 L14.5 5.5 M7 5.5 H14.5 V13'/>"},
    {"arrow.up.right.square", 20, 1.4,
     "<rect x='3.5' y='3.5' width='13' height='13' rx='2.5'/><path d='M8 12 L13 7 M9 7 H13 V11' stroke-width='1.5'/>"},
    {"chevron.down", 30, 2.2, "<path d='M8 12 L15 19 L22 12'/>"},
    {"chevron.left", 30, 2.2, "<path d='M18 7 L10 15 L18 23'/>"},
    {"chevron.left.forwardslash.chevron.right", 20, 1.5,
     "<path d='M7 5 L2.5 10 L7 15 M13 5 L17.5 10 L13 15 M11.5 4 L8.5 16'/>"},
    {"chevron.right", 30, 2.2, "<path d='M12 7 L20 15 L12 23'/>"},
    {"chevron.up", 30, 2.2, "<path d='M8 18 L15 11 L22 18'/>"},
    {"return", 30, 1.9, "<path d='M23 8 V16 H8 M12 11.5 L8 16 L12 20.5'/>"},

    // Marks and states.
    {"checkmark", 20, 2, "<path d='M4 10.5 L8.5 15 L16.5 5'/>"},
    {"checkmark.circle", 30, 2,
     "<circle cx='15' cy='15' r='11'/><path d='M10 15.5 L13.5 19 L20.5 11.5' stroke-width='2.2'/>"},
    {"circle", 30, 2, "<circle cx='15' cy='15' r='10'/>"},
    {"ellipsis", 30, 1.8,
     "<g fill='COLOR' stroke='none'><circle cx='8' cy='15' r='1.9'/><circle cx='15' cy='15' r='1.9'/>"
     "<circle cx='22' cy='15' r='1.9'/></g>"},
    {"exclamationmark.circle", 30, 1.8,
     "<circle cx='15' cy='15' r='11'/><path d='M15 9 V16.5' stroke-width='2'/>"
     "<circle cx='15' cy='20.5' r='1.3' fill='COLOR' stroke='none'/>"},
    {"exclamationmark.triangle", 30, 2,
     "<path d='M15 4 L27 25 L3 25 Z'/><rect x='13.8' y='11' width='2.4' height='7.5' rx='1.2' fill='COLOR' "
     "stroke='none'/><circle cx='15' cy='21.5' r='1.4' fill='COLOR' stroke='none'/>"},
    {"largecircle.fill.circle", 30, 2,
     "<circle cx='15' cy='15' r='10'/><circle cx='15' cy='15' r='5.5' fill='COLOR' stroke='none'/>"},
    {"minus", 20, 1.8, "<path d='M4 10 H16'/>"},
    {"plus", 20, 1.8, "<path d='M10 4 V16 M4 10 H16'/>"},
    {"xmark", 30, 2, "<path d='M9 9 L21 21 M21 9 L9 21'/>"},

    // The shell: sidebar, toolbar and pages.
    {"books.vertical", 30, 1.7,
     "<rect x='5' y='6' width='5' height='18' rx='1.2'/><rect x='12' y='6' width='5' height='18' rx='1.2'/>"
     "<path d='M19.5 7.5 L24.5 6.5 L27 23 L22 24 Z'/>"},
    {"checklist", 30, 1.8,
     "<path d='M5 9.5 L7 11.5 L10.5 7 M5 19.5 L7 21.5 L10.5 17'/><path d='M14 9.5 H25 M14 19.5 H25'/>"},
    {"clock.arrow.circlepath", 30, 1.8,
     "<path d='M6.5 15 a8.5 8.5 0 1 0 2.5 -6'/><path d='M8 4.5 V9.5 H13'/><path d='M15 10 V15 L18.5 17.5'/>"},
    {"laptopcomputer", 30, 2,
     "<rect x='6' y='7' width='18' height='12' rx='1.5'/><path d='M2.5 23 L27.5 23' stroke-width='2.4'/>"},
    {"magnifyingglass", 30, 1.9, "<circle cx='13' cy='13' r='7.5'/><path d='M18.5 18.5 L25 25' stroke-width='2.2'/>"},
    {"person.crop.circle", 30, 2,
     "<circle cx='15' cy='15' r='12'/><circle cx='15' cy='12' r='4'/><path d='M7.5 23.5 C9.5 19 20.5 19 22.5 23.5'/>"},
    {"pin", 30, 1.8, "<path d='M11 5 H19 L18 12 L22 17 H8 L12 12 Z'/><path d='M15 17 V25'/>"},
    {"pin.fill", 30, 1.8, "<path d='M11 5 H19 L18 12 L22 17 H8 L12 12 Z' fill='COLOR'/><path d='M15 17 V25'/>"},
    {"rectangle.stack.badge.plus", 30, 1.8,
     "<path d='M8 6.5 H20 M6 10 H22' stroke-width='1.6'/>"
     "<path d='M15 24 H7 a3 3 0 0 1 -3 -3 V16.5 a3 3 0 0 1 3 -3 H21 a3 3 0 0 1 3 3 V16'/>"
     "<path d='M23 19 V27 M19 23 H27' stroke-width='2'/>"},
    {"sidebar.left", 30, 1.8,
     "<rect x='3' y='6' width='24' height='18' rx='3.5'/><path d='M11 6.5 V23.5'/>"
     "<path d='M5.8 11 H8.4 M5.8 14 H8.4' stroke-width='1.4'/>"},
    {"slider.horizontal.3", 30, 1.6,
     "<path d='M6 9 H8.6 M13.4 9 H24 M6 15 H16.6 M21.4 15 H24 M6 21 H10.6 M15.4 21 H24'/>"
     "<circle cx='11' cy='9' r='2.4'/><circle cx='19' cy='15' r='2.4'/><circle cx='13' cy='21' r='2.4'/>"},
    {"square.and.pencil", 30, 1.8,
     "<path d='M14 6 H8 a3 3 0 0 0 -3 3 V22 a3 3 0 0 0 3 3 H21 a3 3 0 0 0 3 -3 V16'/>"
     "<path d='M23.5 4.5 L26 7 L15 18 L12 19 L13 16 Z' stroke-width='1.6'/>"},
    {"square.grid.2x2", 30, 1.8,
     "<rect x='5' y='5' width='8.5' height='8.5' rx='2'/><rect x='16.5' y='5' width='8.5' height='8.5' rx='2'/>"
     "<rect x='5' y='16.5' width='8.5' height='8.5' rx='2'/><rect x='16.5' y='16.5' width='8.5' height='8.5' rx='2'/>"},
    {"square.stack.3d.up", 30, 2,
     "<path d='M15 4 L26 9.5 L15 15 L4 9.5 Z'/><path d='M4 15 L15 20.5 L26 15'/><path d='M4 20.5 L15 26 L26 20.5'/>"},
    {"trash", 30, 1.8, "<path d='M6 9 H24 M12 9 V6.5 H18 V9'/><path d='M8.5 9 L9.8 24.5 H20.2 L21.5 9'/>"},

    // Writing: documents, passages and links.
    {"calendar", 20, 1.4,
     "<rect x='3.5' y='4.5' width='13' height='12' rx='2.5'/><path d='M3.5 8.5 H16.5 M7 3 V6 M13 3 V6'/>"},
    {"doc", 24, 1.6, "<path d='M6 3 H14 L18 7 V21 H6 Z'/><path d='M14 3 V7 H18'/>"},
    {"doc.on.doc", 20, 1.5,
     "<rect x='7' y='6.5' width='9.5' height='11' rx='2'/><path d='M4.5 13.5 V4.5 a2 2 0 0 1 2 -2 H12.5'/>"},
    {"doc.richtext", 24, 1.6,
     "<path d='M6 3 H14 L18 7 V21 H6 Z'/><path d='M14 3 V7 H18 M9 15 H15 M9 18 H15'/>"
     "<circle cx='10.5' cy='11' r='1.5' fill='COLOR' stroke='none'/>"},
    {"doc.text", 24, 1.6, "<path d='M6 3 H14 L18 7 V21 H6 Z'/><path d='M14 3 V7 H18 M9 11 H15 M9 14 H15 M9 17 H13'/>"},
    {"link", 20, 1.6,
     "<path d='M8.5 11.5 L11.5 8.5'/><path d='M9 6 L10.5 4.5 a3 3 0 0 1 5 5 L14 11 M11 14 L9.5 15.5 a3 3 0 0 1 -5 -5 "
     "L6 9'/>"},
    {"pencil", 20, 1.5, "<path d='M13.5 3.5 L16.5 6.5 L7 16 L3.5 16.5 L4 13 Z M11.5 5.5 L14.5 8.5'/>"},
    {"scissors", 20, 1.5,
     "<circle cx='5.5' cy='14.5' r='2.5'/><circle cx='14.5' cy='14.5' r='2.5'/><path d='M7.3 12.7 L15 3.5 M12.7 12.7 "
     "L5 3.5'/>"},
    {"square.on.square", 20, 1.5,
     "<rect x='7' y='7' width='10' height='10' rx='2'/><path d='M4 13 V5.5 a1.5 1.5 0 0 1 1.5 -1.5 H13'/>"},
    {"text.alignleft", 30, 1.8, "<path d='M6 8 H24 M6 13 H19 M6 18 H24 M6 23 H15'/>"},
    {"text.magnifyingglass", 20, 1.5,
     "<path d='M3 5 H15 M3 9 H9.5 M3 13 H7'/><circle cx='13' cy='13' r='3.5'/><path d='M15.6 15.6 L17.8 17.8' "
     "stroke-width='1.8'/>"},
    {"text.quote", 30, 1.8, "<path d='M7 8 V22' stroke-width='2.4'/><path d='M12 10 H24 M12 15 H22 M12 20 H19'/>"},
    {"text.rectangle", 20, 1.4, "<rect x='2.5' y='4' width='15' height='12' rx='2.5'/><path d='M6 8 H14 M6 12 H11'/>"},

    // Formatting.
    {"bold", 20, 2, "<path d='M6 4 H11 a3 3 0 0 1 0 6 H6 Z M6 10 H12 a3 3 0 0 1 0 6 H6 Z'/>"},
    {"curlybraces", 16, 1.3,
     "<path d='M6 2.5 C4.5 2.5 4.5 3.5 4.5 5 V6.5 C4.5 7.5 4 8 3 8 C4 8 4.5 8.5 4.5 9.5 V11 C4.5 12.5 4.5 13.5 6 "
     "13.5'/>"
     "<path d='M10 2.5 C11.5 2.5 11.5 3.5 11.5 5 V6.5 C11.5 7.5 12 8 13 8 C12 8 11.5 8.5 11.5 9.5 V11 C11.5 12.5 11.5 "
     "13.5 10 13.5'/>"},
    {"highlighter", 20, 1.5,
     "<path d='M12.5 3.5 L16.5 7.5 L9 15 L5 11 Z'/><path d='M5 11 L3 16.5 L8 16 M3 17.5 H17' stroke-width='1.4'/>"},
    {"italic", 20, 1.6, "<path d='M9 4 H15 M5 16 H11 M12 4 L8 16'/>"},
    {"strikethrough", 20, 1.6,
     "<path d='M14 6 a4 2.6 0 0 0 -8 0.8 c0 3.4 8 2 8 6 a4 2.6 0 0 1 -8 0.6'/><path d='M3.5 10 H16.5' "
     "stroke-width='1.5'/>"},
    {"textformat", 20, 1.6,
     "<path d='M2.5 15.5 L7 4 L11.5 15.5 M4.3 11.2 H9.7'/><circle cx='14.5' cy='12.6' r='2.9' stroke-width='1.5'/>"
     "<path d='M17.4 9.5 V15.5' stroke-width='1.5'/>"},
    {"textformat.size", 16, 1.8, "<path d='M3 3 H13 M8 3 V14'/>"},
    {"underline", 20, 1.6, "<path d='M6 3.5 V9.5 a4 4 0 0 0 8 0 V3.5'/><path d='M5 17 H15'/>"},

    // Block kinds and the pickers' actions.
    {"bell", 16, 1.3,
     "<path d='M3 12 H13 C11.5 10.5 12 9 12 7 C12 4.5 10.2 2.5 8 2.5 C5.8 2.5 4 4.5 4 7 C4 9 4.5 10.5 3 12 Z'/>"
     "<path d='M6.5 14 H9.5'/>"},
    {"function", 16, 1.3, "<path d='M11.5 3 C9.5 2.2 8.3 3.3 8 5 L6.5 13 C6.2 14.7 5 15.2 3.5 14.5 M5.5 7.5 H10.5'/>"},
    {"lightbulb", 16, 1.3,
     "<circle cx='8' cy='5.5' r='4'/><path d='M6 9.5 V12 M10 9.5 V12 M6 12 H10 M6.5 14.5 H9.5'/>"},
    {"list.bullet", 16, 1.3,
     "<g fill='COLOR' stroke='none'><circle cx='3' cy='3.5' r='1.3'/><circle cx='3' cy='8' r='1.3'/>"
     "<circle cx='3' cy='12.5' r='1.3'/></g><path d='M6 3.5 H14 M6 8 H14 M6 12.5 H14'/>"},
    {"list.bullet.indent", 16, 1.3,
     "<g fill='COLOR' stroke='none'><circle cx='2.5' cy='3.5' r='1.3'/><circle cx='5.5' cy='8' r='1.3'/>"
     "<circle cx='5.5' cy='12.5' r='1.3'/></g><path d='M5 3.5 H14 M8 8 H14 M8 12.5 H14'/>"},
    {"list.number", 16, 1.3,
     "<path d='M1.6 2.4 L2.6 1.8 V5.4 M1.3 7 C1.6 6.1 3.7 6.1 3.7 7.3 C3.7 8.2 1.3 9 1.3 10 H3.9 M1.3 11.4 H3.7 L2.5 "
     "12.6 "
     "C3.5 12.6 3.9 13.1 3.9 13.6 C3.9 14.6 1.9 14.7 1.3 14.1' stroke-width='0.9'/>"
     "<path d='M6.5 3.5 H14 M6.5 8 H14 M6.5 12.5 H14'/>"},
    {"minus.rectangle", 16, 1.3, "<rect x='1.5' y='2.5' width='13' height='11' rx='1.5'/><path d='M5 8 H11'/>"},
    {"photo", 16, 1.3,
     "<rect x='1.5' y='2.5' width='13' height='11' rx='1.5'/><path d='M3 12 L7 7 L10 10 M9 9 L11 7.5 L13.5 10.5'/>"
     "<circle cx='11' cy='5' r='1.2' fill='COLOR' stroke='none'/>"},
    {"play.fill", 20, 1.2, "<path d='M6.5 4.5 L15.5 10 L6.5 15.5 Z' fill='COLOR'/>"},
    {"play.rectangle", 16, 1.3,
     "<rect x='1.5' y='2.5' width='13' height='11' rx='1.5'/><path d='M6.5 5.5 L10.5 8 L6.5 10.5 Z'/>"},
    {"plus.square.on.square", 16, 1.3,
     "<rect x='1.5' y='4.5' width='10' height='10' rx='2'/><path d='M4.5 1.5 H14.5 V11.5 M6.5 7 V12 M4 9.5 H9'/>"},
    {"point.3.connected.trianglepath.dotted", 30, 1.8,
     "<circle cx='8' cy='21' r='3'/><circle cx='22' cy='21' r='3'/><circle cx='15' cy='8' r='3'/>"
     "<path d='M9.5 18.5 L13.5 10.5 M20.5 18.5 L16.5 10.5 M11 21 H19' stroke-width='1.6' stroke-linecap='butt' "
     "stroke-dasharray='2 2'/>"},
    {"rectangle.split.1x2", 16, 1.3, "<rect x='1.5' y='2.5' width='13' height='11' rx='1.5'/><path d='M1.5 8 H14.5'/>"},
    {"rectangle.split.2x1", 16, 1.3, "<rect x='1.5' y='2.5' width='13' height='11' rx='1.5'/><path d='M8 2.5 V13.5'/>"},
    {"selection.pin.in.out", 16, 1.3,
     "<rect x='2' y='3' width='12' height='10' stroke-linecap='butt' stroke-dasharray='2 1.6'/>"},
    {"tablecells", 20, 1.4,
     "<rect x='3' y='4' width='14' height='12' rx='2'/><path d='M3 8 H17 M3 12 H17 M8 4 V16 M12.5 4 V16' "
     "stroke-width='1.2'/>"},
    {"waveform", 16, 1.3, "<path d='M2 7 V9 M4.5 4 V12 M7 2 V14 M9.5 5 V11 M12 3.5 V12.5 M14.5 7 V9'/>"},
});

// Kept apart from the table so that symbolNames() does not list it and hasSymbol() does not count
// it. On its 20-unit grid the box runs from 3 to 17 and the cross from 6 to 14, so the strokes of
// the cross stay clear of the frame. The stroke of 1.5 reaches 0.75 beyond the box, to 2.25, which
// leaves room at the grid's edge when the catalogue widens it on small sizes: at 10 pixels it
// becomes 2 and reaches to 2.
constexpr SymbolDrawing kFallback{
    "", 20, 1.5, "<rect x='3' y='3' width='14' height='14' rx='2'/><path d='M6 6 L14 14 M14 6 L6 14'/>"};

} // namespace

// A view of the whole table, whose length follows from the array, so a new entry is found by the
// catalogue with no count to update. The table lasts as long as the program, and the catalogue
// relies on that: it keeps pointers to the entries, which a list built anew for each call would
// leave dangling. Widths are in grid units, not pixels: “arrow.right” has 1.7 on a grid of 20, so
// at 40 pixels its line is 3.4 pixels wide, while at 10 pixels the catalogue raises 1.7 to 2,
// which is one pixel.
std::span<const SymbolDrawing> symbolDrawings() {
  return kDrawings;
}

// Returned by reference to one lasting constant, so a caller has a drawing to use without a null
// check. It goes through the same rendering as the named symbols and therefore takes the colour
// and size that were asked for. Nothing is reported here: the code that failed to find the name
// has to log it or return the error.
const SymbolDrawing& fallbackDrawing() {
  return kFallback;
}

} // namespace velmora
