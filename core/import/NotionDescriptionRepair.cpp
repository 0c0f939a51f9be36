/*
 * Finds imported thoughts whose first block is an empty paragraph left by an empty page
 * description, and removes that block. candidates() scans without changing anything: it narrows by
 * the library's own data first, then by the batch report, and reads the exported page last,
 * because that costs most. applying() takes the candidates and a library that may have changed
 * since, tests each again, and returns edited copies. Both sides share the test for a fresh empty
 * paragraph and the conversion version, which marks a thought as handled.
 */
#include "core/import/NotionDescriptionRepair.h"

#include "core/foundation/Identifiers.h"
#include "core/import/ImportFiles.h"
#include "core/import/NotionDescriptions.h"
#include "core/import/NotionIdentity.h"
#include "core/import/NotionImportReport.h"
#include "core/import/NotionPageText.h"

#include <QHash>
#include <QSet>

#include <map>
#include <optional>

namespace velmora::NotionImportRepair {

namespace {

// Serves as both threshold and stamp: thoughts below it qualify, and applying() writes it so that
// they do not qualify again.
constexpr int kHandledVersion = 2;

bool needsRepair(const Thought& thought) {
  // A source without a version counts as 0 and therefore qualifies.
  return thought.importedSource && thought.importedSource->fromNotion() &&
         thought.importedSource->conversionVersion.value_or(0) < kHandledVersion;
}

QString lowerExtension(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot before the last slash belongs to a folder: "v1.2/page" has no extension.
  if (dot < 0 || dot < slash) return {};
  return path.sliced(dot + 1).toLower();
}

QString lastComponent(const QString& path) {
  return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isFreshEmptyParagraph(const Block& block) {
  // The cheap fields first: the scan asks this of every old imported thought.
  if (block.kind != BlockKind::paragraph || !block.text.isEmpty() || !block.marks.empty() || block.indent != 0)
    return false;
  // Comparing with a newly made block of the same id covers the remaining fields too, so a
  // paragraph that differs from the defaults in any compared field is kept.
  return block == Block::make(block.id, BlockKind::paragraph, QString());
}

bool isHtmlPage(const QString& path) {
  return path.endsWith(QLatin1StringView(".html"), Qt::CaseInsensitive) ||
         path.endsWith(QLatin1StringView(".htm"), Qt::CaseInsensitive);
}

// Accepts 64 lowercase hexadecimal digits, the form compared with hashes in this code. A name that
// passes holds no slash or dot, so it stays one component when joined to the files folder.
bool isStoredName(const QString& name) {
  if (name.size() != 64) return false;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return false;
  }
  return true;
}

// The whole file when it holds at most `limit` bytes; nothing otherwise or on
// any failure. Never reads more than one byte past the limit.
std::optional<QByteArray> readAtMost(const QString& path, std::int64_t limit) {
  auto file = ImportFiles::openForReading(path, ImportFiles::Kind::regularOnly);
  if (!file) return std::nullopt;
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    auto got = ImportFiles::readSome(*file, buffer, sizeof buffer);
    if (!got) return std::nullopt;
    if (*got == 0) break;
    bytes.append(buffer, *got);
    if (bytes.size() > limit) return std::nullopt;
  }
  return bytes;
}

// The reports of one scan: each batch read at most once.
class Reports {
public:
  explicit Reports(QString originals) : originals_(std::move(originals)) {}

  // Returns null when the report cannot be read or decoded, and remembers the failure so the next
  // thought of that batch does not try again.
  const NotionImportManifest* of(const QString& batchID) {
    if (auto found = reports_.find(batchID); found != reports_.end()) return &found->second;
    if (failed_.contains(batchID)) return nullptr;
    std::optional<NotionImportManifest> report;
    if (const std::optional<QByteArray> bytes = readAtMost(folderOf(batchID) + kImportReportName, kReportLimit))
      if (auto decoded = decodeImportReport(*bytes)) report = std::move(*decoded);
    if (!report) {
      failed_.insert(batchID);
      return nullptr;
    }
    // std::map does not move its elements on insertion, so pointers returned earlier stay valid as
    // long as this object lives.
    return &reports_.emplace(batchID, std::move(*report)).first->second;
  }

