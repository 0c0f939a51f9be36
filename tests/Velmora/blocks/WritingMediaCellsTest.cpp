// The media cells of a document: their status lines, the thumbnail request
// with its one-minute retry on the injected clock, and preparing again when
// an attachment arrives.
#include "Velmora/blocks/WritingMediaCells.h"
#include "Velmora/blocks/WritingMediaLayout.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/input/EditorKeys.h"
#include "core/foundation/Pending.h"

#include "BlockControlsFixture.h"
#include "Velmora/store/WritingAssetNotifier.h"
#include "tests/Velmora/blocks/HeldPreviewJobs.h"
#include "tests/Velmora/editor/EditorTestSupport.h"
#include "tests/Velmora/store/StoreTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QTextCharFormat objectFormat(const Block& block) {
  EditorObject object;
  object.block = block;
  object.maxWidth = 400;
  QTextCharFormat format;
  format.setObjectType(kEditorObjectType);
  format.setProperty(static_cast<int>(EditorKey::attachment), QVariant::fromValue(object));
  return format;
}

struct MediaCellsTest : ::testing::Test, testing::HeldPreviewJobs {
  MediaCellsTest() {
    testing::guiApplication();
    EditorObjectPainter::install(&document);
    cells = WritingMediaCells::install(document, clock);
    cells->prepare(&previews, assets, false, [this] { ++changes; });
  }

  // A stored PNG of a few pixels.
  WritingMedia storedImage(const QString& name = u"Photo.png"_qs, QColor colour = Qt::green) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder.filePath(name);
    image.save(path, "PNG");
    return *assets.importFile(path, u"image/png"_qs);
  }
  Block imageBlock(std::optional<WritingMedia> media) {
    Block block = Block::make(u"I"_qs, BlockKind::image, QString());
    block.media = std::move(media);
    return block;
  }
  void draw(const Block& block) {
    QImage canvas(500, 400, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    const QTextCharFormat format = objectFormat(block);
    const QSizeF size = cells->intrinsicSize(&document, 0, format);
    cells->drawObject(&painter, QRectF(QPointF(0, 0), size), &document, 0, format);
  }
  QTextDocument document;
  WritingMediaCells* cells = nullptr;
  int changes = 0;
};

TEST_F(MediaCellsTest, StatusLinesFollowTheThumbnail) {
  const Block stored = imageBlock(storedImage());
  draw(stored);
  ASSERT_EQ(jobs.size(), 1u);
  answerJobs({});
  EXPECT_EQ(cells->status(u"I"_qs), writingMediaTexts::previewUnavailable);
  EXPECT_EQ(changes, 1);

  WritingMedia web;
  web.remoteURL = u"https://example.org/a.png"_qs;
  web.name = u"example.org"_qs;
  const Block remote = imageBlock(web);
  draw(remote);
  ASSERT_EQ(jobs.size(), 2u);
  answerJobs({});
  EXPECT_EQ(cells->status(u"I"_qs), writingMediaTexts::imageUnavailable);

  const Block delivered = imageBlock(storedImage(u"Other.png"_qs, Qt::blue));
  draw(delivered);
  answerJobs(QImage(2, 2, QImage::Format_RGB32));
  EXPECT_EQ(cells->status(u"I"_qs), std::nullopt);
  // Held by the cache: further drawing asks nothing.
  draw(delivered);
  EXPECT_EQ(jobs.size(), 3u);
}

TEST_F(MediaCellsTest, AFailedThumbnailIsAskedForAgainAfterAMinute) {
  const Block block = imageBlock(storedImage());
  draw(block);
  answerJobs({});
  clock.advance(59);
  draw(block);
  draw(block);
  EXPECT_EQ(jobs.size(), 1u);
  clock.advance(1);
  draw(block);
  EXPECT_EQ(jobs.size(), 2u);
}

