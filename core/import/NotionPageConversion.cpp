/*
 * Turns the extracted files of an export into an import plan by running one Conversion over the
 * page files in a chosen order. parse() filters and sorts those files, registers their paths, then
 * calls convert() for each one. convert() reads and converts a file, passes its blocks through
 * finish() for media and size checks, and either appends a page or merges a CSV into a page
 * already held. The order matters, because a CSV can only join a page that was appended before it.
 * Failures inside convert() are thrown and become issues in parse(), so one bad file does not cost
 * the others.
 */
#include "core/import/NotionPageConversion.h"

#include "core/import/BlockJsonBound.h"
#include "core/import/ImportFiles.h"
#include "core/import/NotionAttachments.h"
#include "core/import/NotionDatabase.h"
#include "core/import/NotionIdentity.h"
#include "core/import/NotionImportThrow.h"
#include "core/import/NotionNotes.h"
#include "core/import/NotionPageOrder.h"
#include "core/import/NotionPageText.h"
#include "core/import/NotionPages.h"

#include <algorithm>

namespace velmora::NotionImporter {

using notion_detail::raise;

namespace {

// The slash check keeps a dot in a folder name from counting: "v1.2/readme" gives an empty string,
// while "A/Notes.HTML" gives "html".
QString lowerExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/'))) return {};
  return path.sliced(dot + 1).toLower();
}

// Without a slash lastIndexOf() answers -1, so the slice starts at 0 and the whole path comes
// back.
QString lastComponent(const QString& path) {
  return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isPageFile(const NotionImportFile& file) {
  return isPage(file.path) && !file.path.startsWith(QLatin1StringView("__MACOSX/")) &&
         !lastComponent(file.path).startsWith(QLatin1Char('.'));
}

// First sort key of the read order: "Tasks.html" gives 0, "Tasks_all.csv" 1, "Tasks.csv" 2. As
// convert() accepts one CSV per page id, the "_all.csv" file wins over a plain one with the same
// id.
int rank(const QString& path) {
  const QString lower = path.toLower();
  if (!lower.endsWith(QLatin1StringView(".csv"))) return 0;
  return lower.endsWith(QLatin1StringView("_all.csv")) ? 1 : 2;
}

bool isEmptyParagraph(const Block& block) {
  return block.kind == BlockKind::paragraph && block.text.isEmpty();
}

// Whatever id it starts with is replaced by giveStableIDs() before the page is complete.
Block emptyParagraph() {
  return Block::make(QString(), BlockKind::paragraph, QString());
}

// An id depends only on the page id and the block's position, so the third block of page P hashes
// "block:P:2" on every run. Call it again after any change to the number or order of blocks.
void giveStableIDs(NotionImportPage& page) {
  for (std::size_t position = 0; position < page.blocks.size(); ++position)
    page.blocks[position].id =
        NotionIdentity::stableID(QStringLiteral("block:") + page.id + QLatin1Char(':') + QString::number(position));
}

// Merges a CSV's blocks into the page that already holds its id. The page keeps its own title,
// path and parent.
void joinDatabase(NotionImportPage& page, std::vector<Block> blocks, const std::set<QString>& notes,
                  const QString& csvFingerprint) {
  // Only a lone empty paragraph is a filler; empty paragraphs among other blocks belong to the
  // page and stay.
  if (page.blocks.size() == 1 && isEmptyParagraph(page.blocks.front())) page.blocks.clear();
  for (Block& block : blocks) {
    if (isEmptyParagraph(block)) continue;
    const bool repeated = block.kind == BlockKind::table &&
                          std::any_of(page.blocks.begin(), page.blocks.end(), [&](const Block& existing) {
                            // Compared by cells against the page as it grows, so a table repeated
                            // within the CSV's own blocks is left out too.
                            return existing.kind == BlockKind::table && existing.cells == block.cells;
                          });
    if (!repeated) page.blocks.push_back(std::move(block));
  }
  // Both sides may have been empty, and a page must keep at least one block.
  if (page.blocks.empty()) page.blocks.push_back(emptyParagraph());
  giveStableIDs(page);
  page.adaptations.insert(notes.begin(), notes.end());
  page.adaptations.insert(NotionNotes::databaseJoined);
  page.isDatabase = true;
  // Hashes the old fingerprint, a colon and the CSV's, so a change in either file changes the
  // result.
  page.source.fingerprint =
      NotionIdentity::hash((page.source.fingerprint + QLatin1Char(':') + csvFingerprint).toUtf8());
}

// Common shape for the results of the database, HTML and Markdown conversions, so that the rest of
// convert() need not know which one ran.
struct Converted {
  QString title;
  std::vector<Block> blocks;
  std::set<QString> adaptations;
};

// State shared by all page files of one run. It keeps references to the folder, batch id and
// settings and pointers into the file list, so the caller's objects must outlive it.
class Conversion {
public:
  Conversion(const std::vector<NotionImportFile>& files, const QString& folder, const QString& batchID,
             const NotionConversionSettings& settings)
      : folder_(folder), batchID_(batchID), settings_(settings), store_(folder + QStringLiteral("/WritingAssets")) {
    // The two indexes treat duplicates differently: for a repeated path the last file wins, for a
    // repeated stored name the first one stays.
    for (const NotionImportFile& file : files) {
      fileIndex_.insert(file.path, file);
      if (!byStoredName_.contains(file.storedName)) byStoredName_.insert(file.storedName, &file);
    }
  }

  // Call this for every page file before the first convert(), so that a page read early already
  // sees the paths of pages read later.
  void addPagePath(const QString& path) { pagePaths_.insert(path); }

  // One page file; failures of the file are thrown as NotionImportThrown.
  void convert(const NotionImportFile& file) {
    const QString component = lastComponent(file.path);
    const QString pageID = NotionIdentity::pageID(component).value_or(NotionIdentity::hash(file.path.toUtf8()));
    const bool isCSV = lowerExtension(file.path) == u"csv";
    // A taken id lets through only a CSV, and only while no CSV has used that id. With X.html,
    // X_all.csv and X.csv sharing an id, the first makes the page, the second joins it and the
    // third stops here.
    if (taken_.contains(pageID) && !(isCSV && !joined_.contains(pageID))) return;

    // Checked against the recorded size, before the file is read into memory. Exactly 20,000,000
    // bytes still pass.
    if (file.bytes > kMaximumPageBytes)
      raise(NotionImportError::message(QStringLiteral("This page is too large to convert.")));
    const QByteArray bytes =
        notion_detail::take(ImportFiles::readWhole(folder_ + QStringLiteral("/files/") + file.storedName));
    const std::optional<QString> text = pageText(bytes);
    if (!text) raise(NotionImportError::invalidText(file.path));

    const QString fileTitle = NotionIdentity::title(file.path);
    Converted converted;
    if (isCSV) {
      auto database = convertDatabase(*text);
      if (!database) raise(database.error());
      converted = {fileTitle, std::move(database->blocks), std::move(database->adaptations)};
    } else {
      const NotionPageContext context{file.path,   pageID,   fileTitle,         &fileIndex_,
                                      &pagePaths_, batchID_, settings_.timeZone};
      const QString extension = lowerExtension(file.path);
      if (extension == u"html" || extension == u"htm") {
        auto page = convertHTML(*text, context);
        if (!page) raise(page.error());
        if (!*page) return; // not a page: passed over, its id stays free
        converted = {std::move((*page)->title), std::move((*page)->blocks), std::move((*page)->adaptations)};
      } else {
        NotionPageContent page = convertMarkdown(*text, context);
        converted = {std::move(page.title), std::move(page.blocks), std::move(page.adaptations)};
      }
    }

    // Runs before any page or id is recorded, so a file that fails here leaves its id free for a
    // later file.
    finish(converted.blocks);

    // The parent named by the folder that holds the file; the folder layout
    // may name a better one once every page is known.
    const qsizetype slash = file.path.lastIndexOf(QLatin1Char('/'));
    std::optional<QString> parentID;
    // Requires a folder before the slash; a file at the top level gets no parent here.
    if (slash > 0) parentID = NotionIdentity::pageID(lastComponent(file.path.first(slash)));
    const QString fingerprint = NotionIdentity::hash(bytes);
    // Only an id of 32 characters gets a page address; one of another length, as a path hash may
    // be, goes without.
    ImportedSource source = ImportedSource::notion(
        pageID, pageID.size() == 32 ? std::optional<QString>(NotionIdentity::pageAddress(pageID)) : std::nullopt,
        file.path, fingerprint, batchID_);

    // Only a CSV can find an existing page here, since other files with a taken id have already
    // returned.
    if (const auto existing = pageIndex_.constFind(pageID); isCSV && existing != pageIndex_.cend()) {
      joinDatabase(pages_[*existing], std::move(converted.blocks), converted.adaptations, fingerprint);
    } else {
      NotionImportPage page{pageID,
                            std::move(converted.title),
                            file.path,
                            std::move(parentID),
                            std::move(converted.blocks),
                            std::move(converted.adaptations),
                            std::move(source),
                            isCSV};
      giveStableIDs(page);
      // The size before push_back() is the new page's position. Positions are stored because
      // growth of the vector would invalidate pointers.
      pageIndex_.insert(pageID, pages_.size());
      pages_.push_back(std::move(page));
    }
    // A CSV that made its own page counts as joined as well, which keeps a second CSV of the same
    // id out.
    if (isCSV) joined_.insert(pageID);
    taken_.insert(pageID);
  }

  // Empties pages_ while pageIndex_ still holds the old positions, so call it once, after the last
  // convert().
  std::vector<NotionImportPage> takePages() { return std::move(pages_); }

private:
  // Media come first because attaching them can change the blocks that are then measured. Throws
  // on the first failure.
  void finish(std::vector<Block>& blocks) {
    auto attached = attachMedia(blocks, {batchID_, byStoredName_, folder_ + QStringLiteral("/files"), store_});
    if (!attached) raise(NotionImportError::message(attached.error().description()));
    if (blocks.empty()) blocks.push_back(emptyParagraph());
    for (const Block& block : blocks) {
      // A bound below the limit settles the block without encoding it; with no bound, or one at
      // the limit or above, the real JSON is built and measured.
      if (const auto bound = blockJsonBound(block); bound && *bound < kMaximumBlockJsonBytes) continue;
      const auto json = encodeJson(block);
      if (!json) raise(NotionImportError::message(json.error().description()));
      if (json->size() >= kMaximumBlockJsonBytes)
        raise(NotionImportError::message(QStringLiteral("A block is too large to import safely.")));
    }
  }

  const QString& folder_;
  const QString& batchID_;
  const NotionConversionSettings& settings_;
  WritingAssetStore store_;
  NotionFileIndex fileIndex_;
  // Points into the caller's file list, unlike fileIndex_, which holds copies.
  QHash<QString, const NotionImportFile*> byStoredName_;
  NotionPagePaths pagePaths_;
  std::vector<NotionImportPage> pages_;
  QHash<QString, std::size_t> pageIndex_;
  // Ids that have produced a page; set only at the end of a successful convert().
  QSet<QString> taken_;
  // Ids for which a CSV has been used, whether it joined a page or became one.
  QSet<QString> joined_;
};

} // namespace

NotionOutcome<NotionImportPlan> parse(const std::vector<NotionImportFile>& files, const QString& folder,
                                      const QString& batchID, const QString& name, const TextProgress& progress,
                                      const Cancelled& cancelled, const NotionConversionSettings& settings) {
  std::vector<const NotionImportFile*> pageFiles;
  for (const NotionImportFile& file : files)
    if (isPageFile(file)) pageFiles.push_back(&file);
  if (pageFiles.empty()) return std::unexpected(NotionImportError::noPages());
  if (pageFiles.size() > static_cast<std::size_t>(kMaximumPageFiles))
    return std::unexpected(NotionImportError::tooLarge());

  Conversion conversion(files, folder, batchID, settings);
  for (const NotionImportFile* file : pageFiles) conversion.addPagePath(file->path);

  // Pages before their databases; "_all.csv" before other CSV files; then by
  // path in code-point order (UTF-8 byte order).
  std::vector<std::pair<std::pair<int, QByteArray>, const NotionImportFile*>> ordered;
  ordered.reserve(pageFiles.size());
  // UTF-8 bytes serve as the key because QString compares UTF-16 units, which would put characters
  // beyond U+FFFF before those from U+E000 on.
  for (const NotionImportFile* file : pageFiles) ordered.push_back({{rank(file->path), file->path.toUtf8()}, file});
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<NotionImportIssue> issues;
  const std::size_t count = ordered.size();
  for (std::size_t n = 0; n < count; ++n) {
    // Polled between files only, so a file already being converted runs to its end. Both callbacks
    // may be empty.
    if (cancelled && cancelled()) return std::unexpected(NotionImportCancelled{});
    if (progress) progress(QStringLiteral("Preparing page %1 of %2\u2026").arg(n + 1).arg(count));
    const NotionImportFile& file = *ordered[n].second;
    auto outcome = notion_detail::catching([&] { conversion.convert(file); });
    if (!outcome) {
      // Cancellation drops the pages made so far; any other failure costs only this file.
      if (outcome.error().isCancellation()) return std::unexpected(outcome.error());
      issues.push_back({file.path, outcome.error().description()});
    }
  }

  std::vector<NotionImportPage> pages = conversion.takePages();
  if (pages.empty()) {
    return std::unexpected(NotionImportError::message(
        issues.empty() ? QStringLiteral("No readable pages were found in this export.") : issues.front().message));
  }
  // Parents are stored as ids, not positions, so the sort that follows cannot upset them.
  assignParentsFromFolders(pages);
  sortPagesByPath(pages, settings.locale);
  return NotionImportPlan{batchID, name, std::move(pages), std::move(issues), files, folder, std::nullopt};
}

} // namespace velmora::NotionImporter
