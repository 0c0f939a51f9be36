/*
 * Splits the text into runs between separators, trims punctuation from both ends of each run and
 * decides whether the rest is an address. detectLinks moves only the start and end offsets, so the
 * results refer to the text as it was passed in. addressOf tries the explicit schemes first, then
 * e-mail, then bare hosts, and returns a complete URL or nothing. LinkAddress::url has the last
 * word on that URL.
 */
#include "Velmora/links/LinkDetector.h"

#include "Velmora/links/PublicSuffixes.h"
#include "core/interchange/LinkAddress.h"

#include <optional>

namespace velmora {

namespace link_detection {

bool separates(QChar c) {
  // U+FFFC stands for an embedded object in Qt's rich text, so an address ends where such an
  // object sits.
  return c.isSpace() || c == u'<' || c == u'>' || c == u'"' || c == QChar(0xFFFC) || c == u'\u201C' || c == u'\u201D' ||
         c.category() == QChar::Other_Control;
}

bool leadingPunctuation(QChar c) {
  return c == u'(' || c == u'[' || c == u'{' || c == u'\'' || c == u'\u2018' || c == u'\u00AB' || c == u'*' ||
         c == u'_' || c == u'`';
}

bool trailingPunctuation(QChar c) {
  return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u'\'' || c == u'\u2019' ||
         c == u'\u00BB' || c == u'*' || c == u'_' || c == u'`' || c == u'\u2026';
}

// A closing bracket at the end belongs to the address only when the address
// opens it too ("en.wikipedia.org/wiki/Ada_(language)").
bool unbalancedCloser(QStringView text) {
  // The text must not be empty; the trimming loop in detectLinks ensures that by checking end >
  // start first.
  const QChar last = text.back();
  QChar open;
  if (last == u')')
    open = u'(';
  else if (last == u']')
    open = u'[';
  else if (last == u'}')
    open = u'{';
  else
    return false;
  qsizetype depth = 0;
  for (const QChar c : text) {
    if (c == open)
      ++depth;
    else if (c == last)
      --depth;
  }
  // "b)" ends at -1 and loses its bracket, while "a(b)" ends at 0 and keeps it.
  return depth < 0;
}

bool startsWithInsensitive(QStringView text, QStringView prefix) {
  return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool validLabel(QStringView label) {
  // 63 is the DNS limit for one label, as 253 is for the whole name in publicHost. Letters of any
  // script pass.
  if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-') return false;
  for (const QChar c : label)
    if (!(c.isLetterOrNumber() || c == u'-')) return false;
  return true;
}

// A host name of at least two labels whose last is a public top-level domain.
bool publicHost(QStringView host) {
  if (host.isEmpty() || host.size() > 253) return false;
  qsizetype labels = 0;
  qsizetype from = 0;
  QStringView last;
  while (true) {
    const qsizetype dot = host.indexOf(u'.', from);
    // Without a further dot the label runs to the end. A trailing dot, as in "example.com.",
    // leaves an empty last label, which validLabel refuses.
    const QStringView label = host.sliced(from, (dot < 0 ? host.size() : dot) - from);
    if (!validLabel(label)) return false;
    ++labels;
    last = label;
    if (dot < 0) break;
    from = dot + 1;
  }
  return labels >= 2 && PublicSuffixes::isTopLevelDomain(last);
}

// "host[:port][/path...]" with a public host.
bool bareAddress(QStringView text) {
  qsizetype end = text.size();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'/' || c == u'?' || c == u'#' || c == u':') {
      end = i;
      break;
    }
  }
  if (!publicHost(text.first(end))) return false;
  if (end < text.size() && text[end] == u':') {
    qsizetype i = end + 1;
    const qsizetype digits = i;
    while (i < text.size() && text[i].isDigit()) ++i;
    // A colon needs one to five digits after it, then the end or a path, query or fragment:
    // "example.com:8080/x" passes, "example.com:" does not.
    if (i == digits || i - digits > 5) return false;
    if (i < text.size() && text[i] != u'/' && text[i] != u'?' && text[i] != u'#') return false;
  }
  return true;
}

bool emailAddress(QStringView text) {
  const qsizetype at = text.indexOf(u'@');
  // The "@" must be the only one and not come first, so the local part below has at least one
  // character for front() and back().
  if (at <= 0 || at != text.lastIndexOf(u'@')) return false;
  const QStringView local = text.first(at);
  for (const QChar c : local) {
    const bool allowed = c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
    if (!allowed) return false;
  }
  if (local.front() == u'.' || local.back() == u'.') return false;
  return publicHost(text.sliced(at + 1));
}

// Whether the text starts with a scheme ("letters:" before any "/"), which
// the detector links only for http, https and mailto.
bool hasOtherScheme(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A digit after the colon means a port, so "example.com:8080" is left for bareAddress, while
    // "ftp:x" counts as a scheme.
    if (c == u':') return i > 0 && !(i + 1 < text.size() && text[i + 1].isDigit());
    if (!(c.isLetterOrNumber() || c == u'+' || c == u'.' || c == u'-')) return false;
  }
  return false;
}