TEST_F(MediaCellsTest, AMissingFileWaitsUntilItArrives) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::green);
  const QString path = folder.filePath(u"Late.png"_qs);
  image.save(path, "PNG");
  // The media as another device recorded it; the file is not here yet.
  const WritingAssetStore elsewhere(folder.filePath(u"Elsewhere"_qs));
  const WritingMedia media = *elsewhere.importFile(path, u"image/png"_qs);
  const Block block = imageBlock(media);
  draw(block);
  EXPECT_EQ(cells->status(u"I"_qs), writingMediaTexts::waitingForFile);
  EXPECT_TRUE(jobs.empty());
  const int before = changes;

  ASSERT_TRUE(assets.installDownloadedFile(*elsewhere.path(media), media));
  cells->prepareAgain();
  EXPECT_EQ(changes, before + 1);
  draw(block);
  ASSERT_EQ(jobs.size(), 1u);
  answerJobs(QImage(2, 2, QImage::Format_RGB32));
  EXPECT_EQ(cells->status(u"I"_qs), std::nullopt);
}

TEST_F(MediaCellsTest, AWebImageIsNeverWaitingForAFile) {
  WritingMedia web;
  web.remoteURL = u"https://example.org/a.png"_qs;
  web.name = u"example.org"_qs;
  draw(imageBlock(web));
  cells->prepareAgain();
  EXPECT_NE(cells->status(u"I"_qs), writingMediaTexts::waitingForFile);
}

TEST_F(MediaCellsTest, AStatusSetBeforeLayoutStaysWithTheFirstCell) {
  cells->setStatus(u"I"_qs, writingMediaTexts::adding(u"Photo.png"_qs));
  draw(imageBlock(std::nullopt));
  EXPECT_EQ(cells->status(u"I"_qs), u"Adding Photo.png…"_qs);
  // The block changed: a new cell, without the old line.
  Block captioned = imageBlock(std::nullopt);
  captioned.text = u"Caption"_qs;
  draw(captioned);
  EXPECT_EQ(cells->status(u"I"_qs), std::nullopt);
}

// Whether anything darker than the card's faint fill is drawn in `box`.
bool inked(const QImage& image, const QRect& box) {
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (image.pixelColor(x, y).lightness() < 200) return true;
  return false;
}

