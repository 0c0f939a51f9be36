#include "core/model/LinkMention.h"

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

QString LinkMention::domain() const { return LinkAddress::domain(url); }

QString LinkMention::readableText() const {
  if (!title || title->isEmpty() || *title == url) return url;
  return *title + QStringLiteral(" (") + url + u')';
}

LinkMention JsonCoding<LinkMention>::read(const JsonValue& v) {
  return {v.required<QString>("url"), v.optional<QString>("title")};
}

void JsonCoding<LinkMention>::write(JsonWriter& w, const LinkMention& mention) {
  w.beginObject();
  w.field("url", mention.url);
  w.optionalField("title", mention.title);
  w.endObject();
}

} // namespace velmora
