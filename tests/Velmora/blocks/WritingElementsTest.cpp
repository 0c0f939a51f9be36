// Toggle chevrons, element buttons and table-of-contents targets over a live
// editor; what activating an element opens; the media viewer's windows; the
// cells' widths following the writing's.
#include "Velmora/blocks/WritingFileImport.h"
#include "Velmora/blocks/WritingMediaOpening.h"
#include "Velmora/blocks/WritingMediaViewer.h"
#include "Velmora/blocks/WritingThumbnails.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/controls/ElementControls.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/find/Folding.h"
#include "Velmora/editor/find/PassageCue.h"
#include "Velmora/editor/input/EditorKeys.h"

#include "BlockControlsFixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::BlockControlsPage;
using testing::paragraph;

// Exercises the controls laid over embedded blocks, toggles and tables of contents, and the
// windows that show media. Page tests build blocks, change something, call `refresh` so the
// controls are placed again, and look a control up by block id; outline targets are keyed by the
// contents block's id, a colon and the heading's id or "more". Opening goes through the store's
// `WritingMediaOpening`, with the hand-over to the desktop replaced by a list. Copying, image
// decoding and PDF reading are awaited in loops that keep events running and give up after a
// limit.
Block heading(const QString& id, const QString& text, BlockKind kind = BlockKind::heading1, std::int64_t indent = 0) {
  Block block = Block::make(id, kind, text);
  block.indent = indent;
  return block;
}

WritingMedia webMedia(const QString& address) {
  WritingMedia media;
  media.remoteURL = address;
  media.name = QUrl(address).host();
  media.mimeType = u"video/*"_qs;
  return media;
}

// Only a record, with no file behind the id: enough for labels and window titles, while tests that
// open a stored file go through `OpeningTest::stored`.
WritingMedia fileMedia(const QString& name) {
  WritingMedia media;
  media.assetID = QString(64, u'c');
  media.name = name;
  media.mimeType = u"application/octet-stream"_qs;
  media.byteCount = 10;
  return media;
}

Block embedded(const QString& id, BlockKind kind, std::optional<WritingMedia> media = std::nullopt,
               const QString& text = {}) {
  Block block = Block::make(id, kind, text);
  block.media = std::move(media);
  return block;
}

ElementControls& elementsOf(BlockControlsPage& page) {
  return *page.blocks->elementControls();
}

TEST(ElementControls, ChevronsFollowTheFolds) {
  BlockControlsPage page({Block::make(u"A"_qs, BlockKind::toggle, u"Open"_qs),
                          Block::make(u"B"_qs, BlockKind::toggle, u"Folded"_qs),
                          heading(u"C"_qs, u"Inner"_qs, BlockKind::toggle, 1), paragraph(u"P"_qs, u"end"_qs)});
  // C is indented one step under B, so folding B hides it, and a hidden toggle gets no chevron.
  Folding::setSectionCollapsed(page.coordinator(), u"B"_qs, true);
  page.refresh();
  // Held by reference, so the lookups after the second refresh see the chevrons as they are then.
  const auto& toggles = elementsOf(page).toggles();
  ASSERT_NE(toggles.find(u"A"_qs), nullptr);
  ASSERT_NE(toggles.find(u"B"_qs), nullptr);
  EXPECT_EQ(toggles.find(u"C"_qs), nullptr);
  EXPECT_EQ(toggles.find(u"A"_qs)->toolTip(), u"Collapse section"_qs);
  // The tooltip is the same for every open toggle, while the accessible name adds the block's text
  // to tell them apart.
  EXPECT_EQ(toggles.find(u"A"_qs)->accessibleName(), u"Collapse Open"_qs);
  EXPECT_EQ(toggles.find(u"B"_qs)->toolTip(), u"Expand section"_qs);
  EXPECT_EQ(toggles.find(u"B"_qs)->accessibleName(), u"Expand Folded"_qs);
  toggles.find(u"B"_qs)->click();
  // The click changes the fold; the refresh then places the chevron for C, which has come back
  // into view.
  page.refresh();
  EXPECT_FALSE(page.coordinator().collapsedBlocks().contains(u"B"_qs));
  EXPECT_NE(toggles.find(u"C"_qs), nullptr);
  EXPECT_EQ(toggles.find(u"B"_qs)->toolTip(), u"Collapse section"_qs);
}

