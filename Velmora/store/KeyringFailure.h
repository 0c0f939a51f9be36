#pragma once
// Why the desktop's secret store couldn't give or keep the model key, in
// this desktop's terms: no keyring runs on this computer, the keyring is
// locked (a write: a locked read is a key state of its own), the saved item
// holds no key text, or the keyring answered with an error (its own words).

#include <QString>

namespace velmora {

struct KeyringFailure {
  enum class Kind { unavailable, locked, unreadable, error };
  Kind kind = Kind::error;
  QString detail; // error: what the keyring said, when it said anything

  friend bool operator==(const KeyringFailure&, const KeyringFailure&) = default;
};

} // namespace velmora
