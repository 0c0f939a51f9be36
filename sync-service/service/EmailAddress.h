#pragma once
// An e-mail address a person typed to sign in, read three ways: as typed
// (trimmed), which is where its code is mailed; as its account knows it
// (lower case); and as the mailbox most providers deliver it to, which is
// what the limits on codes mailed count, so spellings of one inbox
// (upper case, a +tag, dots in the local part, a trailing dot on the
// domain) share one count.
//
// Refused: anything that isn't local@domain.tld, longer than 254
// characters, or holding what could end a line or an address in a mail's
// envelope; characters nobody sees (zero-width spaces, a byte-order mark,
// soft hyphens, any space but none, controls); and a local part or domain
// label mixing letters of several scripts (a Cyrillic "а" among Latin
// letters), which reads as another address than it is.

#include <QString>

#include <optional>

namespace velmora::service {

struct EmailAddress {
  QString typed;
  QString account;
  QString mailbox;
};

std::optional<EmailAddress> readEmailAddress(const QString& typed);

} // namespace velmora::service
