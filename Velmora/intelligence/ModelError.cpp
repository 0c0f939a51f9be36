/*
 * Holds the sentences for failed model calls and picks the one a ModelError shows. A message error
 * brings its sentence along in its text, while setup and cancelled carry none and get theirs in
 * description. The sentences are built on each call, and three of the functions work a value into
 * theirs.
 */
#include "Velmora/intelligence/ModelError.h"

namespace velmora {

QString ModelError::description() const {
  switch (kind) {
  case Kind::message: return text;
  case Kind::setup: return modelTexts::setup();
  case Kind::cancelled: return QStringLiteral("Cancelled");
  }
  // Reached only by a value outside the enumeration, as each kind returns above.
  return text;
}

namespace modelTexts {

QString setup() {
  return QStringLiteral("Set up models to search by meaning. Your writing, recents, and workspaces are available now.");
}
QString unavailable() {
  return QStringLiteral("Models are unavailable. Writing and recents still work.");
}
QString keyRejected() {
  return QStringLiteral(
      "The API key wasn’t accepted. Check your key and access to the required models, then try again.");
}
QString usageLimit() {
  return QStringLiteral("OpenAI’s usage limit has been reached. Check your API usage and billing, then try again.");
}
QString serviceUnavailable(int status) {
  // A status of 503 reads "OpenAI is unavailable (503)."
  return QStringLiteral("OpenAI is unavailable (%1). Try again later. Your writing is saved on this computer.")
      .arg(status);
}
QString unreachable() {
  return QStringLiteral("Couldn’t reach OpenAI. Check your internet connection and try again. Your writing is saved "
                        "on this computer.");
}
QString unreadable() {
  return QStringLiteral("The model returned an unreadable response. Try again.");
}
QString searchUnreadable() {
  return QStringLiteral("The search model returned an unreadable response. Try again.");
}
QString searchIncomplete() {
  return QStringLiteral("Search preparation was incomplete. Try again.");
}
QString enterKey() {
  return QStringLiteral("Enter your OpenAI API key.");
}
QString verifyFailed() {
  return QStringLiteral("The models connected, but Velmora couldn’t verify the key in your keyring. Please try again.");
}
QString restoring() {
  return QStringLiteral("Velmora is restoring your saved model connection. Your recent work is available while your "
                        "desktop checks keyring access.");
}
// The action is set straight after "Couldn’t", so it must be a bare verb: "save" gives "Couldn’t
// save the API key". The sentence for a missing keyring does not use it.
QString keyringFailure(const QString& action, const KeyringFailure& failure) {
  switch (failure.kind) {
  case KeyringFailure::Kind::unavailable:
    return QStringLiteral("No keyring is running on this computer, so the API key can’t be kept. Start your "
                          "desktop’s keyring, such as GNOME Keyring or KWallet, and try again.");
  case KeyringFailure::Kind::locked:
    return QStringLiteral("Couldn’t %1 the API key: your keyring is locked. Unlock it and try again.").arg(action);
  case KeyringFailure::Kind::unreadable:
  // These two kinds share the general sentences below, which can add the keyring's own detail.
  case KeyringFailure::Kind::error: break;
  }
  // Without this case an empty detail would leave a pair of empty brackets in the sentence.
  if (failure.detail.isEmpty()) return QStringLiteral("Couldn’t %1 the API key in your keyring.").arg(action);
  // Both values are filled in by one call, so a place marker inside either of them is left as it
  // stands.
  return QStringLiteral("Couldn’t %1 the API key in your keyring (%2).").arg(action, failure.detail);
}
QString indexStore(const QString& detail) {
  return QStringLiteral("The search index could not be updated: ") + detail;
}
QString invalidEmbedding() {
  return QStringLiteral("The search index received an invalid embedding.");
}
QString incompleteEmbeddings() {
  return QStringLiteral("The search index received an incomplete response.");
}

} // namespace modelTexts

} // namespace velmora
