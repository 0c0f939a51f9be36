// Files pasted or dropped into a live editor: placeholders at once, copies in
// the background, each its own undo step; files dragged in from another
// program; the batch limit; the refusals that keep newer writing and a
// read-only library safe; the temporary folder of a pasted image.
#include "Velmora/blocks/WritingFileImport.h"
#include "Velmora/blocks/WritingMediaCells.h"

#include "BlockControlsFixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::BlockControlsPage;
using testing::drainEvents;
using testing::paragraph;

// Returning the path lets a call stand directly inside a list of files. WriteOnly empties a file
// that is already there, and the QFile closes as it goes out of scope, so the bytes are written
// out before the caller uses the path.
QString writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return path;
}

// Writes a real 4 × 4 picture that a decoder can read. Naming the format keeps the extension of
// `path` from choosing the encoder.
QString writePng(const QString& path) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::yellow);
  image.save(path, "PNG");
  return path;
}

struct FileImportTest : ::testing::Test {
  explicit FileImportTest(std::vector<Block> blocks = {paragraph(u"P"_qs, u"Text"_qs)}) : page(std::move(blocks)) {
    // "Text" has four characters, so offset 4 is the end of block P, and insertions that go by the
    // caret start from there.
    page.live().caretAt(4);
  }
  // True does not mean that blocks appeared: the refusals test also gets true, with its `folder`
  // deleted and nothing inserted.
  bool insert(const std::vector<QString>& files, const std::optional<QString>& folder = std::nullopt) {
    return page.coordinator().neighbours().insertWritingFiles(files, folder);
  }
  WritingFileImport& imports() { return WritingFileImport::of(*page.live().store); }
  // Draining events in each round gives finished copies the chance to report back to this thread.
  // The loop gives up after 1,000 rounds of 2 ms, about two seconds, without failing, so the
  // expectations after it must catch an import that never ended.
  void waitForImports() {
    for (int i = 0; i < 1000 && !imports().pending().isEmpty(); ++i) {
      QThread::msleep(2);
      drainEvents();
    }
    page.live().settle();
  }
  // The cast lets this reader be const although `live()` is reached through a non-const page. It
  // reads the blocks back from the library, whereas `lastBlocks()` gives the coordinator's list.
  std::vector<Block> stored() const { return const_cast<BlockControlsPage&>(page).live().stored(); }
  // The events a drag of `files` from another program brings to the page:
  // it enters and moves to `documentY`, then drops. Whether the drop was taken.
  bool dropFiles(const std::vector<QString>& files, double documentY) {
    // The events hold a pointer to this data and do not own it. A local is enough because
    // sendEvent returns after delivery.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls.push_back(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    QWidget* target = page.view().viewport();
    // `documentY` counts from the top of the document while the event wants viewport coordinates:
    // with the page scrolled by 100, a `documentY` of 130 becomes 30.
    const QPoint at(200, static_cast<int>(documentY - page.view().scrollOffset().y()));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // A real drag delivers no drop where the move was refused, so none is sent here either. The
    // action must be a copy as well, which leaves the source files with the other program.
    if (!move.isAccepted() || move.dropAction() != Qt::CopyAction) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }
  std::optional<QString> notice() const { return page.page.live.store->interface().notice; }

  // Declared before `page`, so it is destroyed after it: the source files outlast the editor that
  // was given their paths.
  QTemporaryDir scratch;
  BlockControlsPage page;
};

