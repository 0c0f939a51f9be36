// The workspace canvas in the real program on its own X display: a library
// left on a workspace's canvas opens there; the wheel pans, Ctrl and the
// wheel zoom, a card dragged with the mouse is saved where it was dropped,
// and Undo puts it back.
#include "EndToEndFixture.h"

#include "Velmora/control-look/ControlPalette.h"

namespace velmora::testing {
namespace {

// The middle of the widest run of the card colour on the screen: a card.
std::optional<QPoint> widestCard(const QImage& screen) {
  const QRgb paper = paletteColor(PaletteColor::paper, Appearance::light).rgb();
  QPoint best;
  int bestRun = 0;
  for (int y = 0; y < screen.height(); y += 4) {
    const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    int run = 0;
    for (int x = 0; x < screen.width(); ++x) {
      run = (line[x] & 0xFFFFFF) == (paper & 0xFFFFFF) ? run + 1 : 0;
      if (run > bestRun) {
        bestRun = run;
        best = QPoint(x - run / 2, y);
      }
    }
  }
  if (bestRun < 120) return std::nullopt;
  return best;
}

class CanvasEndToEnd : public EndToEnd {
protected:
  // Three thoughts on the saved workspace "W", the first two connected, and
  // the window left on its canvas.
  void writeCanvasLibrary() {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    Collection& library = opening.archive.collection;
    std::vector<Card> cards;
    const char* titles[] = {"Harbour notes", "Tide tables", "Lighthouse"};
    for (int i = 0; i < 3; ++i) {
      Block line = newEmptyParagraph();
      line.text = QStringLiteral("Words about ") + QString::fromLatin1(titles[i]);
      Card card;
      card.ref = addThought(library, QString::fromLatin1(titles[i]), {line}, clock.now());
      card.x = -400 + 400 * i;
      card.y = i == 1 ? 260 : 0;
      card.kept = true;
      card.manuallyPlaced = true;
      cards.push_back(card);
    }
    connect(library, cards[0].ref, cards[1].ref);
    Workspace workspace = Workspace::make(QStringLiteral("W"), QStringLiteral("Coast"), std::nullopt, cards, clock);
    workspace.saved = true;
    library.workspaces.set(workspace.id, workspace);
    opening.archive.session = AppSession{std::nullopt, QStringLiteral("W"), true};
    ASSERT_TRUE(disk.write(opening.archive, opening.file).has_value());
  }

  std::optional<Workspace> storedWorkspace() {
    LibraryDisk reader;
    const auto stored = reader.read(libraryFolder() + QStringLiteral("/collection.sqlite"));
    if (!stored.has_value()) return std::nullopt;
    const Workspace* workspace = stored->collection.workspaces.find(QStringLiteral("W"));
    return workspace ? std::optional<Workspace>(*workspace) : std::nullopt;
  }

  bool pointer(const QStringList& arguments) { return xdotool(arguments); }
};

TEST_F(CanvasEndToEnd, PanZoomDragAndUndoInTheRealProgram) {
  writeCanvasLibrary();
  launch();
  const std::optional<QPoint> card = waitForSight(widestCard);
  ASSERT_TRUE(card) << "no card on the canvas; " << describe();
  keepScreenshot("VELMORA_CANVAS_SCREENSHOT");

  // The wheel pans, Ctrl and the wheel zoom (buttons 4 and 5 are the wheel).
  const QString x = QString::number(card->x());
  const QString y = QString::number(card->y());
  ASSERT_TRUE(pointer({QStringLiteral("mousemove"), QStringLiteral("--sync"), x, y}));
  ASSERT_TRUE(pointer({QStringLiteral("click"), QStringLiteral("5")}));
  ASSERT_TRUE(pointer({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"), QStringLiteral("4"),
                       QStringLiteral("keyup"), QStringLiteral("ctrl")}));

  // Drag the card under the pointer 120 points to the right, in steps.
  const std::optional<QPoint> moved = waitForSight(widestCard);
  ASSERT_TRUE(moved);
  QStringList drag{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(moved->x()),
                   QString::number(moved->y()), QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int step = 1; step <= 6; ++step)
    drag << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(moved->x() + 20 * step)
         << QString::number(moved->y());
  drag << QStringLiteral("mouseup") << QStringLiteral("1");
  ASSERT_TRUE(pointer(drag));
  quit();

  std::optional<Workspace> after = storedWorkspace();
  ASSERT_TRUE(after);
  EXPECT_NE(after->zoom, 1.0);
  const double placed[] = {-400, 0, 400};
  bool movedRight = false;
  for (std::size_t i = 0; i < after->cards.size(); ++i) movedRight = movedRight || after->cards[i].x - placed[i] > 50;
  EXPECT_TRUE(movedRight) << "no card moved right";

  // Started again on the canvas, Undo puts the card back.
  launch();
  ASSERT_TRUE(waitForSight(widestCard)) << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  quit();
  after = storedWorkspace();
  ASSERT_TRUE(after);
  for (std::size_t i = 0; i < after->cards.size(); ++i) EXPECT_EQ(after->cards[i].x, placed[i]);
}

} // namespace
} // namespace velmora::testing
