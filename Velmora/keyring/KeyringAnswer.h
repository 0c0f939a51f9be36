#pragma once
// What one answer of the keyring library (qtkeychain) means, read beside
// what the Secret Service says of the item (KeyringProbe.h):
//
//   read                          meaning
//   no error                      done
//   entry not found               locked when a locked item is there (its
//                                 unlock prompt was dismissed), else missing
//   access denied (by the store   locked, unless no item is there at all
//   or by the person)             (then missing)
//   no backend                    no keyring
//   any other error               no keyring when no secret store answers,
//                                 locked when the item is locked, else failed
//                                 with the keyring's own words
//
// A write or a removal means the same, except that access denied is always
// locked and entry not found is done for a removal.

#include "Velmora/keyring/KeyringProbe.h"

#include <QString>

namespace velmora {

enum class KeyringVerb { read, write, remove };

struct KeyringAnswer {
  enum class Kind { done, missing, locked, noKeyring, failed };
  Kind kind = Kind::done;
  QString words; // failed: what the keyring said

  friend bool operator==(const KeyringAnswer&, const KeyringAnswer&) = default;
};

// `error` is a QKeychain::Error, `words` its errorString().
KeyringAnswer interpretKeyring(KeyringVerb verb, int error, const QString& words, KeyringItem item);

} // namespace velmora
