// The symbol catalogue: every symbol draws visible ink inside its box at the
// sizes the screens use, in the colour asked for, sharp at a device pixel
// ratio of 2; an unknown name is an error and draws the fallback; and every
// name the program's sources ask for is in the catalogue.
#include "Velmora/controls/look/SymbolCatalog.h"

#include "LookTestApplication.h"

#include "core/model/BlockKind.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Ink {
  int inside = 0;
  int outside = 0;
  // Inked pixels whose colour is not the one asked for.
  int offColour = 0;
  int strongest = 0;
};

// Paints `name` into `box` on a larger transparent image at `ratio` and
// counts the inked pixels inside and outside the box.
Ink inkOf(const QString& name, const QRectF& box, double ratio, const QColor& color,
          std::expected<void, SymbolFailure>* result = nullptr) {
  const QSize logical(static_cast<int>(box.right()) + 8, static_cast<int>(box.bottom()) + 8);
  QImage image(logical * ratio, QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    auto painted = paintSymbol(painter, name, box, color);
    if (result) *result = painted;
  }
  Ink ink;
  const QRectF devicePixels(box.topLeft() * ratio, box.size() * ratio);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() < 24) continue;
      ink.strongest = std::max(ink.strongest, pixel.alpha());
      if (devicePixels.adjusted(-0.5, -0.5, 0.5, 0.5).contains(QPointF(x + 0.5, y + 0.5)))
        ++ink.inside;
      else
        ++ink.outside;
      if (pixel.alpha() > 160 &&
          (std::abs(pixel.red() - color.red()) > 12 || std::abs(pixel.green() - color.green()) > 12 ||
           std::abs(pixel.blue() - color.blue()) > 12))
        ++ink.offColour;
    }
  }
  return ink;
}

TEST(SymbolCatalog, EverySymbolDrawsInkInsideItsBoxAtTheSizesScreensUse) {
  testing::lookApplication();
  const QColor ink(40, 90, 200);
  ASSERT_GE(symbolNames().size(), 80);
  for (const QString& name : symbolNames()) {
    for (double side : {12.0, 13.0, 15.0, 16.0, 18.0, 20.0, 24.0}) {
      for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 points, ratio %3").arg(name).arg(side).arg(ratio).toStdString());
        std::expected<void, SymbolFailure> painted;
        const Ink counted = inkOf(name, QRectF(5.5, 4, side, side), ratio, ink, &painted);
        EXPECT_TRUE(painted.has_value());
        // Enough ink to see: at least a stroke across a fifth of the box.
        EXPECT_GE(counted.inside, side * ratio * 0.2 * std::max(1.0, ratio * side / 24));
        EXPECT_EQ(counted.outside, 0);
        EXPECT_EQ(counted.offColour, 0);
        EXPECT_GT(counted.strongest, 120);
      }
    }
  }
}

// A drawing that runs past its grid is cut at the box's edge: no symbol
// may ink the outermost pixels of a large picture of it.
TEST(SymbolCatalog, NoDrawingIsCutAtTheEdgeOfItsBox) {
  testing::lookApplication();
  for (const QString& name : symbolNames()) {
    SCOPED_TRACE(name.toStdString());
    const QImage picture = symbolPixmap(name, Qt::black, 64, 1).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(64, 64));
    int edge = 0;
    for (int i = 0; i < 64; ++i) {
      for (const QPoint& point : {QPoint(i, 0), QPoint(i, 63), QPoint(0, i), QPoint(63, i)})
        if (picture.pixelColor(point).alpha() > 40) ++edge;
    }
    EXPECT_EQ(edge, 0);
  }
}