  QString folderOf(const QString& batchID) const { return originals_ + QLatin1Char('/') + batchID + QLatin1Char('/'); }

private:
  // A report lists at most 100,000 files; far below this.
  static constexpr std::int64_t kReportLimit = 256 * 1024 * 1024;

  QString originals_;
  std::map<QString, NotionImportManifest> reports_;
  QSet<QString> failed_;
};

// The report's entry of the page file, when the thought's fingerprint is
// that file's (alone or joined with its database's CSV file).
const NotionImportFile* pageEntry(const NotionImportManifest& report, const ImportedSource& source) {
  const NotionImportFile* page = nullptr;
  for (const NotionImportFile& file : report.files)
    if (file.path == source.originalPath) {
      page = &file;
      break;
    }
  // Settled before any fingerprint work, since the caller builds a path from the stored name and
  // reads the page under the same size limit.
  if (!page || page->bytes > kMaximumPageBytes || !isStoredName(page->storedName)) return nullptr;
  if (source.fingerprint == page->storedName) return page;
  // A page joined with a database has the hash of "page name:CSV name" as its fingerprint. Several
  // CSV files may carry the page's id, so a mismatch moves on to the next one instead of ending
  // the search.
  for (const NotionImportFile& file : report.files) {
    if (lowerExtension(file.path) != QLatin1StringView("csv")) continue;
    const std::optional<QString> id = NotionIdentity::pageID(lastComponent(file.path));
    if (!id || *id != source.pageID) continue;
    const QString joined = page->storedName + QLatin1Char(':') + file.storedName;
    if (NotionIdentity::hash(joined.toUtf8()) == source.fingerprint) return page;
  }
  return nullptr;
}

// The first block id of a thought the library alone allows as a candidate.
std::optional<QString> emptyFirstBlock(const Collection& library, const Thought& thought) {
  if (!needsRepair(thought) || thought.trashed) return std::nullopt;
  const ImportedSource& source = *thought.importedSource;
  // The batch id becomes a folder name in the report's path, so anything that does not read as a
  // UUID is turned away here.
  if (!isHtmlPage(source.originalPath) || !readsAsUuid(source.batchID) || thought.blocks.empty()) return std::nullopt;
  const QString& first = thought.blocks.front();
  // The block tests come before the stable id, which costs a hash.
  const Block* block = library.blocks.find(first);
  if (!block || !isFreshEmptyParagraph(*block) || library.trashBlocks.contains(first)) return std::nullopt;
  // The id has to be the one derived from the page id and position 0. An empty paragraph with
  // another id, such as one added later, is not touched.
  if (first != NotionIdentity::stableID(QStringLiteral("block:") + source.pageID + QStringLiteral(":0")))
    return std::nullopt;
  return first;
}

bool startsWithEmptyDescription(const QString& path, const QString& storedName) {
  const std::optional<QByteArray> bytes = readAtMost(path, kMaximumPageBytes);
  // The stored name doubles as the content's hash, so a file that has changed since it was named
  // is not used as evidence.
  if (!bytes || NotionIdentity::hash(*bytes) != storedName) return false;
  const std::optional<QString> text = NotionImporter::pageText(*bytes);
  if (!text) return false;
  const auto leading = hasLeadingEmptyDescription(text->toUtf8());
  // A result without a value counts as no, so the block is kept in doubt.
  return leading && *leading;
}

} // namespace

// A quick test of source and version alone. True does not promise a candidate: trash, blocks and
// files are not looked at.
bool mayNeedRepair(const Collection& library) {
  bool found = false;
  library.thoughts.forEach([&](const QString&, const Thought& thought) { found = found || needsRepair(thought); });
  return found;
}

