// A card's embedded blocks drawn by the editor's media cells in their compact
// sizes: thumbnails asked for only when the card is drawn, a typeset equation
// shown once the renderer answers, and the card measured and drawn again
// when either arrives.
#include "core/foundation/Pending.h"
#include "tests/Velmora/shell/ShellStoreFixture.h"
#include "tests/Velmora/shell/ShellTestSupport.h"

#include "Velmora/blocks/WritingEquationRenderer.h"
#include "Velmora/blocks/WritingMediaCells.h"
#include "Velmora/blocks/WritingMediaLayout.h"
#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/canvas/views/CanvasCardPicture.h"
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/store/WritingAssetNotifier.h"
#include "tests/Velmora/blocks/HeldPreviewJobs.h"
#include "tests/Velmora/store/StoreTestSupport.h"
#include "tests/support/DrawnText.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <list>

namespace velmora::testing {
namespace {

// Answers when the test says so, on the test's thread.
struct HeldTypesetter final : EquationTypesetting {
  void typeset(const QString&, bool, Completion completion) override { requests.push_back(std::move(completion)); }
  std::vector<Completion> requests;
};

// A formula image of `points`, drawn at twice the resolution.
QImage formula(QSize points, QColor colour) {
  QImage image(points * 2, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  image.setDevicePixelRatio(2);
  return image;
}

// Whether the drawn card holds a pixel close to `colour`.
bool shows(const QPixmap& picture, QColor colour) {
  const QImage image = picture.toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) < 8 && std::abs(pixel.green() - colour.green()) < 8 &&
          std::abs(pixel.blue() - colour.blue()) < 8)
        return true;
    }
  return false;
}

class CanvasCardMediaTest : public ::testing::Test, protected HeldPreviewJobs {
protected:
  CanvasCardMediaTest() {
    widgetApplication();
    media->clock = &clock;
    media->previews = &previews;
    media->assets = assets;
    media->equations = &renderer;
    media->changed = [this](const CanvasCardPicture&, bool resized) { changes.push_back(resized); };
  }

  std::unique_ptr<CanvasCardPicture> card(std::vector<Block> blocks, bool withMedia = true) {
    CanvasCardFace face;
    face.ref = ContentRef::thought(u"T"_qs);
    face.kept = true;
    face.preview.blocks = std::move(blocks);
    auto picture = std::make_unique<CanvasCardPicture>(std::move(face), Appearance::light);
    if (withMedia) picture->setMedia(media);
    return picture;
  }
  WritingMedia storedImage() {
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString path = folder.filePath(u"Photo.png"_qs);
    image.save(path, "PNG");
    return *assets.importFile(path, u"image/png"_qs);
  }
  static Block image(std::optional<WritingMedia> media, QString caption = {}) {
    Block block = Block::make(u"I"_qs, BlockKind::image, std::move(caption));
    block.media = std::move(media);
    return block;
  }
  HeldTypesetter typesetter;
  WritingEquationRenderer renderer{typesetter};
  std::shared_ptr<CanvasCardMedia> media = std::make_shared<CanvasCardMedia>();
  std::vector<bool> changes;
  CanvasCardBackdrops backdrops;
};

TEST_F(CanvasCardMediaTest, EmbeddedBlocksTakeTheirCompactHeights) {
  // Differences in preview height, scaled like the rest of the writing (and
  // each height rounded up to a whole point): an image with its file is 140
  // high against 76 without one (the editor's width would make it 168), and
  // a caption adds 30.
  const double bare = card({image(std::nullopt)})->previewHeight();
  const WritingMedia stored = storedImage();
  EXPECT_NEAR(card({image(stored)})->previewHeight() - bare, (140 - 76) * 0.8125, 1);
  EXPECT_NEAR(card({image(stored, u"Harbour"_qs)})->previewHeight() - bare, (140 + 30 - 76) * 0.8125, 1);

  // Without media the cells stay out: the plain box, the same for every image.
  EXPECT_EQ(card({image(stored)}, false)->previewHeight(), card({image(std::nullopt)}, false)->previewHeight());
  EXPECT_EQ(card({image(stored)}, false)->mediaCells(), nullptr);
  // Nor are they installed on a card without embedded blocks.
  EXPECT_EQ(card({Block::make(u"P"_qs, BlockKind::paragraph, u"Words"_qs)})->mediaCells(), nullptr);
  EXPECT_TRUE(changes.empty());
}

// A thought that starts with a table of contents without headings: the
// card shows the invitation whole, its wrapped lines inside the writing's
// box, none cut by the card's preview.
TEST_F(CanvasCardMediaTest, ATableOfContentsWithoutHeadingsShowsItsWholeInvitation) {
  const auto shown = card({Block::make(u"C"_qs, BlockKind::contents, {}),
                           Block::make(u"P"_qs, BlockKind::paragraph, u"After the contents"_qs)});
  QWidget like;
  drawn_text::Device device(shown->size().toSize() + QSize(60, 60), like);
  {
    QPainter painter(&device);
    painter.translate(30, 30);
    shown->paintBody(painter, Appearance::light, false);
  }
  QStringList words;
  for (const DrawnText& text : device.texts()) {
    if (!writingMediaTexts::noHeadings.contains(text.text.trimmed())) continue;
    words << text.text.trimmed();
    EXPECT_FALSE(text.cut()) << text.text.toStdString();
  }
  EXPECT_EQ(words.join(u' '), writingMediaTexts::noHeadings);
}

