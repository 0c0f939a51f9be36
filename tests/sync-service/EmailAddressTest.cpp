// An address as typed, folded the way mail is delivered: every spelling of
// one inbox is read as one mailbox (what the limits count), the code goes
// to the domain's ASCII form, and an address that reads as another than it
// is, or names no domain mail is delivered to, is refused.
#include "sync-service/service/EmailAddress.h"

#include <gtest/gtest.h>

namespace velmora::service {
namespace {

TEST(EmailAddress, SpellingsOfOneInboxAreOneMailboxAndTheCodeGoesToTheAsciiDomain) {
  struct Case {
    QString typed;
    QString mailbox;
    QString mailed;
    QString account;
  };
  const Case cases[] = {
      {u"owner@example.com"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs},
      {u" Owner+a@Example.COM. "_qs, u"owner@example.com"_qs, u"Owner+a@example.com"_qs, u"owner+a@example.com"_qs},
      {u"o.wner@example.com"_qs, u"owner@example.com"_qs, u"o.wner@example.com"_qs, u"o.wner@example.com"_qs},
      // Unicode and ACE forms of one domain, and the German sharp s kept (non-transitional).
      {u"a@b\u00fccher.de"_qs, u"a@xn--bcher-kva.de"_qs, u"a@xn--bcher-kva.de"_qs, u"a@b\u00fccher.de"_qs},
      {u"a@xn--bcher-kva.de"_qs, u"a@xn--bcher-kva.de"_qs, u"a@xn--bcher-kva.de"_qs, u"a@b\u00fccher.de"_qs},
      {u"a@XN--BCHER-KVA.DE"_qs, u"a@xn--bcher-kva.de"_qs, u"a@xn--bcher-kva.de"_qs, u"a@b\u00fccher.de"_qs},
      {u"a@B\u00dcCHER.de"_qs, u"a@xn--bcher-kva.de"_qs, u"a@xn--bcher-kva.de"_qs, u"a@b\u00fccher.de"_qs},
      {u"a@stra\u00dfe.de"_qs, u"a@xn--strae-oqa.de"_qs, u"a@xn--strae-oqa.de"_qs, u"a@stra\u00dfe.de"_qs},
      {u"a@xn--strae-oqa.de"_qs, u"a@xn--strae-oqa.de"_qs, u"a@xn--strae-oqa.de"_qs, u"a@stra\u00dfe.de"_qs},
      // The domain in NFD: u and a combining diaeresis.
      {u"a@bu\u0308cher.de"_qs, u"a@xn--bcher-kva.de"_qs, u"a@xn--bcher-kva.de"_qs, u"a@b\u00fccher.de"_qs},
      // Full-width letters, in the local part and the domain; a full-width at sign.
      {u"\uff4f\uff57\uff4e\uff45\uff52@example.com"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs,
       u"owner@example.com"_qs},
      {u"owner\uff20\uff25\uff58ample.com"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs,
       u"owner@example.com"_qs},
      // Ideographic and full-width full stops between labels.
      {u"owner@example\u3002com"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs},
      {u"owner@example\uff0ecom"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs},
      {u"owner@example\uff61com\u3002"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs, u"owner@example.com"_qs},
      // One script that isn't Latin, the domain in ASCII for the mail.
      {u"\u0438\u0432\u0430\u043d@\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444"_qs,
       u"\u0438\u0432\u0430\u043d@xn--e1afmkfd.xn--p1ai"_qs, u"\u0438\u0432\u0430\u043d@xn--e1afmkfd.xn--p1ai"_qs,
       u"\u0438\u0432\u0430\u043d@\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444"_qs},
  };
  for (const Case& c : cases) {
    const std::optional<EmailAddress> read = readEmailAddress(c.typed);
    ASSERT_TRUE(read) << c.typed.toStdString();
    EXPECT_EQ(read->mailbox, c.mailbox) << c.typed.toStdString();
    EXPECT_EQ(read->mailed, c.mailed) << c.typed.toStdString();
    EXPECT_EQ(read->account, c.account) << c.typed.toStdString();
  }
}

TEST(EmailAddress, AddressesThatReadAsAnotherOrNameNoMailDomainAreRefused) {
  const QString refused[] = {
      // Invisible marks: combining grapheme joiner, variation selectors, zero-width and other format characters.
      u"own\u034fer@example.com"_qs,
      u"owner@exa\u034fmple.com"_qs,
      u"owner\ufe0f@example.com"_qs,
      u"owner@example.com\ufe0f"_qs,
      u"own\U000E0100er@example.com"_qs,
      u"owner@b\u00fccher\U000E0100.de"_qs,
      u"vic\u200btim@example.org"_qs,
      u"vic\ufefftim@example.org"_qs,
      u"vic\u00adtim@example.org"_qs,
      u"victim@exa\u2060mple.org"_qs,
      u"victim@exa\u180emple.org"_qs,
      u"victim\u00a0@example.org"_qs,
      u"victim@exa\u3000mple.org"_qs,
      // Unassigned and private-use code points, half a surrogate pair.
      u"owner@exa\u0378mple.com"_qs,
      u"own\ue000er@example.com"_qs,
      QStringLiteral("owner") + QChar(0xD800) + QStringLiteral("@example.com"),
      // Address literals and IP addresses.
      u"owner@[93.184.216.34]"_qs,
      u"owner@[IPv6:2001:db8::1]"_qs,
      u"owner@93.184.216.34"_qs,
      // No domain mail is delivered to.
      u"owner@localhost"_qs,
      u"owner@exa_mple.com"_qs,
      u"owner@example..com"_qs,
      u"owner@-example.com"_qs,
      u"owner@xn--zz.de"_qs,
      u"owner@"_qs,
      u"@example.com"_qs,
      u"owner@exa@mple.com"_qs,
      u"owner"_qs,
      // Two scripts in one part.
      u"v\u0456ctim@example.org"_qs,
      u"victim@\u0435xample.org"_qs,
      // What ends an address or a line in an envelope.
      u"owner@example.com>"_qs,
      u"own\"er@example.com"_qs,
      u"owner@example.com\r\nRCPT TO:<x@example.com>"_qs,
      QString(250, u'a') + u"@example.com"_qs,
  };
  for (const QString& typed : refused) EXPECT_FALSE(readEmailAddress(typed)) << typed.toStdString();
}

} // namespace
} // namespace velmora::service