TEST(ElementControls, ElementButtonsSayWhatTheyDo) {
  // An empty element is filled by its "Add" button, one with content gets a small button to open,
  // play or edit it. The two videos differ in extension: MP4, here in capitals, can be played in
  // the viewer, while webm is only opened.
  const struct {
    Block block;
    QString label;
    bool fillsElement;
  } cases[] = {
      {embedded(u"I"_qs, BlockKind::image), u"Add image"_qs, true},
      {embedded(u"F"_qs, BlockKind::pdf), u"Add pdf"_qs, true},
      {embedded(u"G"_qs, BlockKind::pdf, fileMedia(u"Report.pdf"_qs)), u"Open Report.pdf"_qs, false},
      {embedded(u"E"_qs, BlockKind::equation), u"Add equation"_qs, true},
      {embedded(u"Q"_qs, BlockKind::equation, std::nullopt, u"x^2"_qs), u"Edit equation"_qs, false},
      {embedded(u"V"_qs, BlockKind::video, webMedia(u"https://example.org/clip.MP4"_qs)), u"Play example.org"_qs,
       false},
      {embedded(u"W"_qs, BlockKind::video, webMedia(u"https://example.org/clip.webm"_qs)), u"Open example.org"_qs,
       false},
      {embedded(u"B"_qs, BlockKind::bookmark), u"Add web bookmark"_qs, true},
  };
  std::vector<Block> blocks;
  for (const auto& c : cases) blocks.push_back(c.block);
  blocks.push_back(paragraph(u"P"_qs, u"end"_qs));
  BlockControlsPage page(blocks);
  for (const auto& c : cases) {
    // Buttons are placed near the viewport only.
    page.view().scrollRangeToVisible(*page.view().owner()->range(c.block.id));
    // Placed again after each scroll, since a button far from the viewport would not be found.
    page.refresh();
    EditorControlButton* button = elementsOf(page).elements().find(c.block.id);
    ASSERT_NE(button, nullptr) << c.label.toStdString();
    EXPECT_EQ(button->accessibleName(), c.label);
    EXPECT_EQ(button->toolTip(), c.label);
    EXPECT_TRUE(button->isEnabled()) << c.label.toStdString();
    const std::optional<QRectF> element = ElementControls::elementRect(page.view(), c.block.id);
    ASSERT_TRUE(element);
    // Both checks follow the one flag: a button that fills its element is wider than 28 and has no
    // icon, the other is at most 28 wide and has one.
    EXPECT_EQ(button->width() > 28, c.fillsElement) << c.label.toStdString();
    EXPECT_EQ(button->icon().isNull(), c.fillsElement) << c.label.toStdString();
  }
}

TEST(ElementControls, AReadOnlyEditorKeepsOnlyFilledElementsEnabled) {
  BlockControlsPage page({embedded(u"I"_qs, BlockKind::image),
                          embedded(u"F"_qs, BlockKind::file, fileMedia(u"a.zip"_qs)), paragraph(u"P"_qs, u"end"_qs)});
  page.view().setReadOnly(true);
  page.refresh();
  // Adding an image would change the writing, so its button is off. Opening the file in F changes
  // nothing, so that button stays on.
  EXPECT_FALSE(elementsOf(page).elements().find(u"I"_qs)->isEnabled());
  EXPECT_TRUE(elementsOf(page).elements().find(u"F"_qs)->isEnabled());
}

TEST(ElementControls, AnElementBeingFilledIsDisabled) {
  QTemporaryDir folder;
  BlockControlsPage page({paragraph(u"P"_qs, u"Text"_qs)});
  page.live().caretAt(4);
  QFile file(folder.filePath(u"notes.bin"_qs));
  file.open(QIODevice::WriteOnly);
  file.write("abc");
  file.close();
  // Inserting returns before the file is copied: the block is in the writing while its import is
  // pending.
  page.coordinator().neighbours().insertWritingFiles({file.fileName()}, std::nullopt);
  // The insertion makes the id, so the block is found by its kind; it is the only file block on
  // the page.
  QString id;
  for (const Block& block : page.coordinator().lastBlocks())
    if (block.kind == BlockKind::file) id = block.id;
  page.page.controls.refresh().run();
  ASSERT_NE(elementsOf(page).elements().find(id), nullptr);
  // Checked before the loop below drains events, while the import still counts as pending.
  EXPECT_FALSE(elementsOf(page).elements().find(id)->isEnabled());
  // Up to 1000 rounds of 2 ms or more, ended early once no import is pending.
  for (int i = 0; i < 1000 && !WritingFileImport::of(*page.live().store).pending().isEmpty(); ++i) {
    QThread::msleep(2);
    testing::drainEvents();
  }
  page.refresh();
  EXPECT_TRUE(elementsOf(page).elements().find(id)->isEnabled());
}

