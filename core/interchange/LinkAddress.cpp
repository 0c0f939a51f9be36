/*
 * Decides which typed or pasted texts count as links and gives accepted ones a short label. A text
 * is trimmed, parsed and then judged by rules for its scheme; labelling runs the same check first,
 * so both agree on what a link is.
 */
#include "core/interchange/LinkAddress.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextTrim.h"

#include <algorithm>

namespace velmora::LinkAddress {

namespace {

// Capital hex digits are refused, unlike in a check that ignores case.
bool isFileDigest(QStringView text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                          [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

bool isInternalLink(const LinkURL& link) {
  if (link.user() || link.password() || link.port() || link.query() || link.fragment()) return false;
  // The path's "/" entries are removed so that the counts below cover only the named parts: one
  // UUID for "thought", a UUID and a digest for "import".
  QStringList components = link.pathComponents();
  components.removeAll(QStringLiteral("/"));
  const std::optional<QString> host = link.host();
  if (host == u"thought") return components.size() == 1 && readsAsUuid(components[0]);
  if (host == u"import") return components.size() == 2 && readsAsUuid(components[0]) && isFileDigest(components[1]);
  return false;
}

} // namespace

std::optional<LinkURL> url(QStringView text) {
  const QString trimmed = trimmedWhitespace(text);
  if (trimmed.isEmpty()) return std::nullopt;
  // Every white space character is in the BMP, so testing units is enough.
  if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return isWhitespaceOrNewline(c.unicode()); }))
    return std::nullopt;

  std::optional<LinkURL> link = LinkURL::parse(trimmed);
  if (!link || !link->scheme()) return std::nullopt;

  const QString scheme = link->scheme()->toLower();
  bool accepted = false;
  if (scheme == u"mailto") {
    // Skips the seven characters of "mailto:", so the @ has to stand in the part after it.
    accepted = trimmed.sliced(7).contains(u'@');
  } else if (scheme == u"velmora") {
    accepted = isInternalLink(*link);
  } else if (scheme == u"http" || scheme == u"https") {
    const std::optional<QString> host = link->host();
    accepted = host && !host->isEmpty();
  }
  // A scheme not handled above, such as ftp, leaves `accepted` false and is refused here.
  if (!accepted) return std::nullopt;
  return link;
}

QString domain(QStringView text) {
  const std::optional<LinkURL> link = url(text);
  // Text that is not an accepted link is its own label, returned untrimmed.
  if (!link) return text.toString();
  if (link->scheme() == u"velmora")
    return link->host() == u"import" ? QStringLiteral("Imported file · this computer") : QStringLiteral("Velmora");
  // A mailto link has no host, which is where the fallback label comes from.
  QString host = link->host().value_or(QStringLiteral("Email"));
  if (host.startsWith(u"www.")) host.remove(0, 4);
  return host;
}

} // namespace velmora::LinkAddress
