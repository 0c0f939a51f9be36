/*
 * Finds the title of a fetched page from the bytes of its beginning. pageTitle() settles the
 * character set, decodes the bytes and converts them to UTF-8 for the parser, then walks the tree
 * once to collect three candidates. The first candidate that still has text after normalising is
 * the answer: og:title, then twitter:title, then the title element. An unknown character set,
 * markup over the nesting limit or a failed parse gives no title.
 */
#include "Velmora/links/PageTitle.h"

#include "Velmora/links/LinkTitleText.h"
#include "core/interchange/HtmlNestingScan.h"
#include "core/interchange/HtmlParseMemory.h"

#include <gumbo.h>
#include <unicode/ucnv.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

namespace page_title {

constexpr int kDeepestHead = 256;

QByteArray attributeOf(const GumboElement& element, const char* name) {
  const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
  return attribute ? QByteArray(attribute->value) : QByteArray();
}

// Appends text in document order, with character references already decoded by the parser;
// comments add nothing.
void collectText(const GumboNode* node, QByteArray& into) {
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
    into += node->v.text.text;
    return;
  }
  if (node->type != GUMBO_NODE_ELEMENT) return;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) collectText(static_cast<const GumboNode*>(children.data[i]), into);
}

struct Candidates {
  std::optional<QByteArray> og;
  std::optional<QByteArray> twitter;
  std::optional<QByteArray> title;
};

// Iterative, so a deep tree cannot exhaust the stack.
void gather(const GumboNode* root, Candidates& found) {
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    const GumboElement& element = node->v.element;
    if (element.tag == GUMBO_TAG_META) {
      const QByteArray property = attributeOf(element, "property").toLower();
      const QByteArray name = attributeOf(element, "name").toLower();
      // The first tag of each kind wins even when its content is empty or absent. An empty
      // og:title therefore blocks a later one, and firstTitle() passes on to the next kind.
      if (!found.og && property == "og:title") found.og = attributeOf(element, "content");
      if (!found.twitter && (name == "twitter:title" || property == "twitter:title"))
        found.twitter = attributeOf(element, "content");
    } else if (element.tag == GUMBO_TAG_TITLE && !found.title) {
      QByteArray text;
      collectText(node, text);
      found.title = text;
    }
    // Pushed last to first, so the first child is popped next and the walk keeps document order,
    // which "first wins" depends on.
    for (unsigned i = element.children.length; i-- > 0;)
      stack.push_back(static_cast<const GumboNode*>(element.children.data[i]));
  }
}

std::optional<QString> firstTitle(const Candidates& found) {
  for (const std::optional<QByteArray>* candidate : {&found.og, &found.twitter, &found.title}) {
    if (!*candidate) continue;
    if (std::optional<QString> title = normalisedLinkTitle(QString::fromUtf8(**candidate))) return title;
  }
  return std::nullopt;
}

} // namespace page_title

// Looks only at the first 1024 bytes and returns the name in lower case. Both <meta
// charset="utf-8"> and a content value such as "text/html; charset=windows-1251" are understood,
// since only the word, an equals sign and the name after it matter.
std::optional<QByteArray> metaCharset(QByteArrayView head) {
  const QByteArray lower = head.first(std::min<qsizetype>(head.size(), 1024)).toByteArray().toLower();
  qsizetype at = 0;
  while ((at = lower.indexOf("<meta", at)) >= 0) {
    const qsizetype end = lower.indexOf('>', at);
    // A tag cut off by the end of the bytes is read as far as it goes.
    const QByteArray tag = lower.mid(at, end < 0 ? -1 : end - at);
    // Steps past this "<meta", or the next search would find it again without end.
    at += 5;
    const qsizetype key = tag.indexOf("charset");
    if (key < 0) continue;
    qsizetype i = key + 7;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '"' || tag[i] == '\'')) ++i;
    const qsizetype from = i;
    while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) || tag[i] == '-' || tag[i] == '_' ||
                              tag[i] == ':' || tag[i] == '.'))
      ++i;
    if (i > from) return tag.mid(from, i - from);
  }
  return std::nullopt;
}

std::optional<QString> decodeCharset(QByteArrayView bytes, const QByteArray& charset) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset.constData(), &status), &ucnv_close);
  // Checked before the empty case, so an unknown name gives nothing even for no bytes, while a
  // known one gives an empty string.
  if (U_FAILURE(status) || !converter) return std::nullopt;
  if (bytes.isEmpty()) return QString();
  // Every byte gives at most two UTF-16 units.
  QString text(bytes.size() * 2 + 1, Qt::Uninitialized);
  status = U_ZERO_ERROR;
  // The one unit beyond twice the byte count leaves room for the closing zero ICU writes: 1000
  // bytes get 2001 units. The returned length leaves that zero out.
  const int32_t length =
      ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()),
                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  text.truncate(length);
  return text;
}

std::optional<QString> pageTitle(QByteArrayView head, const std::optional<QByteArray>& headerCharset) {
  // The header's charset outranks the page's own, and UTF-8 is the last resort. A header name ICU
  // does not know ends in no title; the page's declaration is not tried instead.
  QByteArray charset = headerCharset.value_or(metaCharset(head).value_or(QByteArrayLiteral("utf-8")));
  const std::optional<QString> text = decodeCharset(head, charset);
  if (!text) return std::nullopt;
  const QByteArray utf8 = text->toUtf8();
  // Tested before parsing, so markup over the limit never reaches the parser or the recursive
  // collectText().
  if (htmlParseExceeds(utf8, page_title::kDeepestHead)) return std::nullopt;

  // Has to outlive every use of the parser's output, whose nodes are allocated from it; the
  // candidates hold copies of the bytes.
  HtmlParseMemory memory;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &HtmlParseMemory::allocate;
  options.deallocator = &HtmlParseMemory::release;
  options.userdata = &memory;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.constData(), static_cast<size_t>(utf8.size()));
  if (!output) return std::nullopt;
  page_title::Candidates found;
  page_title::gather(output->root, found);
  // The memory object frees the whole tree at once.
  return page_title::firstTitle(found);
}

} // namespace velmora