TEST(SymbolCatalog, AnUnknownNameIsAnErrorAndDrawsTheFallbackRatherThanNothing) {
  testing::lookApplication();
  EXPECT_FALSE(hasSymbol(QStringLiteral("no.such.symbol")));
  std::expected<void, SymbolFailure> painted;
  const Ink counted = inkOf(QStringLiteral("no.such.symbol"), QRectF(4, 4, 16, 16), 1, Qt::black, &painted);
  ASSERT_FALSE(painted.has_value());
  EXPECT_EQ(painted.error().error, SymbolError::unknownName);
  EXPECT_EQ(painted.error().name, QStringLiteral("no.such.symbol"));
  EXPECT_EQ(painted.error().message, QStringLiteral("No symbol is named “no.such.symbol”."));
  EXPECT_GT(counted.inside, 20);

  // The icon of an unknown name shows the same fallback.
  const QImage fallback = symbolIcon(QStringLiteral("no.such.symbol"), Qt::black).pixmap(16).toImage();
  const QImage expected = symbolPixmap(QStringLiteral("another.unknown"), Qt::black, 16, 1).toImage();
  EXPECT_EQ(fallback.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

TEST(SymbolCatalog, TheColourAndItsAlphaAreThoseAskedFor) {
  testing::lookApplication();
  const Ink opaque = inkOf(QStringLiteral("calendar"), QRectF(4, 4, 32, 32), 1, QColor(200, 30, 30));
  EXPECT_EQ(opaque.offColour, 0);
  EXPECT_GT(opaque.strongest, 240);
  const Ink faint = inkOf(QStringLiteral("calendar"), QRectF(4, 4, 32, 32), 1, QColor(200, 30, 30, 100));
  EXPECT_GT(faint.inside, 0);
  EXPECT_LE(faint.strongest, 102);
}

TEST(SymbolCatalog, IconsAreSharpAtEveryPixelRatioAndDimmedWhenDisabled) {
  testing::lookApplication();
  const QIcon icon = symbolIcon(QStringLiteral("scissors"), Qt::black, 16);
  EXPECT_EQ(icon.name(), QStringLiteral("scissors"));
  EXPECT_FALSE(icon.isNull());
  const QPixmap doubled = icon.pixmap(QSize(16, 16), 2.0);
  EXPECT_EQ(doubled.size(), QSize(32, 32));
  EXPECT_DOUBLE_EQ(doubled.devicePixelRatio(), 2.0);

  auto strongest = [](const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) alpha = std::max(alpha, image.pixelColor(x, y).alpha());
    return alpha;
  };
  EXPECT_GT(strongest(icon.pixmap(16, QIcon::Normal)), 240);
  const int disabled = strongest(icon.pixmap(16, QIcon::Disabled));
  EXPECT_GT(disabled, 60);
  EXPECT_LT(disabled, 120);
}

TEST(SymbolCatalog, ASymbolBesideTextIsAQuarterLargerThanTheText) {
  const std::pair<double, int> cases[] = {{10, 13}, {11, 14}, {12, 15}, {13, 16}, {14, 18}, {16, 20}, {19, 24}};
  for (const auto& [points, side] : cases) EXPECT_EQ(symbolSide(points), side) << points;
}

// Every name that the program's sources hand to the catalogue is one it
// draws: a misspelt name would show the fallback. A name reaches the
// catalogue as a literal in the call that draws it, or through a variable:
// a row's symbol field set from a literal (the Trash's rows), a function that
// names the symbols of an enumeration (the editor's controls, the sync
// screens), a constant named after the symbol it holds. So every statement
// of the sources that draws a symbol, or names a symbol or glyph in an
// identifier, is read for literals in the catalogue's form (lower-case words
// joined by dots); the block kinds' symbols are asked for by kind.
TEST(SymbolCatalog, EveryNameTheProgramAsksForIsInTheCatalogue) {
  testing::lookApplication();
  const QRegularExpression drawing(QStringLiteral(R"re(\b(?:symbolIcon|symbolPixmap|paintSymbol)\()re"));
  const QRegularExpression naming(QStringLiteral(R"re(\w*(?:[sS]ymbol|[gG]lyph)\w*)re"));
  const QRegularExpression literal(QStringLiteral(R"re(QStringLiteral\("([a-z0-9]+(?:\.[a-z0-9]+)*)"\))re"));
  QStringList drawn;    // literals in the statements that draw
  QStringList variable; // literals in statements that name a symbol
  QDirIterator files(QStringLiteral(VELMORA_SOURCE_DIR "/Velmora"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                     QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& statement : text.split(QRegularExpression(QStringLiteral("[;{}]")))) {
      const bool draws = statement.contains(drawing);
      bool names = false;
      for (auto word = naming.globalMatch(statement); word.hasNext() && !names;)
        names = !word.next().captured(0).startsWith(QStringLiteral("symbolic"));
      if (!draws && !names) continue;
      for (auto name = literal.globalMatch(statement); name.hasNext();)
        (draws ? drawn : variable) << name.next().captured(1);
    }
  }
  EXPECT_GE(drawn.size(), 30);
  // The scan sees the names that only travel in variables: a trashed
  // workspace's row, the format bar's highlighter, the sync review's
  // selected version.
  for (const char* travelling : {"square.grid.2x2", "highlighter", "largecircle.fill.circle"})
    EXPECT_TRUE(variable.contains(QLatin1String(travelling))) << travelling;
  for (const QString& name : drawn + variable) EXPECT_TRUE(hasSymbol(name)) << name.toStdString();
  for (const BlockKind kind : allCases<BlockKind>())
    EXPECT_TRUE(hasSymbol(symbol(kind))) << label(kind).toStdString() << " asks for " << symbol(kind).toStdString();
}

} // namespace
} // namespace velmora
