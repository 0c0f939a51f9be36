// Following links from the writing: thought links, outside addresses, the
// notices for links that cannot be followed, and copying an imported file out
// of the import's storage without ever leaving "Notion Imports".
#include "StoreTestSupport.h"

#include "Velmora/store/InternalLinks.h"
#include "Velmora/store/LinkTargets.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::testing {
namespace {

class RecordingLinks final : public LinkServices {
public:
  std::vector<QUrl> opened;
  std::vector<QString> revealed;
  // The answer to each lookup whatever the address; while it is empty, no address counts as an
  // imported page.
  std::optional<Thought> page;

  std::optional<Thought> importedPage(const AppStore&, const QString&) const override { return page; }
  void openExternally(const QUrl& url) override { opened.push_back(url); }
  void reveal(const QString& file) override { revealed.push_back(file); }
};

const QString kBatch = QStringLiteral("6F9619FF-8B86-4011-B42D-00C04FC964FF");
// Serves both as the file's name in the batch's files folder and as the last part of an import
// link, so the two must stay equal.
const QString kStored = QString(64, QLatin1Char('c'));

// The folders are made first because opening a file for writing does not create them. A failed
// assertion returns from this helper, not from the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened reads as empty, so compare with non-empty text to prove that it
// exists.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InternalLinks : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"Kept", "Binned"}, library.clock.now());
    kept = thoughtTitled(stored.collection, "Kept");
    binned = thoughtTitled(stored.collection, "Binned");
    // The thought is changed as a copy and set back under the same id; changing the copy alone
    // would leave the collection as it was.
    Thought thought = *stored.collection.thoughts.find(binned);
    thought.trashed = library.clock.now();
    stored.collection.thoughts.set(binned, thought);
    library.writeLibrary(stored);
    store = &library.open();
    library.neighbours.clear();
    // Builds the path and no folder; importBatch or the test itself creates what it needs.
    imports = QDir(library.folder()).filePath("Notion Imports");
  }

  // Writes what an import leaves behind: the bytes under their stored name and a report that links
  // that name to the path in the export. The last part of that path becomes the name of the copy.
  void importBatch(const QString& folderName, const QString& exportPath, const QByteArray& bytes) {
    const QString batch = QDir(imports).filePath(folderName);
    writeFile(batch + "/files/" + kStored, bytes);
    QJsonObject record{{"path", exportPath}, {"storedName", kStored}, {"bytes", bytes.size()}};
    // The folder name is also the batch's id, so a batch in a differently named folder does not
    // mention the id used in the default link.
    QJsonObject manifest{{"id", folderName},
                         {"name", "Export"},
                         {"files", QJsonArray{record}},
                         {"issues", QJsonArray{}},
                         {"adaptations", QJsonArray{}},
                         {"pageCount", 1}};
    writeFile(batch + "/Import report.json", QJsonDocument(manifest).toJson());
  }

  // Follows a link and waits for a copy it started to come back.
  void follow(const QString& link) {
    openWritingLink(*store, link, links, files);
    // The copy works on this queue, so the queue has to be worked through before the events that
    // bring its result back are drained.
    files.run([] {});
    drainEvents();
  }
  QString importLink(const QString& batch = kBatch) { return "velmora://import/" + batch + "/" + kStored; }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  RecordingLinks links;
  TaskQueue files;
  QString kept, binned, imports;
};

TEST_F(InternalLinks, AThoughtLinkOpensAnAvailableThoughtForReading) {
  follow("velmora://thought/" + kept);
  EXPECT_TRUE(library.neighbours.logged("content.open t:" + kept.toStdString() + " reading"));
  EXPECT_FALSE(store->interface().notice.has_value());
}

TEST_F(InternalLinks, LinksThatCannotBeFollowedSayWhy) {
  struct Case {
    QString link;
    QString notice;
  };
  // The unavailable id differs from a batch id in its last digit and belongs to no thought. An
  // import link without a file name is answered like a page link, and the full import link fails
  // because no batch has been written.
  const Case cases[] = {
      {"velmora://thought/" + binned, "This thought is in Trash. Restore it to open it."},
      {"velmora://thought/6F9619FF-8B86-4011-B42D-00C04FC964FE", "That thought isn’t available in this library."},
      {"velmora://page/whatever", "That page isn’t in this library. Import it from Notion to open it here."},
      {"velmora://import/" + kBatch, "That page isn’t in this library. Import it from Notion to open it here."},
      {importLink(), "This original file isn’t available here. Import the same Notion export on this computer to "
                     "restore its original "
                     "files without replacing your writing."},
  };
  for (const Case& c : cases) {
    // Two cases in a row expect the same text, so a notice left over from the first would hide a
    // missing one in the second.
    store->updateInterface([&](InterfaceState& ui) { ui.notice = std::nullopt; });
    follow(c.link);
    EXPECT_EQ(store->interface().notice, c.notice) << c.link.toStdString();
  }
  EXPECT_TRUE(links.opened.empty());
  EXPECT_TRUE(links.revealed.empty());
  EXPECT_FALSE(library.neighbours.logged("content.open t:" + binned.toStdString() + " reading"));
}

