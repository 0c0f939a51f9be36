/*
 * Turns a link's text into a thought of the library, or into the title to show for it. Both
 * lookups try the internal form first, and an id found there settles the answer; other addresses
 * go on to the imported pages.
 */
#include "Velmora/store/LinkTargets.h"

#include "core/import/NotionImportedPages.h"
#include "core/interchange/LinkAddress.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

namespace velmora::LinkTargets {

namespace link_targets {

QString titleOf(const Collection& library, const ContentRef& ref) {
  if (std::optional<QString> generated = generatedTitle(library, ref)) return *generated;
  QString shown = preview(library, ref, 72);
  if (!shown.isEmpty()) return shown;
  return QStringLiteral("Untitled thought");
}

} // namespace link_targets

std::optional<QString> internalThoughtID(QStringView link) {
  // Most links are web addresses: they are told apart before parsing.
  if (!link.trimmed().startsWith(u"velmora:", Qt::CaseInsensitive)) return std::nullopt;
  const std::optional<LinkURL> url = LinkAddress::url(link);
  // The prefix test above is only a cheap filter; the parsed scheme decides, in either letter
  // case.
  if (!url || !url->scheme() || url->scheme()->compare(u"velmora", Qt::CaseInsensitive) != 0) return std::nullopt;
  if (url->host() != QStringLiteral("thought")) return std::nullopt;
  const QString id = url->lastPathComponent();
  if (id.isEmpty()) return std::nullopt;
  return id;
}

std::optional<ContentRef> importedThought(const Collection& library, QStringView link) {
  if (const std::optional<QString> id = internalThoughtID(link)) {
    const ContentRef ref = ContentRef::thought(*id);
    // An internal link to a thought that isn't available ends here and is not tried as an imported
    // page's address.
    if (!isAvailable(library, ref)) return std::nullopt;
    return ref;
  }
  const Thought* page = NotionImportLookup::importedPageOfLink(library, link.toString());
  if (!page || page->trashed) return std::nullopt;
  return ContentRef::thought(page->id);
}

std::optional<QString> localWritingLinkTitle(const Collection& library, QStringView link) {
  if (const std::optional<QString> id = internalThoughtID(link)) {
    // Looked up directly, not through importedThought(), because a missing or trashed thought
    // still needs words to show.
    const Thought* thought = library.thoughts.find(*id);
    if (!thought) return kUnavailableThought.toString();
    QString title = link_targets::titleOf(library, ContentRef::thought(*id));
    if (thought->trashed) title += kTrashSuffix;
    return title;
  }
  // The link isn't internal at this point, so only an imported page can match.
  const std::optional<ContentRef> ref = importedThought(library, link);
  if (!ref) return std::nullopt;
  return link_targets::titleOf(library, *ref);
}

} // namespace velmora::LinkTargets
