#include "sync-service/service/EmailAddress.h"

#include <idn2.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <cstdlib>
#include <memory>

namespace velmora::service {

namespace {

// Characters a reader can't see, that no version of Unicode this service
// knows has assigned, or that end a line or an address in an envelope.
bool unseenOrEnding(char32_t c) {
  if (u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
  switch (u_charType(UChar32(c))) {
  case U_CONTROL_CHAR:
  case U_FORMAT_CHAR:
  case U_SURROGATE:
  case U_PRIVATE_USE_CHAR:
  case U_UNASSIGNED:
  case U_SPACE_SEPARATOR:
  case U_LINE_SEPARATOR:
  case U_PARAGRAPH_SEPARATOR: return true;
  default: return c == u'<' || c == u'>' || c == u',' || c == u'"' || c == 0xFFFD;
  }
}

// The code points of `text`; none when it holds half of a surrogate pair.
std::optional<std::u32string> codePoints(QStringView text) {
  std::u32string out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out.push_back(QChar::surrogateToUcs4(c, text[++i]));
    } else if (c.isSurrogate()) {
      return std::nullopt;
    } else {
      out.push_back(c.unicode());
    }
  }
  return out;
}

std::optional<QString> nfkc(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* form = unorm2_getNFKCInstance(&status);
  if (U_FAILURE(status)) return std::nullopt;
  // NFKC grows a string at most eighteenfold; addresses are short.
  QString out(text.size() * 18 + 1, Qt::Uninitialized);
  const int32_t length =
      unorm2_normalize(form, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()),
                       reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.truncate(length);
  return out;
}

// Whether the letters of this part come from one script (digits, dots and
// hyphens belong to all).
bool oneScript(QStringView part) {
  std::optional<QChar::Script> seen;
  for (char32_t c : part.toUcs4()) {
    const QChar::Script script = QChar::script(c);
    if (script == QChar::Script_Common || script == QChar::Script_Inherited || script == QChar::Script_Unknown)
      continue;
    if (seen && *seen != script) return false;
    seen = script;
  }
  return true;
}

struct FreeLater {
  void operator()(char* text) const { std::free(text); }
};

// The domain's ASCII form by UTS #46 (its labels lower case, each Unicode
// one in its xn-- form), and its Unicode form; none when IDNA refuses it.
std::optional<std::pair<QString, QString>> idnaForms(const QString& domain) {
  char* ascii = nullptr;
  if (idn2_to_ascii_8z(domain.toUtf8().constData(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK)
    return std::nullopt;
  const std::unique_ptr<char, FreeLater> asciiHeld(ascii);
  char* unicode = nullptr;
  if (idn2_to_unicode_8z8z(ascii, &unicode, 0) != IDN2_OK) return std::nullopt;
  const std::unique_ptr<char, FreeLater> unicodeHeld(unicode);
  return std::pair{QString::fromLatin1(ascii), QString::fromUtf8(unicode)};
}

// A host name mail is delivered to: labels of letters, digits and inner
// hyphens, at least two, the last not a number (an IP address isn't one).
bool mailDomain(const QString& ascii) {
  if (ascii.size() > 253) return false;
  const QStringList labels = ascii.split(u'.');
  if (labels.size() < 2) return false;
  for (const QString& label : labels) {
    if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-')) return false;
    for (QChar c : label)
      if (!(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9') && c != u'-') return false;
  }
  bool number = false;
  labels.last().toLongLong(&number);
  return !number;
}

} // namespace

std::optional<EmailAddress> readEmailAddress(const QString& typed) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty() || trimmed.size() > 254) return std::nullopt;
  const std::optional<std::u32string> typedPoints = codePoints(trimmed);
  if (!typedPoints) return std::nullopt;
  for (char32_t c : *typedPoints)
    if (unseenOrEnding(c)) return std::nullopt;
  const std::optional<QString> folded = nfkc(trimmed);
  if (!folded || folded->count(u'@') != 1) return std::nullopt;
  const qsizetype at = folded->indexOf(u'@');
  const QString local = folded->left(at);
  QString domain = folded->mid(at + 1);
  // An address literal names a host, not a domain mail is delivered to.
  if (local.isEmpty() || domain.startsWith(u'[')) return std::nullopt;
  // Folded, the ideographic full stops still stand between labels.
  domain.replace(QChar(0x3002), u'.');
  if (domain.endsWith(u'.')) domain.chop(1); // the root
  // Folding can make a space or a format character of what wasn't one.
  for (char32_t c : folded->toUcs4())
    if (unseenOrEnding(c) || QChar::isSpace(c)) return std::nullopt;
  const auto forms = idnaForms(domain);
  if (!forms || !mailDomain(forms->first)) return std::nullopt;
  const auto& [ascii, unicode] = *forms;
  const std::optional<QString> lower = nfkc(local.toLower());
  if (!lower || !oneScript(*lower)) return std::nullopt;
  for (const QString& label : unicode.split(u'.'))
    if (!oneScript(label)) return std::nullopt;

  EmailAddress address{local + u'@' + ascii, *lower + u'@' + unicode, *lower};
  if (address.mailed.size() > 254) return std::nullopt;
  if (const qsizetype tag = address.mailbox.indexOf(u'+'); tag > 0) address.mailbox.truncate(tag);
  address.mailbox.remove(u'.');
  address.mailbox += u'@' + ascii;
  return address;
}

} // namespace velmora::service
