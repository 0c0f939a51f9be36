#pragma once
// An e-mail address a person typed to sign in, folded the way mail is
// delivered: the whole address in NFKC (full-width letters are letters),
// and its domain through IDNA (UTS #46, non-transitional: `bücher.de`,
// `BÜCHER.de.`, `xn--bcher-kva.de` and `bücher。de` are one domain). Read
// three ways: where its code is mailed (the local part as typed, the
// domain's ASCII form); as its account knows it (lower case, the domain in
// Unicode); and as the mailbox most providers deliver it to, which is what
// the limits on codes mailed count, so spellings of one inbox (upper case,
// a +tag, dots in the local part, a trailing dot on the domain, the
// domain's Unicode or ASCII form) share one count.
//
// Refused: anything that isn't local@domain.tld with a domain of letters,
// digits and hyphens once folded, an address literal (`[93.184.216.34]`)
// or a domain ending in digits (an IP address), longer than 254
// characters, or holding what could end a line or an address in a mail's
// envelope; characters nobody sees (default-ignorable ones: zero-width
// spaces, a byte-order mark, soft hyphens, variation selectors, the
// combining grapheme joiner; any space but none, controls), unassigned or
// private-use code points; and a local part or domain label mixing letters
// of several scripts (a Cyrillic "а" among Latin letters), which reads as
// another address than it is.

#include <QString>

#include <optional>

namespace velmora::service {

struct EmailAddress {
  QString mailed;
  QString account;
  QString mailbox;
};

std::optional<EmailAddress> readEmailAddress(const QString& typed);

} // namespace velmora::service
