// A workspace's cards as the X server holds them: the workspaces of a
// generated library opened one after another from the sidebar, the pointer
// left there (nothing passes over the canvas to make it draw again). Once
// the program says every card in view is drawn whole, the screenshot shows
// writing on each card as much of which shows as a person would read: a
// card whose picture came after its first paint ran out of time reaches the
// screen by itself. The saved library holds each visit and the last
// workspace shown.
#include "JourneyFixture.h"

#include "Velmora/controls/look/ControlPalette.h"

#include "bench/support/LibraryGenerator.h"

#include <QRegion>

namespace velmora::testing {
namespace {

// What the canvas said it drew, in the window's coordinates: its view, the
// controls floating over it, and each card in view in drawing order with
// the reach of its shadow.
struct DrawnCards {
  struct Card {
    QRect rect;
    QRect reach;
  };
  QRect view;
  std::vector<QRect> controls;
  std::vector<Card> cards;
};

QRect placeFrom(const QRegularExpressionMatch& match, int first) {
  return QRect(match.captured(first).toInt(), match.captured(first + 1).toInt(), match.captured(first + 2).toInt(),
               match.captured(first + 3).toInt());
}

std::optional<DrawnCards> drawnCards(const QString& said) {
  static const QString place = QStringLiteral("(-?\\d+),(-?\\d+) (\\d+)x(\\d+)");
  static const QRegularExpression view(QStringLiteral("^view ") + place + u'$');
  static const QRegularExpression control(QStringLiteral("^control ") + place + u'$');
  static const QRegularExpression card(QStringLiteral("^card ") + place + QStringLiteral(" reach ") + place + u'$');
  DrawnCards drawn;
  for (const QString& part : said.split(QStringLiteral("; "))) {
    const QRegularExpressionMatch isView = view.match(part);
    const QRegularExpressionMatch isControl = control.match(part);
    const QRegularExpressionMatch isCard = card.match(part);
    if (isView.hasMatch())
      drawn.view = placeFrom(isView, 1);
    else if (isControl.hasMatch())
      drawn.controls.push_back(placeFrom(isControl, 1));
    else if (isCard.hasMatch())
      drawn.cards.push_back({placeFrom(isCard, 1), placeFrom(isCard, 5)});
    else
      return std::nullopt;
  }
  if (drawn.view.isEmpty()) return std::nullopt;
  return drawn;
}

std::int64_t areaOf(const QRegion& region) {
  std::int64_t area = 0;
  for (const QRect& rect : region) area += std::int64_t(rect.width()) * rect.height();
  return area;
}

struct CardsOnScreen {
  // Cards shown enough to be told apart from a blank one.
  int looked = 0;
  // Of those, where the screen shows paper only.
  std::vector<QRect> blank;
};

// Looks at each card's inside, as much of it as neither a later card, a
// control nor the view's edge and rounded corners hides: with a fifth of it
// or more in sight, writing shows there (title, text, a file's box, the
// buttons) in pixels apart from the paper; a card drawn blank is paper
// inside its border, every pixel.
CardsOnScreen lookAtCards(const QImage& screen, QPoint origin, const DrawnCards& drawn) {
  const QRgb paper = paletteColor(PaletteColor::paper, Appearance::light).rgb();
  const auto ink = [paper](QRgb pixel) {
    return std::max({std::abs(qRed(pixel) - qRed(paper)), std::abs(qGreen(pixel) - qGreen(paper)),
                     std::abs(qBlue(pixel) - qBlue(paper))}) > 24;
  };
  constexpr int corner = 20;
  const QRect view = drawn.view;
  QRegion open(view);
  for (const QPoint& at :
       {view.topLeft(), view.topRight() - QPoint(corner - 1, 0), view.bottomLeft() - QPoint(0, corner - 1),
        view.bottomRight() - QPoint(corner - 1, corner - 1)})
    open -= QRect(at, QSize(corner, corner));
  for (const QRect& control : drawn.controls) open -= control.adjusted(-2, -2, 2, 2);
  CardsOnScreen seen;
  for (std::size_t i = 0; i < drawn.cards.size(); ++i) {
    const QRect inside = drawn.cards[i].rect.adjusted(6, 6, -6, -6);
    if (inside.isEmpty()) continue;
    QRegion shown = open & inside;
    for (std::size_t later = i + 1; later < drawn.cards.size(); ++later) shown -= drawn.cards[later].reach;
    const std::int64_t whole = std::int64_t(inside.width()) * inside.height();
    if (areaOf(shown) * 5 < whole || areaOf(shown) < 1500) continue;
    ++seen.looked;
    int inked = 0;
    for (const QRect& part : shown) {
      const QRect onScreen = part.translated(origin) & screen.rect();
      for (int y = onScreen.top(); y <= onScreen.bottom() && inked < 8; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = onScreen.left(); x <= onScreen.right() && inked < 8; ++x)
          if (ink(line[x])) ++inked;
      }
    }
    if (inked < 8) seen.blank.push_back(drawn.cards[i].rect);
  }
  return seen;
}

QString placesOf(const std::vector<QRect>& rects) {
  QStringList places;
  for (const QRect& rect : rects)
    places << QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
  return places.join(QStringLiteral("; "));
}

class CanvasCardsJourney : public Journey {};

TEST_F(CanvasCardsJourney, EveryCardInViewShowsItsWritingOnTheScreenWithoutThePointerPassingOverIt) {
  useGeneratedLibrary(20000);
  ASSERT_TRUE(step(QStringLiteral("the program opens the generated library")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 .*").arg(generatedThoughtID(0)))) << where() << describe();
  // The workspaces the sidebar lists (five, its rows said one by one), each
  // once, in the order it said them.
  QStringList workspaces;
  static const QRegularExpression workspaceRow(QStringLiteral("sidebar row workspace-(\\S+) "));
  waitUntil(
      [&] {
        for (auto it = workspaceRow.globalMatch(said()); it.hasNext();)
          if (const QString id = it.next().captured(1); !workspaces.contains(id)) workspaces << id;
        return workspaces.size() >= 5;
      },
      slowed(30000));
  ASSERT_GE(workspaces.size(), 2) << where() << describe();

  int looked = 0;
  for (const QString& workspace : workspaces) {
    ASSERT_TRUE(step(QStringLiteral("workspace %1 opened from the sidebar; its cards on the screen").arg(workspace)));
    const std::optional<QPoint> row = sidebarRow(QStringLiteral("workspace-") + workspace);
    ASSERT_TRUE(row) << where() << describe();
    listenFromNow();
    ASSERT_TRUE(click(*row));
    ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas %1 \".*\"").arg(workspace))) << where() << describe();
    // Each time the canvas says its cards are drawn whole (again, when they
    // changed), the screen once it stopped changing; nothing else moves.
    std::optional<CardsOnScreen> seen;
    while (!seen || !seen->blank.empty()) {
      const std::optional<QRegularExpressionMatch> drew =
          waitForLog(QStringLiteral("canvas drew \\d+ cards in view whole, in the window: (.*)"));
      ASSERT_TRUE(drew) << where() << ": the canvas never said its cards were drawn whole"
                        << (seen ? ", and the screen shows paper only on the cards at " +
                                       placesOf(seen->blank).toStdString() + " in the window"
                                 : std::string())
                        << describe();
      const std::optional<DrawnCards> drawn = drawnCards(drew->captured(1));
      ASSERT_TRUE(drawn) << where() << ": " << drew->captured(0).toStdString();
      const QImage screen = stillScreen(journeyPatience());
      const std::optional<QPoint> origin = windowOrigin();
      ASSERT_TRUE(origin) << where() << describe();
      seen = lookAtCards(screen, *origin, *drawn);
    }
    looked += seen->looked;
    std::printf("[ journey  ] %d cards in sight, each showing writing\n", seen->looked);
    std::fflush(stdout);
  }
  // The generated workspaces show cards where their cameras point.
  EXPECT_GE(looked, 5) << "too few cards showed to look at";

  ASSERT_TRUE(step(QStringLiteral("the saved library holds each visit and the last workspace shown")));
  EXPECT_TRUE(waitForSaved([&](const Archive& saved) {
    return saved.presentation && saved.session.workspaceID == workspaces.back() &&
           std::ranges::all_of(workspaces,
                               [&](const QString& id) { return saved.presentation->visitedCanvases.contains(id); });
  })) << where()
      << describe();
  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
