#pragma once
// The record of a link chip: the address as stored and the linked page's title
// when one is known, with the texts that stand for the chip.
//
// JSON: {"url": string, "title": string}; "title" written only when present.

#include "core/foundation/JsonCodingFwd.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

struct LinkMention {
  QString url;
  std::optional<QString> title;

  // The placeholder a chip occupies in a text: U+FFFC.
  static QString character() { return QString(QChar(0xFFFC)); }

  // What stands for a chip without a title: for an e-mail address the address
  // after "mailto:"; for another accepted link its last path component with
  // "-" and "_" turned into spaces, or the place label when there is none;
  // for a refused link the stored text.
  QString fallbackTitle() const;
  // The short place label of the address: LinkAddress::domain(url).
  QString domain() const;
  // The chip as plain words: "title (url)", or the url alone when the title
  // is absent, empty or the url itself.
  QString readableText() const;

  friend bool operator==(const LinkMention&, const LinkMention&) = default;
};

template <>
struct JsonCoding<LinkMention> {
  static LinkMention read(const JsonValue& v);
  static void write(JsonWriter& w, const LinkMention& mention);
};

} // namespace velmora