TEST_F(FileImportTest, FileKindsComeFromTheContentThenTheName) {
  // Empty `bytes` ask for a real PNG. The explicit lengths matter because a literal with zero
  // bytes would otherwise end at the first one: b.mov would come out empty and be written as a
  // PNG. The literals are split before "ftyp" because the f would be read as another digit of the
  // hex escape.
  const struct {
    const char* name;
    QByteArray bytes;
    BlockKind kind;
  } cases[] = {
      {"a.png", {}, BlockKind::image},
      {"b.mov",
       QByteArray("\0\0\0\x14"
                  "ftypqt  \0\0\0\0qt  ",
                  20),
       BlockKind::video},
      {"c.m4a",
       QByteArray("\0\0\0\x20"
                  "ftypM4A \0\0\0\0M4A mp42isom\0\0\0\0",
                  32),
       BlockKind::audio},
      {"d.pdf", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"), BlockKind::pdf},
      {"e.zip", QByteArray("PK\x03\x04\x14\0\0\0\0\0", 10), BlockKind::file},
      {"f.png.txt", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), BlockKind::image},
  };
  // f.png.txt is the case that separates content from name: its extension says text, yet its bytes
  // must make it an image.
  for (const auto& c : cases) {
    const QString path = scratch.filePath(QString::fromLatin1(c.name));
    if (c.bytes.isEmpty())
      writePng(path);
    else
      writeBytes(path, c.bytes);
    EXPECT_EQ(WritingFileImport::typeOf(path).kind, c.kind) << c.name;
  }
  // A folder has no content to read, so it falls back to the plain file kind and the generic type.
  // AFolderEndsWithTheStoresNotice builds on this.
  EXPECT_EQ(WritingFileImport::typeOf(scratch.path()).kind, BlockKind::file);
  EXPECT_EQ(WritingFileImport::typeOf(scratch.path()).mimeType, u"application/octet-stream"_qs);
  EXPECT_EQ(WritingFileImport::typeOf(scratch.filePath(u"a.png"_qs)).mimeType, u"image/png"_qs);
}

TEST_F(FileImportTest, FilesDroppedOnThePageBecomeTheirBlocksAtTheBoundary) {
  const QString picture = writePng(scratch.filePath(u"Harbour.png"_qs));
  const QString chart = writeBytes(scratch.filePath(u"Tides.pdf"_qs), QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
  const QString log = writeBytes(scratch.filePath(u"Voyage.log7"_qs), QByteArray("\x01\x02 not text \x03", 14));
  // Measured once for both drops. The first puts its blocks below P, so P's own frame is still
  // right for the second.
  const QRectF text = *page.view().blockFrame(u"P"_qs);
  // Below the middle of the last block: after all of them.
  ASSERT_TRUE(dropFiles({picture, chart, log}, text.bottom() + 30));
  // Into the upper half of the first block: before it.
  ASSERT_TRUE(dropFiles({picture}, text.top() + 2));
  waitForImports();
  std::vector<std::pair<BlockKind, QString>> kept;
  for (const Block& block : stored()) {
    // Empty paragraphs around the inserted blocks are left out, so the comparison is about the
    // order of the files and the text.
    if (block.kind == BlockKind::paragraph && block.text.isEmpty()) continue;
    kept.emplace_back(block.kind, block.media ? block.media->name : block.text);
    if (isMedia(block.kind)) {
      EXPECT_TRUE(block.media && block.media->assetID) << block.id.toStdString();
    }
  }
  const std::vector<std::pair<BlockKind, QString>> expected = {{BlockKind::image, u"Harbour.png"_qs},
                                                               {BlockKind::paragraph, u"Text"_qs},
                                                               {BlockKind::image, u"Harbour.png"_qs},
                                                               {BlockKind::pdf, u"Tides.pdf"_qs},
                                                               {BlockKind::file, u"Voyage.log7"_qs}};
  EXPECT_EQ(kept, expected);
}

TEST_F(FileImportTest, FiftyOneFilesMakeFiftyPlaceholdersAndTheNotice) {
  std::vector<QString> paths;
  // The two-digit padding runs from note-00 to note-50, so the first and last names kept show that
  // the file left out is the 51st and not an earlier one.
  for (int i = 0; i < 51; ++i)
    paths.push_back(
        writeBytes(scratch.filePath(QStringLiteral("note-%1.bin").arg(i, 2, 10, QChar(u'0'))), QByteArray::number(i)));
  ASSERT_TRUE(insert(paths));
  EXPECT_EQ(notice(), WritingFileImport::kBatchNotice);
  // Read before waitForImports drains events, while the placeholders are still waiting for their
  // copies.
  EXPECT_EQ(imports().pending().size(), 50);
  waitForImports();
  std::vector<QString> names;
  for (const Block& block : stored())
    if (block.kind == BlockKind::file) names.push_back(block.media ? block.media->name : QString());
  ASSERT_EQ(names.size(), 50u);
  EXPECT_EQ(names.front(), u"note-00.bin"_qs);
  EXPECT_EQ(names.back(), u"note-49.bin"_qs);
}

TEST_F(FileImportTest, FiftyFilesGiveNoNotice) {
  std::vector<QString> paths;
  for (int i = 0; i < 50; ++i) paths.push_back(writeBytes(scratch.filePath(QString::number(i)), "x"));
  insert(paths);
  // The limit is inclusive: 50 files pass silently and the 51st brings the notice.
  EXPECT_EQ(notice(), std::nullopt);
  waitForImports();
}

TEST_F(FileImportTest, TheCellReadsAddingWhileTheCopyRuns) {
  const QString png = writePng(scratch.filePath(u"Photo.png"_qs));
  insert({png});
  const std::vector<Block>& shown = page.coordinator().lastBlocks();
  const auto placeholder =
      std::find_if(shown.begin(), shown.end(), [](const Block& b) { return b.kind == BlockKind::image; });
  ASSERT_NE(placeholder, shown.end());
  // Copied out so that nothing below relies on the iterator once waitForImports lets the page
  // change.
  const QString id = placeholder->id;
  WritingMediaCells* cells = WritingMediaCells::of(page.view().document());
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->status(id), u"Adding Photo.png…"_qs);
  EXPECT_EQ(imports().pending().value(id), u"Photo.png"_qs);
  waitForImports();
  EXPECT_EQ(cells->status(id), std::nullopt);
  EXPECT_FALSE(imports().pending().contains(id));
}

