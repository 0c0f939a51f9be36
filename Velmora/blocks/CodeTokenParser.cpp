/*
 * Reads the markup once, keeping a stack of the open spans' classes and the text gathered so far,
 * whose length is the offset of the next token.
 */
#include "Velmora/blocks/CodeTokenParser.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace velmora::CodeTokenParser {

CodeTokens parse(const QString& markup, const QString& original) {
  QXmlStreamReader reader(QString(u"<code>"_qs + markup + u"</code>"_qs).toUtf8());
  // A span without a class pushes an empty string, so that each closing span pops its own entry.
  std::vector<QString> scopes;
  QString text;
  text.reserve(original.size());
  CodeTokens tokens;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement:
      if (reader.name() == u"span") scopes.push_back(reader.attributes().value(QLatin1StringView("class")).toString());
      break;
    case QXmlStreamReader::EndElement:
      if (reader.name() == u"span" && !scopes.empty()) scopes.pop_back();
      break;
    case QXmlStreamReader::Characters: {
      const QStringView piece = reader.text();
      const qsizetype n = piece.size();
      const auto classed = std::find_if(scopes.rbegin(), scopes.rend(), [](const QString& s) { return !s.isEmpty(); });
      // For a<span class="x">bc</span> the text holds one character when "bc" arrives, which gives
      // the token {1, 2, "x"}.
      if (classed != scopes.rend() && n > 0) tokens.push_back({text.size(), n, *classed});
      text += piece;
      break;
    }
    default: break;
    }
  }
  if (reader.hasError() || text != original) return {};
  return tokens;
}

} // namespace velmora::CodeTokenParser
