/*
 * Finds the thought that an import made of a given page. A lookup by stable id comes first, and a
 * walk over all thoughts is the fallback; both accept a thought only if recordsPage confirms the
 * page id. The returned pointer refers to a thought held by the library, so it must not outlive
 * it.
 */
#include "core/import/NotionImportedPages.h"

#include "core/import/NotionIdentity.h"

#include <QUrl>

namespace velmora::NotionImportLookup {

namespace {

bool recordsPage(const Thought& thought, const QString& pageID) {
  return thought.importedSource && thought.importedSource->fromNotion() &&
         samePage(thought.importedSource->pageID, pageID);
}

// Not in the Trash first, then the smaller id.
bool preferred(const Thought& a, const Thought& b) {
  if (a.trashed.has_value() != b.trashed.has_value()) return !a.trashed;
  return a.id < b.id;
}

} // namespace

// Only the recorded side is folded, so pageID must already be in normal form: "1A-b" matches
// "1ab", but "1ab" does not match "1A-b".
bool samePage(QStringView recorded, QStringView pageID) {
  // Compared in place: the fallback walks every imported thought.
  qsizetype at = 0;
  for (const QChar c : recorded) {
    char16_t u = c.unicode();
    if (u == u'-') continue;
    // Page ids are ASCII: only A-Z need folding.
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u + (u'a' - u'A'));
    if (at == pageID.size() || u != pageID[at].unicode()) return false;
    ++at;
  }
  // Rejects a recorded id that is only a beginning of pageID.
  return at == pageID.size();
}

const Thought* importedPage(const Collection& library, const QString& pageID) {
  if (const Thought* direct = library.thoughts.find(NotionIdentity::stableID(QStringLiteral("page:") + pageID));
      direct && recordsPage(*direct, pageID))
    return direct;
  const Thought* best = nullptr;
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (!thought.importedSource || !recordsPage(thought, pageID)) return;
    // Keeping the preferred thought at each step makes the result independent of the order of the
    // walk.
    if (!best || preferred(thought, *best)) best = &thought;
  });
  return best;
}

const Thought* importedPageOfLink(const Collection& library, const QString& link) {
  const std::optional<QString> pageID = NotionIdentity::pageID(QUrl(link));
  return pageID ? importedPage(library, *pageID) : nullptr;
}

} // namespace velmora::NotionImportLookup