TEST_F(FileImportTest, TheInsertionAndTheCopyAreTwoUndoSteps) {
  insert({writePng(scratch.filePath(u"Photo.png"_qs))});
  waitForImports();
  // Reads the library afresh at each call, so the same lambda shows the state after each undo. It
  // returns a copy because the list from `stored()` is a temporary.
  const auto image = [this] {
    for (const Block& block : stored())
      if (block.kind == BlockKind::image) return std::optional<Block>(block);
    return std::optional<Block>();
  };
  ASSERT_TRUE(image() && image()->media);
  EXPECT_EQ(page.live().newestStep().label, u"Add file"_qs);
  // The copy finished last, so its step is undone first: the image block stays but loses its
  // media. The second undo takes back the insertion and the block with it.
  page.live().store->transactions().undo();
  page.live().settle();
  ASSERT_TRUE(image());
  EXPECT_FALSE(image()->media);
  page.live().store->transactions().undo();
  page.live().settle();
  EXPECT_FALSE(image());
}

TEST_F(FileImportTest, AChangedOrDeletedPlaceholderDoesNotTakeTheFile) {
  insert({writePng(scratch.filePath(u"A.png"_qs)), writePng(scratch.filePath(u"B.png"_qs))});
  std::vector<QString> ids;
  for (const Block& block : page.coordinator().lastBlocks())
    if (block.kind == BlockKind::image) ids.push_back(block.id);
  ASSERT_EQ(ids.size(), 2u);
  const std::size_t steps = page.live().steps();
  // Before the copies come back: one placeholder becomes text, the other
  // goes.
  AppStore& store = *page.live().store;
  // The id stays and the kind alone changes, so finding the block by id is not enough reason to
  // give it the file.
  Block changed = *store.archive().collection.blocks.find(ids[0]);
  changed.kind = BlockKind::paragraph;
  const std::vector<Block> without = [&] {
    std::vector<Block> blocks = page.coordinator().lastBlocks();
    std::erase_if(blocks, [&](const Block& b) { return b.id == ids[1]; });
    for (Block& b : blocks)
      if (b.id == ids[0]) b = changed;
    return blocks;
  }();
  page.coordinator().render(without, true, {}, true);
  page.coordinator().persist(without, page.coordinator().lastBlocks(), u"Delete"_qs, false);
  waitForImports();
  // A deleted placeholder may no longer be found, which passes; one that is still there must have
  // no media.
  for (const QString& id : ids)
    if (const Block* block = store.archive().collection.blocks.find(id)) {
      EXPECT_FALSE(block->media) << id.toStdString();
    }
  // An import that fills no block must not leave an undo step that would appear to do nothing.
  for (const HistoryEntry& entry : page.live().history()->undo) EXPECT_NE(entry.label, u"Add file"_qs);
  EXPECT_GE(page.live().steps(), steps);
  // The copies themselves are in the folder.
  EXPECT_EQ(QDir(QFileInfo(store.file()).absoluteDir().filePath(u"Attachments"_qs))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                .size(),
            1);
}

