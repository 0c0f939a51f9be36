#pragma once
// The program's symbols: one catalogue of our own line drawings, looked up
// by name ("calendar", "magnifyingglass", "doc.text", "text.quote" …), so
// every screen draws the same symbol the same way, in the colour of the
// control that shows it, sharp at any device pixel ratio, and never through
// a font character that the installed fonts may lack.
//
// Sizes: a symbol fills the square box it is given (centred in a box that is
// not square). A symbol that stands beside text of `points` takes the side
// `symbolSide(points)`, so a 12-point label and its symbol match everywhere.
//
// An unknown name is an error, never a blank: `paintSymbol` says so and
// draws the fallback (a crossed-out box), and the icons do the same.
// GUI thread only.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <expected>

class QPainter;

namespace velmora {

enum class SymbolError { unknownName };

struct SymbolFailure {
  SymbolError error = SymbolError::unknownName;
  QString name;
  QString message;

  friend bool operator==(const SymbolFailure&, const SymbolFailure&) = default;
};

// Every name the catalogue draws, sorted.
const QStringList& symbolNames();
bool hasSymbol(const QString& name);

// The side in points of a symbol beside text of `points` (12 → 15).
int symbolSide(double points);

// Paints the symbol centred in `box`, as large as its smaller side, in
// `color` (its alpha included), at the painter's device pixel ratio. An
// unknown name paints the fallback and returns why.
std::expected<void, SymbolFailure> paintSymbol(QPainter& painter, const QString& name, const QRectF& box,
                                               const QColor& color);

// The symbol as a transparent square picture of `side` points at
// `devicePixelRatio` (the fallback for an unknown name).
QPixmap symbolPixmap(const QString& name, const QColor& color, double side, double devicePixelRatio);

// An icon drawing the symbol in `color` at whatever size and pixel ratio
// it is asked for (`side` points is its natural size); dimmed when
// disabled. Its pictures are made when first shown. An unknown name gives
// the fallback and a warning in the log.
QIcon symbolIcon(const QString& name, const QColor& color, int side = 16);

} // namespace velmora
