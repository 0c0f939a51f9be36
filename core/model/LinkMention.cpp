#include "core/model/LinkMention.h"

#include "core/foundation/JsonRecord.h"

#include "core/interchange/LinkAddress.h"
#include "core/interchange/LinkURL.h"

namespace velmora {

QString LinkMention::fallbackTitle() const {
  const std::optional<LinkURL> link = LinkAddress::url(url);
  if (!link) return url;
  if (link->scheme() == u"mailto") return removingPercentEncoding(link->absoluteString().sliced(7)).value_or(url);

  // The component comes decoded once already; a second pass turns escapes
  // that were themselves escaped into text too.
  const QString component = link->lastPathComponent();
  QString name = removingPercentEncoding(component).value_or(component);
  if (name.isEmpty() || name == u"/") return LinkAddress::domain(url);
  name.replace(u'-', u' ');
  name.replace(u'_', u' ');
  return name;
}

QString LinkMention::domain() const {
  return LinkAddress::domain(url);
}

QString LinkMention::readableText() const {
  if (!title || title->isEmpty() || *title == url) return url;
  return *title + QStringLiteral(" (") + url + u')';
}

LinkMention JsonCoding<LinkMention>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("url"), r.optional<QString>("title")};
}

void JsonCoding<LinkMention>::write(JsonWriter& w, const LinkMention& mention) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("title", mention.title);
  w.field("url", mention.url);
  w.endObject();
}

} // namespace velmora