// Headings are numbered from 0 in id and text alike, so the target for the first one is "T1:H0"
// and its label ends in "Heading 0".
std::vector<Block> withHeadings(int count, std::vector<Block> before = {}) {
  std::vector<Block> blocks = std::move(before);
  blocks.push_back(embedded(u"T1"_qs, BlockKind::contents));
  for (int i = 0; i < count; ++i)
    blocks.push_back(heading(QStringLiteral("H%1").arg(i), QStringLiteral("Heading %1").arg(i)));
  blocks.push_back(paragraph(u"P"_qs, u"end"_qs));
  return blocks;
}

TEST(ElementControls, ATableOfContentsTargetsAtMost24Headings) {
  // The two counts lie on either side of the limit: 24 headings all get targets, with 25 the last
  // slot goes to "more".
  for (const int count : {24, 25}) {
    BlockControlsPage page(withHeadings(count));
    const auto& outlines = elementsOf(page).outlines();
    // With 25 headings the 25 entries are 24 headings and "T1:more".
    EXPECT_EQ(outlines.size(), count == 24 ? 24 : 25) << count;
    EXPECT_EQ(outlines.contains(u"T1:more"_qs), count == 25) << count;
    const std::optional<QRectF> element = ElementControls::elementRect(page.view(), u"T1"_qs);
    ASSERT_TRUE(element);
    if (count == 25) {
      // Headings take the slots 0 to 23, so index 24 is the one right below them, where the "more"
      // target belongs.
      const QRectF expected = ElementRules::headingTarget(*element, 24);
      EXPECT_DOUBLE_EQ(expected.top(), element->top() + 680);
      EXPECT_EQ(outlines.find(u"T1:more"_qs)->accessibleName(), u"Show all headings"_qs);
    }
    EXPECT_EQ(outlines.find(u"T1:H0"_qs)->accessibleName(), u"Jump to Heading 0"_qs);
  }
}

TEST(ElementControls, HeadingsFoldedAwayGetTargetsAndEmptyOnesDoNot) {
  // Two contents blocks show that each has targets of its own for the same heading. H1 lies inside
  // the folded toggle and H2 has no text to show.
  std::vector<Block> blocks = {embedded(u"T1"_qs, BlockKind::contents),
                               embedded(u"T2"_qs, BlockKind::contents),
                               Block::make(u"G"_qs, BlockKind::toggle, u"Fold"_qs),
                               heading(u"H1"_qs, u"Hidden"_qs, BlockKind::heading2, 1),
                               heading(u"H2"_qs, QString()),
                               paragraph(u"P"_qs, u"end"_qs)};
  BlockControlsPage page(blocks);
  Folding::setSectionCollapsed(page.coordinator(), u"G"_qs, true);
  page.refresh();
  const auto& outlines = elementsOf(page).outlines();
  EXPECT_TRUE(outlines.contains(u"T1:H1"_qs));
  EXPECT_TRUE(outlines.contains(u"T2:H1"_qs));
  EXPECT_FALSE(outlines.contains(u"T1:H2"_qs));

  // A jump into the folded toggle opens it, scrolls and shows the cue, and
  // leaves the selection alone.
  page.live().caretAt(0);
  // Noted before the jump, as scrolling to a heading must not move the caret.
  const TextRange before = page.coordinator().selectedRange();
  outlines.find(u"T2:H1"_qs)->click();
  EXPECT_FALSE(page.coordinator().collapsedBlocks().contains(u"G"_qs));
  EXPECT_NE(page.view().passageCue(), nullptr);
  EXPECT_EQ(page.coordinator().selectedRange(), before);
}

