#include "sync-service/service/EmailAddress.h"

#include <QRegularExpression>

namespace velmora::service {

namespace {

// Characters a reader can't see, or that end a line or an address in an envelope.
bool unseenOrEnding(char32_t c) {
  switch (QChar::category(c)) {
  case QChar::Other_Control:
  case QChar::Other_Format:
  case QChar::Other_Surrogate:
  case QChar::Other_PrivateUse:
  case QChar::Other_NotAssigned:
  case QChar::Separator_Space:
  case QChar::Separator_Line:
  case QChar::Separator_Paragraph: return true;
  default: return c == u'<' || c == u'>' || c == u',' || c == u'"';
  }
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

} // namespace

std::optional<EmailAddress> readEmailAddress(const QString& typed) {
  static const QRegularExpression shape(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  const QString trimmed = typed.trimmed();
  if (trimmed.size() > 254 || !shape.match(trimmed).hasMatch()) return std::nullopt;
  for (char32_t c : trimmed.toUcs4())
    if (unseenOrEnding(c)) return std::nullopt;
  const qsizetype at = trimmed.lastIndexOf(u'@');
  const QString account = trimmed.toLower();
  QString local = account.left(at);
  QString domain = account.mid(at + 1);
  if (!oneScript(local)) return std::nullopt;
  for (const QString& label : domain.split(u'.'))
    if (!oneScript(label)) return std::nullopt;

  if (const qsizetype tag = local.indexOf(u'+'); tag > 0) local.truncate(tag);
  local.remove(u'.');
  while (domain.endsWith(u'.')) domain.chop(1);
  return EmailAddress{trimmed, account, local + u'@' + domain};
}

} // namespace velmora::service
