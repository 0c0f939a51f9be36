/*
 * Turns a highlighter scope into a text colour. color() cuts the scope down to one word, inkOf()
 * looks that word up in a table built on the first call, and a miss falls back to the palette's
 * label ink.
 */
#include "Velmora/blocks/CodeInk.h"

#include "Velmora/editor/document/WritingPalette.h"

#include <QHash>

#include <initializer_list>
#include <optional>

namespace velmora::CodeInk {

namespace {

struct InkPair {
  QRgb light;
  QRgb dark;
};

// The match is exact and case-sensitive, so "String" finds nothing.
std::optional<InkPair> inkOf(QStringView word) {
  static const QHash<QString, InkPair> table = [] {
    QHash<QString, InkPair> inks;
    const auto add = [&inks](std::initializer_list<const char16_t*> words, InkPair ink) {
      for (const char16_t* name : words) inks.insert(QString::fromUtf16(name), ink);
    };
    add({u"comment", u"quote"}, {0x626C65, 0xA2AAA5});
    add({u"keyword", u"selector-tag", u"meta"}, {0x87508D, 0xC6A3D3});
    add({u"string", u"regexp", u"addition"}, {0x356B4B, 0xA6C69B});
    add({u"number", u"literal", u"symbol", u"bullet"}, {0x995327, 0xDDB489});
    add({u"title", u"section", u"selector-class", u"selector-id"}, {0x315F91, 0x9CBFDF});
    add({u"type", u"built_in", u"attr", u"attribute", u"name", u"tag"}, {0x7A6132, 0xD3C293});
    add({u"deletion"}, {0xA14646, 0xE4A1A1});
    return inks;
  }();
  const auto found = table.constFind(word.toString());
  if (found == table.constEnd()) return std::nullopt;
  return *found;
}

} // namespace

// For "hljs-title function_" the prefix goes first, the space is then at 5, and the first five
// characters give "title". The word is a view into `plain`, which must stay alive and unchanged
// until the lookup is done.
QColor color(const QString& scope, const EditorAppearance& appearance) {
  QString plain = scope;
  plain.remove(u"hljs-"_qs);
  const qsizetype space = plain.indexOf(u' ');
  const QStringView word = space < 0 ? QStringView(plain) : QStringView(plain).left(space);
  // The table's values carry no alpha byte; fromRgb ignores alpha and makes the colour opaque.
  if (const std::optional<InkPair> ink = inkOf(word)) return QColor::fromRgb(appearance.dark ? ink->dark : ink->light);
  return WritingPalette::resolve(EditorInk::of(EditorInk::Role::label), appearance);
}

} // namespace velmora::CodeInk