TEST(ElementControls, TheMenuListsEveryHeading) {
  std::vector<Block> blocks = withHeadings(28);
  // Both go in before the closing paragraph, so the order is 28 headings, S, then U: menu entries
  // 28 and 29.
  blocks.insert(blocks.end() - 1, heading(u"S"_qs, QString(120, u'x'), BlockKind::heading2));
  blocks.insert(blocks.end() - 1, heading(u"U"_qs, u"Third"_qs, BlockKind::heading3));
  BlockControlsPage page(blocks);
  EditorControlButton* more = elementsOf(page).outlines().find(u"T1:more"_qs);
  ASSERT_NE(more, nullptr);
  QMenu* menu = elementsOf(page).showAllHeadings(*more);
  // The menu has all 30 and is not held to the 24 that fit in the element.
  ASSERT_EQ(menu->actions().size(), 30);
  // A second-level heading is indented by four spaces and a third-level one by eight. The 120
  // letters are cut to 100, not counting the indent.
  EXPECT_EQ(menu->actions()[28]->text(), QString(4, u' ') + QString(100, u'x'));
  EXPECT_EQ(menu->actions()[29]->text(), QString(8, u' ') + u"Third"_qs);
  menu->actions()[29]->trigger();
  EXPECT_NE(page.view().passageCue(), nullptr);
  menu->close();
}

// ---- activation and opening

struct OpeningTest : ::testing::Test {
  explicit OpeningTest(std::vector<Block> blocks) : page(std::move(blocks)) {
    // Nothing is handed to the desktop during a test: the addresses are collected in `opened`,
    // whose size tells whether an opening went outside.
    opening().openExternally = [this](const QUrl& url) { opened.push_back(url); };
  }
  WritingMediaOpening& opening() { return WritingMediaOpening::of(*page.live().store); }
  // Writes the bytes to a temporary file and imports it into the Attachments folder beside the
  // store's file, so the opening finds a real asset. The type is the general one whatever the
  // name, so a test that opens the result relies on the block's kind or the file's name.
  WritingMedia stored(const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    const WritingAssetStore assets(QFileInfo(page.live().store->file()).absoluteDir().filePath(u"Attachments"_qs));
    return *assets.importFile(path, u"application/octet-stream"_qs);
  }
  QTemporaryDir folder;
  BlockControlsPage page;
  std::vector<QUrl> opened;
};

// TEST_F needs a fixture that can be made without arguments; this one supplies the blocks.
struct ActivationTest : OpeningTest {
  ActivationTest() : OpeningTest({paragraph(u"P"_qs, u"x"_qs)}) {}
};

TEST_F(ActivationTest, MediaOpensInTheViewerOrTheDesktop) {
  // The bytes do not decode as a picture, but the viewer's window opens all the same, as it is
  // chosen before decoding.
  const WritingMedia image = stored(u"Photo.png"_qs, QByteArray("not really an image"));
  const WritingMedia zip = stored(u"Files.zip"_qs, QByteArray("PK"));
  opening().open(embedded(u"I"_qs, BlockKind::image, image));
  ASSERT_NE(opening().viewer(), nullptr);
  WritingMediaViewer* first = opening().viewer();
  // The first window may be deleted when it is replaced, so its visibility is asked through a
  // QPointer.
  QPointer<WritingMediaViewer> firstHandle(first);
  // Opening the same block again gives a new viewer in place of the old one, not a second window
  // beside it.
  opening().open(embedded(u"I"_qs, BlockKind::image, image));
  testing::drainEvents();
  EXPECT_TRUE(firstHandle.isNull() || !firstHandle->isVisible());
  EXPECT_NE(opening().viewer(), first);

  opening().open(embedded(u"F"_qs, BlockKind::file, zip));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].isLocalFile());

  // An image on the web goes to the desktop, although a stored image opens in the viewer.
  opening().open(embedded(u"W"_qs, BlockKind::image, webMedia(u"https://example.org/a.png"_qs)));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], QUrl(u"https://example.org/a.png"_qs));
  opening().open(embedded(u"V"_qs, BlockKind::video, webMedia(u"https://example.org/clip.webm"_qs)));
  ASSERT_EQ(opened.size(), 3u);
  // Never another scheme, nor an address with a user name.
  opening().open(embedded(u"X"_qs, BlockKind::bookmark, webMedia(u"file:///etc/passwd"_qs)));
  opening().open(embedded(u"Y"_qs, BlockKind::bookmark, webMedia(u"https://me:pw@example.org/"_qs)));
  EXPECT_EQ(opened.size(), 3u);
  if (opening().viewer()) opening().viewer()->close();
}