// On cancellation the candidates found so far are returned, so the caller has to ask its own flag
// whether the scan was complete.
std::vector<Candidate> candidates(const Collection& library, const QString& originals,
                                  const std::function<bool()>& cancelled) {
  std::vector<Candidate> found;
  Reports reports(originals);
  bool stopped = false;
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (stopped || (cancelled && cancelled())) {
      // The walk goes on over the remaining thoughts, but this flag makes each return at once
      // without asking cancelled() again.
      stopped = true;
      return;
    }
    const std::optional<QString> block = emptyFirstBlock(library, thought);
    if (!block) return;
    const ImportedSource& source = *thought.importedSource;
    const NotionImportManifest* report = reports.of(source.batchID);
    if (!report) return;
    const NotionImportFile* entry = pageEntry(*report, source);
    if (!entry) return;
    const QString path = reports.folderOf(source.batchID) + QStringLiteral("files/") + entry->storedName;
    if (!startsWithEmptyDescription(path, entry->storedName)) return;
    // The source goes along so that applying() can notice an import record that changed after the
    // scan.
    found.push_back(Candidate{thought.id, *block, source});
  });
  return found;
}

// Reads from the library passed in and writes to the two copies in the result. A candidate that
// fails a test is skipped without a stamp, so a later scan can find it again.
Result applying(const std::vector<Candidate>& candidates, const Collection& library) {
  Result result{library, library, 0};
  if (candidates.empty()) return result;

  // Use counts and references, only of the blocks the candidates name.
  QHash<QString, int> uses;
  for (const Candidate& candidate : candidates) uses.insert(candidate.blockID, 0);
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    for (const QString& id : thought.blocks)
      if (auto counted = uses.find(id); counted != uses.end()) ++counted.value();
  });
  QSet<QString> referenced;
  // Collects candidate blocks that a connection, a card or a workspace centre points to; removing
  // one would leave that reference without a target.
  auto note = [&](const ContentRef& ref) {
    if (ref.isBlock() && uses.contains(ref.rawID)) referenced.insert(ref.rawID);
  };
  library.connections.forEach([&](const QString&, const Connection& connection) {
    note(connection.a);
    note(connection.b);
  });
  library.workspaces.forEach([&](const QString&, const Workspace& workspace) {
    for (const Card& card : workspace.cards) note(card.ref);
    if (workspace.center) note(*workspace.center);
  });

  for (const Candidate& candidate : candidates) {
    const Thought* thought = library.thoughts.find(candidate.thoughtID);
    // Everything the scan learned from the library is tested again, because the thought may have
    // been edited, trashed or removed in the meantime.
    if (!thought || thought->trashed || thought->importedSource != candidate.source) continue;
    if (thought->blocks.empty() || thought->blocks.front() != candidate.blockID) continue;
    const Block* block = library.blocks.find(candidate.blockID);
    if (!block || !isFreshEmptyParagraph(*block) || library.trashBlocks.contains(candidate.blockID)) continue;
    // A count of 1 is this thought's own use. With 2 the block is listed by another thought as
    // well, or twice by this one, and has to stay.
    if (referenced.contains(candidate.blockID) || uses.value(candidate.blockID) != 1) continue;

    Thought handled = *thought;
    handled.importedSource->conversionVersion = kHandledVersion;
    // The baseline takes the stamp but keeps the block, and it must be set before the erase below.
    // Going back to it restores the paragraph without making the thought qualify for repair again.
    result.undoBaseline.thoughts.set(handled.id, handled);
    // A thought's sole block is kept so that the thought does not end up without blocks; it is
    // stamped but not counted as removed.
    if (handled.blocks.size() < 2) {
      result.collection.thoughts.set(handled.id, handled);
      continue;
    }
    handled.blocks.erase(handled.blocks.begin());
    result.collection.blocks.remove(candidate.blockID);
    if (result.collection.blockLocations) {
      result.collection.blockLocations->remove(candidate.blockID);
      // Erasing the first block moves the others up by one, so each location is written again: the
      // block at position 1 is now at 0.
      for (std::size_t position = 0; position < handled.blocks.size(); ++position)
        result.collection.blockLocations->set(handled.blocks[position],
                                              BlockLocation{handled.id, static_cast<std::int64_t>(position)});
    }
    result.collection.thoughts.set(handled.id, handled);
    ++result.removed;
  }
  return result;
}

} // namespace velmora::NotionImportRepair