TEST_F(CanvasCardMediaTest, AThumbnailIsAskedForWhenDrawnAndRedrawsTheCard) {
  std::unique_ptr<CanvasCardPicture> shown = card({image(storedImage())});
  const QSizeF size = shown->size();
  ASSERT_NE(shown->mediaCells(), nullptr);
  EXPECT_TRUE(shown->mediaCells()->compact());
  EXPECT_TRUE(jobs.empty()) << "measuring asks for no thumbnail";

  EXPECT_FALSE(shows(shown->picture(1, 1, false, backdrops), Qt::green));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(shown->hasPicture());
  answerJobs([] {
    QImage thumbnail(60, 40, QImage::Format_RGB32);
    thumbnail.fill(Qt::green);
    return thumbnail;
  }());
  EXPECT_EQ(changes, std::vector<bool>{false});
  EXPECT_FALSE(shown->hasPicture()) << "the old picture is dropped";
  EXPECT_EQ(shown->size(), size);
  EXPECT_TRUE(shows(shown->picture(1, 1, false, backdrops), Qt::green));
  EXPECT_EQ(jobs.size(), 1u) << "held by the cache";

  // An attachment arrived: the cells look again and the card is drawn anew.
  shown->prepareMediaAgain();
  EXPECT_TRUE(shown->hasPicture()) << "not while the current drawing may run";
  drainEvents();
  EXPECT_EQ(changes, (std::vector<bool>{false, false}));
  EXPECT_FALSE(shown->hasPicture());
}

TEST_F(CanvasCardMediaTest, AnEquationShowsItsTypesetImageOnceTheRendererAnswers) {
  std::unique_ptr<CanvasCardPicture> shown = card({Block::make(u"E"_qs, BlockKind::equation, u"x^2"_qs)});
  const double waiting = shown->previewHeight();
  const QSizeF size = shown->size();
  EXPECT_FALSE(shows(shown->picture(1, 1, false, backdrops), Qt::red));
  ASSERT_FALSE(typesetter.requests.empty());

  // 80 points high: the cell grows from 64 to 104.
  for (auto& completion : typesetter.requests) completion(EquationOutcome{formula(QSize(120, 80), Qt::red), {}});
  drainEvents();
  EXPECT_EQ(changes, std::vector<bool>{true}) << "one redraw, with a new size";
  EXPECT_NEAR(shown->previewHeight() - waiting, 40 * 0.8125, 1);
  EXPECT_GT(shown->size().height(), size.height());
  EXPECT_FALSE(shown->hasPicture());
  EXPECT_TRUE(shows(shown->picture(1, 1, false, backdrops), Qt::red));
}

TEST_F(CanvasCardMediaTest, MediaGivenToACardAlreadyLaidOutTakesEffectAtOnce) {
  std::unique_ptr<CanvasCardPicture> shown = card({image(storedImage())}, false);
  const double plain = shown->previewHeight();
  shown->picture(1, 1, false, backdrops);
  shown->setMedia(media);
  EXPECT_NE(shown->mediaCells(), nullptr);
  EXPECT_NE(shown->previewHeight(), plain);
  EXPECT_FALSE(shown->hasPicture());
  // The same media again changes nothing.
  shown->picture(1, 1, false, backdrops);
  shown->setMedia(media);
  EXPECT_TRUE(shown->hasPicture());
}

// On the canvas: a card's equation typeset after the card was measured
// grows the card in the scene.
class CanvasWithEquations : public ShellStoreFixture {};

TEST_F(CanvasWithEquations, ACardIsMeasuredAgainWhenItsEquationIsTypeset) {
  LibraryOpening opening = libraryOf({});
  Block intro = newEmptyParagraph();
  intro.text = u"Tides"_qs;
  const Block equation = Block::make(u"E"_qs, BlockKind::equation, u"h(t) = A\\cos(\\omega t)"_qs);
  const ContentRef ref = addThought(opening.archive.collection, u"Tides"_qs, {intro, equation}, clock.now());
  Card card;
  card.ref = ref;
  card.kept = true;
  card.manuallyPlaced = true;
  Workspace workspace = Workspace::make(u"W"_qs, u"Plan"_qs, std::nullopt, {card}, clock);
  workspace.saved = true;
  opening.archive.collection.workspaces.set(workspace.id, workspace);
  opening.archive.session = AppSession{std::nullopt, u"W"_qs, true};
  makeStore(std::move(opening));
  WorkspaceCanvas canvas(*store, u"W"_qs, Appearance::light);
  // The grab below shows the card's picture, however slow the build.
  canvas.setPictureSlice(std::chrono::hours(1));
  HeldTypesetter typesetter;
  WritingEquationRenderer renderer(typesetter);
  canvas.setEquations(&renderer);
  canvas.resize(800, 600);
  canvas.show();
  settle();
  const double before = canvas.cardViewRect(ref).height();
  ASSERT_FALSE(typesetter.requests.empty());

  for (auto& completion : typesetter.requests) completion(EquationOutcome{formula(QSize(200, 100), Qt::red), {}});
  drainEvents();
  EXPECT_NEAR(canvas.cardViewRect(ref).height() - before, (124 - 64) * 0.8125 * canvas.viewport().zoom, 1.01);
  // The frame the canvas kept from before is drawn again where the card changed.
  EXPECT_TRUE(shows(canvas.grab(), Qt::red));
  // An attachment arriving redraws without growing anything.
  WritingAssetNotifier::of(*store).announceAvailable();
  drainEvents();
  EXPECT_NEAR(canvas.cardViewRect(ref).height() - before, (124 - 64) * 0.8125 * canvas.viewport().zoom, 1.01);
}

} // namespace
} // namespace velmora::testing