TEST_F(ActivationTest, AnIncompleteOrMissingFileGivesTheNotice) {
  WritingMedia image = stored(u"Photo.png"_qs, QByteArray("12345"));
  // Five bytes are stored but six are recorded, and that difference alone makes the file count as
  // incomplete.
  image.byteCount = 6; // the file has not fully arrived
  opening().open(embedded(u"I"_qs, BlockKind::image, image));
  EXPECT_EQ(page.live().store->interface().notice, WritingMediaOpening::kMissingFileNotice);
  EXPECT_EQ(opening().viewer(), nullptr);
  // Cleared, so that the second expectation cannot be met by the first notice.
  page.live().store->updateInterface([](InterfaceState& ui) { ui.notice.reset(); });
  // Media with a name but neither a stored file nor an address: there is nothing to play, and
  // opening it gives the same notice.
  WritingMedia nothing;
  nothing.name = u"Song"_qs;
  const Block audio = embedded(u"A"_qs, BlockKind::audio, nothing);
  EXPECT_FALSE(WritingMediaOpening::hasNativePlayback(audio));
  opening().open(audio);
  EXPECT_EQ(page.live().store->interface().notice, WritingMediaOpening::kMissingFileNotice);
}

TEST(WritingMediaViewer, WindowsBySizeAndClosingStopsPlayback) {
  // These tests have no page fixture, so they ask for the application themselves before making a
  // widget.
  testing::guiApplication();
  int closed = 0;
  auto* audio =
      new WritingMediaViewer(QUrl(u"file:///nonexistent.m4a"_qs),
                             embedded(u"A"_qs, BlockKind::audio, fileMedia(u"Song.m4a"_qs)), [&] { ++closed; });
  EXPECT_EQ(audio->size(), QSize(760, 150));
  // The least height equals the opening height of 150: an audio window can't be made lower, and it
  // offers no full screen.
  EXPECT_EQ(audio->minimumSize(), QSize(400, 150));
  EXPECT_FALSE(audio->fullScreenOffered());
  EXPECT_EQ(audio->windowTitle(), u"Song.m4a"_qs);
  audio->show();
  audio->close();
  // The callback runs once for each closed window: 1 after the audio, 2 after the video.
  EXPECT_EQ(closed, 1);

  QPointer<WritingMediaViewer> video =
      new WritingMediaViewer(QUrl(u"file:///nonexistent.mp4"_qs),
                             embedded(u"V"_qs, BlockKind::video, fileMedia(u"Clip.mp4"_qs)), [&] { ++closed; });
  EXPECT_EQ(video->size(), QSize(760, 540));
  EXPECT_EQ(video->minimumSize(), QSize(400, 280));
  EXPECT_TRUE(video->fullScreenOffered());
  // The player may be null where media can't be played, and closing may delete the window. Both
  // are tested before the player's state is read.
  QMediaPlayer* player = video->player();
  video->show();
  video->close();
  EXPECT_EQ(closed, 2);
  // Where the desktop can play media, closing stopped the player.
  if (video && player) {
    EXPECT_EQ(player->playbackState(), QMediaPlayer::StoppedState);
  }
  testing::drainEvents();
}

// Whether the viewer's PDF was read (its page view or a note in place),
// the window's events running meanwhile.
bool waitForPdfChecked(WritingMediaViewer& viewer) {
  // Call this right after making the viewer: a signal sent before the connection would be missed.
  // It returns false when the minute runs out, so callers assert the result.
  bool checked = false;
  QObject::connect(&viewer, &WritingMediaViewer::pdfChecked, &viewer, [&] { checked = true; });
  QDeadlineTimer patience(std::chrono::minutes(1));
  while (!checked && !patience.hasExpired()) {
    QThread::msleep(2);
    testing::drainEvents();
  }
  return checked;
}