TEST_F(FileImportTest, NothingIsInsertedWhileTheEditorMayNotChangeItsBlocks) {
  // Makes a new temporary folder for each attempt, since a refused insertion is expected to delete
  // the one it was given.
  const auto folder = [this](const QString& name) {
    const QString path = scratch.filePath(name);
    QDir().mkpath(path);
    writePng(QDir(path).filePath(u"Image.png"_qs));
    return path;
  };
  const std::vector<Block> before = stored();
  // Read-only editor.
  page.view().setReadOnly(true);
  const QString first = folder(u"first"_qs);
  EXPECT_TRUE(insert({QDir(first).filePath(u"Image.png"_qs)}, first));
  EXPECT_FALSE(QFileInfo::exists(first));
  // Made editable again so that the second refusal can come only from the content that differs.
  page.view().setReadOnly(false);
  // Content the library no longer holds (another window changed it).
  AppStore& store = *page.live().store;
  Archive next = store.archive();
  Block edited = *next.collection.blocks.find(u"P"_qs);
  edited.text = u"Newer"_qs;
  next.collection.blocks.set(u"P"_qs, edited);
  // Set on the store directly, past the editor: the page still shows "Text" while the library
  // holds "Newer". Inserting from the page's blocks could write the old text back.
  store.setArchive(next);
  const QString second = folder(u"second"_qs);
  EXPECT_TRUE(insert({QDir(second).filePath(u"Image.png"_qs)}, second));
  EXPECT_FALSE(QFileInfo::exists(second));
  drainEvents();
  EXPECT_TRUE(imports().pending().isEmpty());
  std::vector<Block> now = stored();
  // Compares the counts alone, because P's text was changed on purpose above.
  EXPECT_EQ(now.size(), before.size());
}

TEST_F(FileImportTest, APastedImageFolderGoesAfterItsImport) {
  const QString folder = scratch.filePath(u"velmora-pasted"_qs);
  QDir().mkpath(folder);
  insert({writePng(QDir(folder).filePath(u"Image.png"_qs))}, folder);
  // The folder must survive the insertion itself, as the background copy still has to read the
  // image from it.
  EXPECT_TRUE(QFileInfo::exists(folder));
  waitForImports();
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(FileImportTest, AFolderEndsWithTheStoresNotice) {
  const QString folder = scratch.filePath(u"Folder"_qs);
  QDir().mkpath(folder);
  insert({folder});
  waitForImports();
  // The refusal comes from the copy, after the placeholder is already in the page, so one file
  // block without media remains.
  EXPECT_EQ(notice(), u"Choose a regular file that Velmora can read."_qs);
  int placeholders = 0;
  for (const Block& block : stored())
    if (block.kind == BlockKind::file) {
      ++placeholders;
      EXPECT_FALSE(block.media);
    }
  EXPECT_EQ(placeholders, 1);
}

struct FileImportAfterTableTest : FileImportTest {
  // The base constructor leaves the caret at the end of P, so the test has to move it into the
  // table itself.
  FileImportAfterTableTest()
      : FileImportTest({paragraph(u"P"_qs, u"Text"_qs), testing::tableOfCells(u"T"_qs, {{u"a"_qs, u"b"_qs}})}) {}
};

TEST_F(FileImportAfterTableTest, FilesDroppedInATableGoAfterIt) {
  const std::optional<TextRange> table = page.coordinator().range(u"T"_qs);
  ASSERT_TRUE(table);
  page.live().caretAt(table->location + 1);
  ASSERT_EQ(page.coordinator().currentID(), u"T"_qs);
  insert({writePng(scratch.filePath(u"A.png"_qs)), writePng(scratch.filePath(u"B.png"_qs))});
  const std::vector<Block>& shown = page.coordinator().lastBlocks();
  // P, the table, two images and an empty paragraph make five: the table stays whole, and there is
  // a place to write after the images.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[1].id, u"T"_qs);
  EXPECT_EQ(shown[2].kind, BlockKind::image);
  EXPECT_EQ(shown[3].kind, BlockKind::image);
  EXPECT_EQ(shown[4].kind, BlockKind::paragraph);
  EXPECT_TRUE(shown[4].text.isEmpty());
  // Taken before the wait, because a finished copy adds an "Add file" step of its own, which would
  // then be the newest.
  const HistoryEntry insertion = page.live().newestStep();
  EXPECT_EQ(insertion.label, u"Add files after table"_qs);
  waitForImports();
}

} // namespace
} // namespace velmora