// A thought opens only from the one form of link its chip and the editor's
// menu take for the library's own; any other form naming it says why not.
TEST_F(InternalLinks, OnlyTheThoughtLinksTheChipsAcceptOpen) {
  struct Case {
    QString link;
    std::optional<QString> notice; // none: the thought opens
  };
  const QString thought = "velmora://thought/";
  // Each form still names a thought but adds something: a query, a fragment, a further path part,
  // a user or a port. The trashed thought with a query gets the Trash notice, so the id is still
  // read in order to choose the reason.
  const Case cases[] = {
      {thought + kept, std::nullopt},
      {thought + kept + "?x", linkNotices::thoughtUnavailable},
      {thought + kept + "#top", linkNotices::thoughtUnavailable},
      {thought + "extra/" + kept, linkNotices::thoughtUnavailable},
      {"velmora://someone@thought/" + kept, linkNotices::thoughtUnavailable},
      {"velmora://thought:8080/" + kept, linkNotices::thoughtUnavailable},
      {thought + binned + "?x", linkNotices::thoughtInTrash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.toStdString());
    store->updateInterface([&](InterfaceState& ui) { ui.notice = std::nullopt; });
    // The first case logs an opening of the same thought, which would otherwise count for the
    // cases after it.
    library.neighbours.clear();
    follow(c.link);
    const bool opened = library.neighbours.logged("content.open t:" + kept.toStdString() + " reading");
    EXPECT_EQ(opened, !c.notice.has_value());
    // Keeps the two sides in step: a link opens exactly when LinkTargets takes it for one of the
    // library's thoughts.
    EXPECT_EQ(opened, LinkTargets::importedThought(store->archive().collection, c.link).has_value());
    EXPECT_EQ(store->interface().notice, c.notice);
  }
  EXPECT_TRUE(links.opened.empty());
}

TEST_F(InternalLinks, AnImportedPageInTheTrashIsNotOpenedOnTheWeb) {
  // The lookup now finds a trashed thought for the web address. The notice has to win, because an
  // address without a match is handed to the system.
  links.page = *store->archive().collection.thoughts.find(binned);
  follow("https://www.notion.so/Page-0123456789abcdef0123456789abcdef");
  EXPECT_EQ(store->interface().notice, "This page is in Trash. Restore it to open it in Velmora.");
  EXPECT_TRUE(links.opened.empty());
}

TEST_F(InternalLinks, OutsideAddressesAreHandedToTheSystem) {
  follow("https://example.com/a");
  follow("ftp://example.com/b");
  ASSERT_EQ(links.opened.size(), 2u);
  EXPECT_EQ(links.opened[0], QUrl("https://example.com/a"));
  EXPECT_FALSE(store->interface().notice.has_value());
}

