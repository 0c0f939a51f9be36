// Following links from the writing, and copying imported files out.
#include "Velmora/store/InternalLinks.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/LinkTargets.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/PrivateFiles.h"
#include "core/import/NotionImportedPages.h"
#include "core/interchange/LinkAddress.h"
#include "core/interchange/LinkURL.h"
#include "core/model/Availability.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace velmora {

namespace {

const QString kScheme = QStringLiteral("velmora");

// The id a "velmora://thought/…" address names, read loosely: only to say
// why a link that does not open (a query, a second component, not a UUID)
// names a thought in the Trash or none that is available.
std::optional<QString> namedThoughtID(const QString& link) {
  const std::optional<LinkURL> url = LinkURL::parse(link);
  // Anything but a thought address gives no id, which lets openWritingLink go on to its later
  // cases.
  if (!url || url->scheme() != kScheme || url->host() != QStringLiteral("thought")) return std::nullopt;
  return url->lastPathComponent();
}

// `path` resolved (links followed) lies strictly inside `root`, itself resolved.
bool staysInside(const QString& root, const QString& path) {
  // canonicalFilePath is empty for a path that doesn't exist, so both must exist already. The
  // added slash keeps a sibling such as "Notion Imports 2" from passing as inside "Notion
  // Imports", and makes the root itself fail.
  const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
  const QString resolved = QFileInfo(path).canonicalFilePath();
  return !resolvedRoot.isEmpty() && !resolved.isEmpty() && resolved.startsWith(resolvedRoot + QLatin1Char('/'));
}

// The export path recorded for a stored name in a batch's import report.
std::optional<QString> exportPathOf(const QString& batch, const QString& storedName) {
  QFile report(QDir(batch).filePath(QStringLiteral("Import report.json")));
  if (!report.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(report.readAll());
  if (!document.isObject()) return std::nullopt;
  const QJsonValue files = document.object().value(QStringLiteral("files"));
  if (!files.isArray()) return std::nullopt;
  // Records are read in order up to the first match; a malformed one met before it rejects the
  // whole report.
  for (const QJsonValue& file : files.toArray()) {
    const QJsonObject record = file.toObject();
    const QJsonValue path = record.value(QStringLiteral("path"));
    const QJsonValue stored = record.value(QStringLiteral("storedName"));
    if (!path.isString() || !stored.isString()) return std::nullopt; // not a report
    if (stored.toString() == storedName) return path.toString();
  }
  return std::nullopt;
}

// Steps of the copy-out; nothing when any of them fails.
std::optional<QString> copyImportFile(const QString& libraryFile, const LinkURL& url) {
  QStringList parts = url.pathComponents();
  // Leaves the names alone, so the batch comes first and the stored name second; further
  // components are ignored.
  parts.removeAll(QStringLiteral("/"));
  if (parts.size() < 2) return std::nullopt;
  const QString batchName = parts[0];
  const QString key = parts[1];
  // Checked before either name becomes part of a path, since "..", or a separator within a name,
  // would change which folder is meant.
  if (!isSafeImportComponent(batchName) || !isSafeImportComponent(key)) return std::nullopt;

  const QDir imports(QFileInfo(libraryFile).absoluteDir().filePath(QStringLiteral("Notion Imports")));
  const QString storedPath = QStringLiteral("files/") + key;
  QString batch = imports.filePath(batchName);
  if (!QFileInfo::exists(QDir(batch).filePath(storedPath))) {
    if (!imports.exists()) return std::nullopt;
    // The batch may have been imported under another folder name.
    for (const QString& entry :
         imports.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
      // The first entry that holds the same stored name takes the place of the batch named in the
      // link.
      if (QFileInfo::exists(imports.filePath(entry) + QLatin1Char('/') + storedPath)) {
        batch = imports.filePath(entry);
        break;
      }
    }
  }
  const QString source = QDir(batch).filePath(storedPath);
  // Plain names can still be symbolic links leading elsewhere, so the resolved folder and file are
  // both checked before anything is read. A file found in no batch also ends here, because a
  // missing path resolves to nothing.
  if (!staysInside(imports.path(), batch) || !staysInside(imports.path(), source)) return std::nullopt;

  // Looked up before any folder is made, so a file the report doesn't list leaves no empty folder
  // behind.
  const std::optional<QString> exportPath = exportPathOf(batch, key);
  if (!exportPath) return std::nullopt;

  const QString attachments = QDir(batch).filePath(QStringLiteral("Attachments"));
  const QString folder = QDir(attachments).filePath(key);
  // Open to its owner only, as the folders the import itself creates.
  if (!PrivateFiles::makeFolders(folder)) return std::nullopt;
  PrivateFiles::closeToOthers(folder);
  // Possible only now, as the folder has to exist to be resolved.
  if (!staysInside(imports.path(), folder)) return std::nullopt;

  const QString target = QDir(folder).filePath(importCopyName(*exportPath));
  // A copy from an earlier visit is reused as it stands and not overwritten, so following the link
  // again only reveals it.
  if (!QFileInfo::exists(target) &&
      (!QFile::copy(source, target) || !PrivateFiles::restrict(target, PrivateFiles::kFileMode)))
    return std::nullopt;
  // An existing target may itself be a link, so it is resolved as well before its path is
  // returned.
  if (!staysInside(imports.path(), target)) return std::nullopt;
  return target;
}

} // namespace

bool isSafeImportComponent(const QString& component) {
  if (component.isEmpty() || component == u"." || component == u"..") return false;
  return !component.contains(QLatin1Char('/')) && !component.contains(QLatin1Char('\\')) &&
         !component.contains(QChar(0));
}

// Cleans the last component first, then splits off the extension, then shortens only the base. For
// "docs/a.tar.gz" the base is "a.tar" and the suffix ".gz". A path ending in "/" has an empty last
// component and becomes "Attachment".
QString importCopyName(const QString& exportPath) {
  QString name = exportPath.section(QLatin1Char('/'), -1);
  if (name == u"." || name == u"..") name.clear();
  name.replace(QLatin1Char('\\'), QLatin1Char('_'));
  name.remove(QChar(0));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A dot in first place starts no extension, so ".env" is all base. A name ending in a dot has an
  // empty extension and is kept whole as well.
  const QString extension = dot > 0 ? name.sliced(dot + 1) : QString();
  const qsizetype extensionBytes = extension.toUtf8().size();
  const QString suffix = extensionBytes >= 1 && extensionBytes <= 20 ? QLatin1Char('.') + extension : QString();
  QString base = suffix.isEmpty() ? name : name.chopped(suffix.size());
  // Counts encoded bytes, not characters. A base of 300 ASCII letters with ".pdf" is cut to 216
  // letters, giving 220 bytes with the suffix.
  while (!base.isEmpty() && (base + suffix).toUtf8().size() >= 221) {
    base.chop(1);
    // chop removes one UTF-16 unit, which may be the second half of a surrogate pair; the first
    // half must go too, or the name would end in a broken character.
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
  }
  const QString copy = base + suffix;
  return copy.isEmpty() ? QStringLiteral("Attachment") : copy;
}

// Constructor and destructor are defined here because the header only declares TaskQueue, and
// destroying the unique_ptr needs the full type.
LinkServices::LinkServices() = default;
LinkServices::~LinkServices() = default;

TaskQueue& LinkServices::files() {
  if (!files_) files_ = std::make_unique<TaskQueue>(1);
  return *files_;
}

// Returns a copy, as the lookup's pointer is into the store's collection and may not outlast a
// change of archive.
std::optional<Thought> LinkServices::importedPage(const AppStore& store, const QString& link) const {
  const Thought* thought = NotionImportLookup::importedPageOfLink(store.archive().collection, link);
  if (!thought) return std::nullopt;
  return *thought;
}

std::optional<ContentRef> LinkServices::importedThought(const AppStore& store, const QString& link) const {
  // Only the thought links the chips and the menus take for the library's
  // own open here, so a link never opens what its chip calls unavailable.
  const std::optional<QString> id = LinkTargets::internalThoughtID(link);
  if (!id) {
    // Any other address may be an imported page's; only one outside the Trash opens.
    const std::optional<Thought> page = importedPage(store, link);
    if (!page || page->trashed) return std::nullopt;
    return ContentRef::thought(page->id);
  }
  // A thought link whose thought is unavailable ends with nothing; it is not tried as an imported
  // page.
  const ContentRef ref = ContentRef::thought(*id);
  if (!isAvailable(store.archive().collection, ref)) return std::nullopt;
  return ref;
}

// Tries the cases in a fixed order: writing that can open, then the reasons a thought or page
// can't, then outside addresses, then import files. Each case returns, so the later ones may rely
// on the earlier ones not having applied.
void openWritingLink(AppStore& store, const QString& link, LinkServices& services, TaskQueue& files) {
  if (const std::optional<ContentRef> thought = services.importedThought(store, link)) {
    OpenRequest request;
    request.withinWorkspace = store.workspace().has_value();
    request.recordHistory = true;
    request.focus = EditorFocusIntent::reading;
    store.neighbours().contentOperations().open(store, *thought, request);
    return;
  }
  // The thought didn't open above, so this only picks the notice. An id found in no thought gives
  // the same notice as any other unavailable one.
  if (const std::optional<QString> id = namedThoughtID(link)) {
    const Thought* thought = store.archive().collection.thoughts.find(*id);
    const QString notice = thought && thought->trashed ? linkNotices::thoughtInTrash : linkNotices::thoughtUnavailable;
    store.updateInterface([&](InterfaceState& ui) { ui.notice = notice; });
    return;
  }
  if (const std::optional<Thought> page = services.importedPage(store, link); page && page->trashed) {
    store.updateInterface([](InterfaceState& ui) { ui.notice = linkNotices::pageInTrash; });
    return;
  }
  const std::optional<LinkURL> parsed = LinkURL::parse(link);
  if (!parsed || !parsed->scheme() || parsed->scheme()->compare(kScheme, Qt::CaseInsensitive) != 0) {
    services.openExternally(QUrl(link));
    return;
  }
  const std::optional<LinkURL> internal = LinkAddress::url(link);
  if (!internal || internal->host() != QStringLiteral("import")) {
    store.updateInterface([](InterfaceState& ui) { ui.notice = linkNotices::pageNotInLibrary; });
    return;
  }
  QPointer<AppStore> context(&store);
  // The task takes the library's path and the address by value, so it doesn't touch the store from
  // the queue. The continuation is tied to the store as its context object and so runs on the
  // store's thread, where the notice may be set.
  runOnQueue(files, [file = store.file(), url = *internal] {
    return copyImportFile(file, url);
  }).then(&store, [context, &services](std::optional<QString> copied) {
    if (!context) return;
    if (!copied) {
      context->updateInterface([](InterfaceState& ui) { ui.notice = linkNotices::originalFileUnavailable; });
      return;
    }
    services.reveal(*copied);
  });
}

void followWritingLink(AppStore& store, const QString& link) {
  LinkServices& services = store.neighbours().links();
  openWritingLink(store, link, services, services.files());
}

} // namespace velmora