std::optional<QString> addressOf(QStringView candidate) {
  if (startsWithInsensitive(candidate, u"http://") || startsWithInsensitive(candidate, u"https://")) {
    // The 3 is the length of "://"; a scheme with nothing after it is no address.
    const qsizetype schemeEnd = candidate.indexOf(u"://") + 3;
    if (candidate.size() == schemeEnd) return std::nullopt;
    return candidate.toString();
  }
  if (startsWithInsensitive(candidate, u"mailto:")) {
    return candidate.size() > 7 && emailAddress(candidate.sliced(7)) ? std::optional(candidate.toString())
                                                                     : std::nullopt;
  }
  // Any "@" commits the candidate to being an e-mail address, so "example.com/@user" is not tried
  // as a bare host.
  if (candidate.contains(u'@')) {
    if (!emailAddress(candidate)) return std::nullopt;
    return QStringLiteral("mailto:") + candidate.toString();
  }
  if (hasOtherScheme(candidate) || candidate.contains(u"://")) return std::nullopt;
  if (!bareAddress(candidate)) return std::nullopt;
  return QStringLiteral("http://") + candidate.toString();
}

} // namespace link_detection

std::vector<DetectedLink> detectLinks(QStringView text) {
  using namespace link_detection;
  std::vector<DetectedLink> found;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && separates(text[i])) ++i;
    qsizetype start = i;
    while (i < n && !separates(text[i])) ++i;
    qsizetype end = i;
    // Cheap rejection first: every address holds a dot or a colon.
    bool promising = false;
    for (qsizetype k = start; k < end && !promising; ++k) promising = text[k] == u'.' || text[k] == u':';
    // i already stands past this run, so skipping it still advances the scan.
    if (!promising) continue;
    while (start < end && leadingPunctuation(text[start])) ++start;
    // An explicit address glued to what precedes it ("[text](https://...)")
    // starts at its scheme.
    for (const QStringView scheme : {QStringView(u"https://"), QStringView(u"http://"), QStringView(u"mailto:")}) {
      const qsizetype at = text.sliced(start, end - start).indexOf(scheme, 0, Qt::CaseInsensitive);
      if (at > 0 && !text[start + at - 1].isLetterOrNumber()) {
        start += at;
        break;
      }
    }
    // One character goes per pass, since removing one can expose another: "example.com)." loses
    // the dot, then the bracket.
    while (end > start) {
      const QChar last = text[end - 1];
      if (trailingPunctuation(last) || unbalancedCloser(text.sliced(start, end - start)))
        --end;
      else
        break;
    }
    if (end - start < 4) continue;
    const QStringView candidate = text.sliced(start, end - start);
    std::optional<QString> url = addressOf(candidate);
    if (!url || !LinkAddress::url(*url)) continue;
    found.push_back({start, end - start, std::move(*url)});
  }
  return found;
}

// Anything trimmed or skipped makes this false: "example.com." yields a link of 11 units in a text
// of 12. Empty text is false too.
bool isWholeAddress(QStringView text) {
  const std::vector<DetectedLink> links = detectLinks(text);
  return !links.empty() && links.front().start == 0 && links.front().length == text.size();
}

} // namespace velmora