TEST_F(MediaCellsTest, FileCardsAndPlaceholdersShowTheKindsSymbol) {
  const auto shown = [&](const Block& block) {
    QImage canvas(500, 400, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const QTextCharFormat format = objectFormat(block);
    const QSizeF size = cells->intrinsicSize(&document, 0, format);
    cells->drawObject(&painter, QRectF(QPointF(0, 0), size), &document, 0, format);
    return std::pair(canvas, size);
  };
  // An imported bookmark: its card's symbol fills the gap before its title.
  Block bookmark = Block::make(u"B"_qs, BlockKind::bookmark, u"Field notes"_qs);
  bookmark.media = WritingMedia{
      .remoteURL = u"https://example.org/notes"_qs, .name = u"example.org"_qs, .mimeType = u"text/html"_qs};
  const auto [card, cardSize] = shown(bookmark);
  EXPECT_TRUE(inked(card, QRect(14, int(cardSize.height() / 2) - 10, 20, 20)));
  // One still waiting for its address: the symbol above the placeholder.
  bookmark.media.reset();
  const auto [placeholder, placeholderSize] = shown(bookmark);
  EXPECT_TRUE(
      inked(placeholder, QRect(int(placeholderSize.width() / 2) - 10, int(placeholderSize.height() / 2) - 25, 20, 16)));
}

// The placeholder's message stands under the kind's symbol with a gap
// between them: its line begins 4 below the card's middle, so nothing of it
// is drawn in the rows between the symbol's foot and that line.
TEST_F(MediaCellsTest, ThePlaceholdersMessageStandsBelowTheMiddle) {
  QImage canvas(500, 400, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  const QTextCharFormat format = objectFormat(imageBlock(std::nullopt));
  const QSizeF size = cells->intrinsicSize(&document, 0, format);
  cells->drawObject(&painter, QRectF(QPointF(0, 0), size), &document, 0, format);
  painter.end();
  const int middle = int(size.height() / 2);
  const int left = 28;
  const int right = int(size.width()) - 29;
  EXPECT_FALSE(inked(canvas, QRect(QPoint(left, middle - 4), QPoint(right, middle + 3))))
      << "the gap between the symbol and the message";
  EXPECT_TRUE(inked(canvas, QRect(QPoint(left, middle + 4), QPoint(right, middle + 25)))) << "the message";
}

TEST_F(MediaCellsTest, TheEditorPainterHandsEmbeddedBlocksToTheCells) {
  EditorObjectPainter* painter = EditorObjectPainter::of(&document);
  ASSERT_NE(painter, nullptr);
  Block image = imageBlock(storedImage());
  image.text = u"Caption"_qs;
  const QSizeF size = painter->intrinsicSize(&document, 0, objectFormat(image));
  EXPECT_EQ(size, QSizeF(400, 0.56 * 400 + 30));
}

// Objects are read in place from the document's formats: a table of contents
// sizes by the headings its format holds now (a format changed in the
// document is measured anew), and a format holding no object is a plain box.
TEST_F(MediaCellsTest, ObjectsAreSizedByWhatTheirFormatHoldsNow) {
  EditorObjectPainter* painter = EditorObjectPainter::of(&document);
  ASSERT_NE(painter, nullptr);
  const auto contents = [](int headings) {
    QTextCharFormat format = objectFormat(Block::make(u"C"_qs, BlockKind::contents, QString()));
    EditorObject object = format.property(static_cast<int>(EditorKey::attachment)).value<EditorObject>();
    for (int i = 0; i < headings; ++i)
      object.outline.push_back(Block::make(QString::number(i), BlockKind::heading2, u"Heading"_qs));
    format.setProperty(static_cast<int>(EditorKey::attachment), QVariant::fromValue(object));
    return format;
  };
  QTextCursor cursor(&document);
  cursor.insertText(QString(QChar::ObjectReplacementCharacter), contents(3));
  const auto sizeInDocument = [&] {
    QTextCursor at(&document);
    at.setPosition(1);
    return painter->intrinsicSize(&document, 0, at.charFormat());
  };
  EXPECT_EQ(sizeInDocument(), QSizeF(400, 3 * WritingMediaLayout::kRowHeight + 24));
  cursor.setPosition(0);
  cursor.setPosition(1, QTextCursor::KeepAnchor);
  cursor.setCharFormat(contents(5));
  EXPECT_EQ(sizeInDocument(), QSizeF(400, 5 * WritingMediaLayout::kRowHeight + 24));

  QTextCharFormat empty;
  empty.setObjectType(kEditorObjectType);
  EXPECT_EQ(painter->intrinsicSize(&document, 0, empty),
            WritingMediaLayout::size(Block{}, 100, false, 0, std::nullopt));
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// In a live editor: an image whose file arrives later, announced by the
// store's asset notifier, turns from "Waiting for file…" into its thumbnail.
TEST(MediaCellsInTheEditor, AnArrivingFileIsShownWhenAnnounced) {
  QTemporaryDir folder;
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const QString path = folder.filePath(u"Arriving.png"_qs);
  picture.save(path, "PNG");
  const WritingAssetStore elsewhere(folder.filePath(u"Elsewhere"_qs));
  const WritingMedia media = *elsewhere.importFile(path, u"image/png"_qs);
  Block image = Block::make(u"I"_qs, BlockKind::image, QString());
  image.media = media;
  testing::BlockControlsPage page({image, testing::paragraph(u"P"_qs, u"end"_qs)});
  WritingMediaCells* cells = page.blocks->mediaCells();
  ASSERT_NE(cells, nullptr);
  page.page.grab();
  EXPECT_EQ(cells->status(u"I"_qs), writingMediaTexts::waitingForFile);

  const WritingAssetStore assets(QFileInfo(page.live().store->file()).absoluteDir().filePath(u"Attachments"_qs));
  ASSERT_TRUE(assets.installDownloadedFile(*elsewhere.path(media), media));
  WritingAssetNotifier::of(*page.live().store).announceAvailable();
  for (int i = 0; i < 500 && cells->status(u"I"_qs); ++i) {
    page.page.grab();
    QThread::msleep(2);
    testing::drainEvents();
  }
  EXPECT_EQ(cells->status(u"I"_qs), std::nullopt);
  EXPECT_FALSE(WritingPreviewCache::of(*page.live().store).cached(cells->cell(u"I"_qs)->previewKey).isNull());
}

} // namespace
} // namespace velmora