// A PDF's first page comes from the page reader's own process; its viewer
// is the media module's page view, shown once the reader managed the file:
// a page written here is rendered fitted into 720 × 960.
TEST(WritingMediaViewer, APdfsFirstPageComesFromItsReaderAndItsViewerFromTheMediaModule) {
  testing::guiApplication();
  QTemporaryDir folder;
  const QString path = folder.filePath(u"Report.pdf"_qs);
  {
    // The inner block ends the painter and then the writer, which completes the file before it is
    // read.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the black rectangle covers the whole page, so the pixel in the middle must
    // be black.
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::black);
  }
  const QImage page = WritingThumbnails::pdfPage(path);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.height(), 960);
  // A4 is 210 × 297, so the height of 960 is reached first: the width is 960 * 210 / 297 = 678,
  // below the 720 allowed.
  EXPECT_NEAR(page.width(), 960 * 210 / 297, 2);
  EXPECT_EQ(page.pixelColor(page.width() / 2, page.height() / 2).rgb(), QColor(Qt::black).rgb());
  EXPECT_TRUE(WritingThumbnails::pdfPage(folder.filePath(u"Missing.pdf"_qs)).isNull());

  int closed = 0;
  QPointer<WritingMediaViewer> viewer = new WritingMediaViewer(
      QUrl::fromLocalFile(path), embedded(u"P"_qs, BlockKind::pdf, fileMedia(u"Report.pdf"_qs)), [&] { ++closed; });
  ASSERT_TRUE(waitForPdfChecked(*viewer));
  bool pageView = false;
  for (QWidget* child : viewer->findChildren<QWidget*>())
    pageView = pageView || QByteArray(child->metaObject()->className()) == "QPdfView";
  EXPECT_TRUE(pageView);
  viewer->show();
  viewer->close();
  EXPECT_EQ(closed, 1);
  testing::drainEvents();
}

// A PDF whose page tree lists itself would hold the window for ever in
// Qt's PDF library: the viewer says it can't be shown instead.
TEST(WritingMediaViewer, APdfWhosePagesLoopIsNotOpened) {
  testing::guiApplication();
  QTemporaryDir folder;
  const QString path = folder.filePath(u"Loop.pdf"_qs);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Object 2 is the page tree, and its Kids entry names object 2 again, so a reader following it
  // would never reach a page.
  file.write("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
             "2 0 obj\n<< /Type /Pages /Kids [2 0 R] /Count 1 >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n");
  file.close();
  auto* viewer = new WritingMediaViewer(QUrl::fromLocalFile(path),
                                        embedded(u"P"_qs, BlockKind::pdf, fileMedia(u"Loop.pdf"_qs)), {});
  ASSERT_TRUE(waitForPdfChecked(*viewer));
  QStringList notes;
  // The texts of all labels are gathered, so a failure prints what the viewer said instead.
  for (QLabel* label : viewer->findChildren<QLabel*>()) notes << label->text();
  EXPECT_TRUE(notes.contains(u"This PDF can't be shown: its list of pages is damaged."_qs))
      << notes.join(u" | ").toStdString();
  for (QWidget* child : viewer->findChildren<QWidget*>())
    EXPECT_NE(QByteArray(child->metaObject()->className()), "QPdfView");
  // The window was never shown or closed, so the test deletes it itself.
  delete viewer;
  testing::drainEvents();
}

TEST(WritingMediaViewer, ImagesAreDecodedAwayFromTheWindow) {
  testing::guiApplication();
  QTemporaryDir folder;
  QImage picture(3000, 1000, QImage::Format_RGB32);
  picture.fill(Qt::magenta);
  const QString path = folder.filePath(u"Wide.png"_qs);
  picture.save(path);
  auto* viewer = new WritingMediaViewer(QUrl::fromLocalFile(path),
                                        embedded(u"I"_qs, BlockKind::image, fileMedia(u"Wide.png"_qs)), {});
  // The image stays null until decoding ends elsewhere and its result arrives through the events
  // drained here.
  for (int i = 0; i < 1000 && viewer->image().isNull(); ++i) {
    QThread::msleep(2);
    testing::drainEvents();
  }
  // 3000 × 1000 is reduced by 0.8 to 2400 × 800, so the shape of 3 to 1 is kept.
  EXPECT_EQ(viewer->image().size(), QSize(2400, 800));
  // The viewer was given an empty callback, and closing has to work without one.
  viewer->close();
  testing::drainEvents();
}

