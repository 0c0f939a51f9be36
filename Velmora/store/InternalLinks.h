#pragma once
// Following a link in the writing. A thought link ("velmora://thought/<id>")
// opens the thought; the web address of an imported Notion page opens the
// imported thought; an import file link ("velmora://import/<batch>/<stored
// name>") copies the file that came with a Notion import out of the import's
// storage ("Notion Imports/<batch>/files/<stored name>" beside the library
// file) into "<batch>/Attachments/<stored name>/<its original name>" and
// reveals it; any other address leaves the application. A link that cannot
// be followed sets the store's notice and changes nothing else.
//
// The import's storage is read only through single, plain path components
// (no ".", "..", separators or NUL) and every resolved path must stay inside
// "Notion Imports", so a link or an import report can never reach a file
// elsewhere. GUI thread only; the copy runs on the given queue and the file
// is revealed when it is done (nothing happens when the store went away).

#include <QString>
#include <QUrl>

#ifndef Q_MOC_RUN
#include "core/model/ContentRef.h"
#include "core/model/Thought.h"
#endif

#include <memory>
#include <optional>

namespace velmora {

class AppStore;
class TaskQueue;

// What following a link needs from the rest of the application. The store's
// neighbours hold one (StoreNeighbours::links()); by default nothing leaves
// the application: the shell's opens addresses and reveals files on the
// desktop.
class LinkServices {
public:
  LinkServices();
  virtual ~LinkServices();
  // The available thought a link names: a thought link or the address of an
  // imported page whose thought is not in the Trash.
  virtual std::optional<ContentRef> importedThought(const AppStore& store, const QString& link) const;
  // The thought imported from the page at this address, in the Trash or not.
  virtual std::optional<Thought> importedPage(const AppStore& store, const QString& link) const;
  // The system's default opener.
  virtual void openExternally(const QUrl& /*url*/) {}
  // Shows the file in the file manager.
  virtual void reveal(const QString& /*file*/) {}
  // Where imported files are copied out: a queue of its own, started when
  // the first copy is asked for.
  TaskQueue& files();

private:
  std::unique_ptr<TaskQueue> files_;
};

namespace linkNotices {
inline const QString thoughtInTrash = QStringLiteral("This thought is in Trash. Restore it to open it.");
inline const QString thoughtUnavailable = QStringLiteral("That thought isn’t available in this library.");
inline const QString pageInTrash = QStringLiteral("This page is in Trash. Restore it to open it in Velmora.");
inline const QString pageNotInLibrary =
    QStringLiteral("That page isn’t in this library. Import it from Notion to open it here.");
inline const QString originalFileUnavailable =
    QStringLiteral("This original file isn’t available here. Import the same Notion export on this computer to "
                   "restore its original files without replacing your writing.");
} // namespace linkNotices

// `services` must outlive the copy; `files` runs it.
void openWritingLink(AppStore& store, const QString& link, LinkServices& services, TaskQueue& files);
// The same through the store's own link services: what following a link in
// the writing does.
void followWritingLink(AppStore& store, const QString& link);

// A batch folder or stored file name taken from a link: non-empty, not "."
// or "..", without "/", "\" or NUL.
bool isSafeImportComponent(const QString& component);
// The name the copied-out file gets from its path inside the export: its last
// component, shortened at the end of the base name until it is under 221
// UTF-8 bytes (an extension of 1 to 20 bytes is kept); "Attachment" when empty.
QString importCopyName(const QString& exportPath);

} // namespace velmora