TEST_F(InternalLinks, AnImportFileIsCopiedOutOnceUnderItsExportNameAndRevealed) {
  importBatch(kBatch, "Export/Pages/Report 2024.pdf", "original");
  follow(importLink());
  // The copy gets a folder named after the stored file, so two files with the same export name
  // would not meet.
  const QString target = QDir(imports).filePath(kBatch + "/Attachments/" + kStored + "/Report 2024.pdf");
  ASSERT_EQ(links.revealed, std::vector<QString>{target});
  EXPECT_EQ(readFile(target), "original");
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // These are the rights of the folder that holds the copy, not of the copy itself: the owner has
  // all three, group and others none.
  const QFileDevice::Permissions folder = QFileInfo(QFileInfo(target).absolutePath()).permissions();
  EXPECT_EQ(folder & others, QFileDevice::Permissions());
  EXPECT_TRUE(folder.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

  // Changes the stored bytes after the first copy. The second follow reveals the same path and the
  // old text remains, which shows that the existing copy is used again.
  writeFile(QDir(imports).filePath(kBatch + "/files/" + kStored), "changed");
  follow(importLink());
  EXPECT_EQ(links.revealed.size(), 2u);
  EXPECT_EQ(links.revealed.back(), target);
  EXPECT_EQ(readFile(target), "original");
  EXPECT_FALSE(store->interface().notice.has_value());
}

TEST_F(InternalLinks, AFileIsFoundInAnotherBatchFolderWhenItsOwnIsGone) {
  // No folder carries the id in the link, so the file has to be found by its stored name in this
  // batch.
  importBatch("renamed batch", "a.txt", "text");
  follow(importLink());
  ASSERT_EQ(links.revealed.size(), 1u);
  EXPECT_TRUE(links.revealed.front().contains("/renamed batch/Attachments/"));
}

TEST_F(InternalLinks, ImportStorageThatLeadsOutsideNotionImportsIsRefused) {
  QTemporaryDir outside;
  // A batch folder that is a link to a folder elsewhere.
  writeFile(outside.path() + "/files/" + kStored, "secret");
  // The report lists the file properly, so the refusal must come from where the folder leads and
  // not from a missing entry.
  writeFile(outside.path() + "/Import report.json",
            QJsonDocument(QJsonObject{{"files", QJsonArray{QJsonObject{{"path", "a.txt"}, {"storedName", kStored}}}}})
                .toJson());
  // Creating a link does not create its parent folder.
  QDir().mkpath(imports);
  ASSERT_TRUE(QFile::link(outside.path(), QDir(imports).filePath(kBatch)));
  follow(importLink());
  EXPECT_EQ(store->interface().notice, linkNotices::originalFileUnavailable);
  EXPECT_TRUE(links.revealed.empty());
  // The refusal has to come before the folder for copies is made, or that folder would appear
  // outside.
  EXPECT_FALSE(QFileInfo::exists(outside.path() + "/Attachments"));

  // A stored file that is a link to a file elsewhere.
  QFile::remove(QDir(imports).filePath(kBatch));
  importBatch(kBatch, "a.txt", "x");
  const QString stored = QDir(imports).filePath(kBatch + "/files/" + kStored);
  // The real file must go first, as a link cannot be made over an existing name.
  QFile::remove(stored);
  ASSERT_TRUE(QFile::link(outside.path() + "/files/" + kStored, stored));
  // The first half ended with the same notice, so it has to be cleared for the second check to
  // mean something.
  store->updateInterface([&](InterfaceState& ui) { ui.notice = std::nullopt; });
  follow(importLink());
  EXPECT_EQ(store->interface().notice, linkNotices::originalFileUnavailable);
  EXPECT_TRUE(links.revealed.empty());
}

TEST(ImportPaths, OnlyPlainSingleComponentsAreAccepted) {
  // Refused are the empty name, the two dot names, both kinds of slash and a name with a null
  // character inside.
  for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                             QStringLiteral("a\\b"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")})
    EXPECT_FALSE(isSafeImportComponent(bad)) << bad.toStdString();
  // Leading dots are fine as long as the whole name is not one of the two dot names.
  for (const QString& good : {QStringLiteral("a"), QStringLiteral("..a"), QStringLiteral("a b.pdf"), kBatch})
    EXPECT_TRUE(isSafeImportComponent(good)) << good.toStdString();
}

TEST(ImportPaths, TheCopysNameIsShortenedAtTheEndOfItsBase) {
  // 296 letters and .pdf make 300 bytes; the result is 216 letters and .pdf, 220 bytes.
  const QString longPdf = QString(296, QLatin1Char('n')) + ".pdf";
  const QString shortened = importCopyName("folder/" + longPdf);
  EXPECT_TRUE(shortened.endsWith(".pdf"));
  EXPECT_EQ(shortened.toUtf8().size(), 220);

  // 26 bytes in all, so the name fits and even a long extension stays untouched.
  const QString longExtension = "name." + QString(21, QLatin1Char('e'));
  EXPECT_EQ(importCopyName(longExtension), longExtension);
  // 230 + 1 + 21 = 252 bytes is too long, and this extension is not kept when cutting. The first
  // 220 bytes are all n, so no dot remains.
  const QString longBoth = QString(230, QLatin1Char('n')) + "." + QString(21, QLatin1Char('e'));
  EXPECT_EQ(importCopyName(longBoth).toUtf8().size(), 220);
  EXPECT_FALSE(importCopyName(longBoth).contains('.'));

  // 150 letters of two bytes and .txt make 304 bytes. The limit of 220 less 4 for the extension
  // leaves 216, which is 108 whole letters.
  const QString accents = QString(150, QChar(0x00E9)) + ".txt"; // two bytes each
  EXPECT_EQ(importCopyName(accents), QString(108, QChar(0x00E9)) + ".txt");
  // Nothing follows the last slash, so a fixed name is used, as it is for the dot name below.
  EXPECT_EQ(importCopyName("a/b/"), "Attachment");
  EXPECT_EQ(importCopyName(".."), "Attachment");
  EXPECT_EQ(importCopyName("x/report.PDF"), "report.PDF");
}

} // namespace
} // namespace velmora::testing