// A small picture is enlarged and a large one reduced, each keeping its
// shape, until it fills the window's room on one side.
TEST(WritingMediaViewer, AnImageIsScaledToFitTheWindowUpOrDown) {
  testing::guiApplication();
  QTemporaryDir folder;
  // A small wide picture, one larger than the window and a small tall one, so both enlarging and
  // reducing are seen, with either side as the one that may fill the room.
  for (const QSize size : {QSize(320, 200), QSize(3000, 1000), QSize(200, 320)}) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    const QString path = folder.filePath(u"Picture-%1.png"_qs.arg(size.width()));
    picture.save(path);
    auto* viewer = new WritingMediaViewer(QUrl::fromLocalFile(path),
                                          embedded(u"I"_qs, BlockKind::image, fileMedia(u"Picture.png"_qs)), {});
    viewer->show();
    QElapsedTimer waited;
    waited.start();
    while (viewer->image().isNull() && waited.elapsed() < 30000) {
      QThread::msleep(2);
      testing::drainEvents();
    }
    ASSERT_FALSE(viewer->image().isNull()) << size.width();
    // Drained once more after the image has arrived, so the window's layout is done before the
    // room and the shown picture are measured.
    testing::drainEvents();
    const QSize room = viewer->findChild<QScrollArea*>()->viewport()->size();
    const QSize shown = viewer->findChild<QLabel*>()->pixmap().size();
    // One side must match the room exactly and the other stay within it, so a picture left too
    // small fails as well as one that overflows.
    EXPECT_TRUE((shown.width() == room.width() && shown.height() <= room.height()) ||
                (shown.height() == room.height() && shown.width() <= room.width()))
        << size.width() << "x" << size.height() << " shown " << shown.width() << "x" << shown.height() << " in "
        << room.width() << "x" << room.height();
    // Whole pixels can shift the ratio a little: 320 × 200 should show close to 1.6, give or take
    // 0.02.
    EXPECT_NEAR(static_cast<double>(shown.width()) / shown.height(), static_cast<double>(size.width()) / size.height(),
                0.02);
    viewer->close();
    testing::drainEvents();
  }
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// The width an embedded block's cell may take, as the document holds it.
double cellWidthOf(const QTextDocument& document, const QString& blockID) {
  // An embedded block is an object in the text, so the search goes through each text block's
  // fragments and reads the object from its character format.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.objectType() != kEditorObjectType) continue;
      const auto object = format.property(static_cast<int>(EditorKey::attachment)).value<EditorObject>();
      if (object.block.id == blockID) return object.maxWidth;
    }
  // No cell with that id. The test first wants the image's width above 100 and then compares the
  // others with it, so a missing cell fails there.
  return -1;
}

TEST(WritingElementWidths, EveryEmbeddedCellFollowsTheWritingWidth) {
  Block image = Block::make(u"I"_qs, BlockKind::image, QString());
  image.media = webMedia(u"https://example.org/a.png"_qs);
  Block bookmark = Block::make(u"B"_qs, BlockKind::bookmark, QString());
  bookmark.media = webMedia(u"https://example.org/"_qs);
  BlockControlsPage page({image, Block::make(u"Q"_qs, BlockKind::equation, u"x^2"_qs), bookmark,
                          Block::make(u"T"_qs, BlockKind::contents, QString()), paragraph(u"P"_qs, u"end"_qs)});
  const QTextDocument& document = *page.view().document();
  // Wide first and then narrow on the same page, so the cells must also shrink after they were
  // laid out once.
  for (const int width : {900, 420}) {
    page.view().setGeometry(0, 0, width, 700);
    testing::drainEvents();
    const double imageWidth = cellWidthOf(document, u"I"_qs);
    EXPECT_GT(imageWidth, 100) << width;
    // The equation, the bookmark and the table of contents are held to the image's width, so a
    // kind left out of the update shows up here.
    for (const QString& id : {u"Q"_qs, u"B"_qs, u"T"_qs}) EXPECT_EQ(cellWidthOf(document, id), imageWidth) << width;
  }
}

} // namespace
} // namespace velmora
