/*
 * Puts together the value that stands for one search and compares it with what the session last
 * published or finished. A blank query over everything is a special case in both comparisons, as
 * no hits are computed for it.
 */
#include "Velmora/library/SearchRequest.h"

#include "Velmora/library/SearchSession.h"
#include "Velmora/store/AppStore.h"

namespace velmora {

bool SearchRequest::isBlankOverview() const {
  return scope == SearchScope::all && isBlankQuery(query);
}

SearchCredential currentSearchCredential(const AppStore& store) {
  IntelligenceSeam* intelligence = store.intelligence();
  if (!intelligence) return {};
  const ModelConnectionState state = intelligence->connection().state();
  // The failure is carried only in the failed state, so a change of it in any other state leaves
  // two requests equal.
  return {state.credential, state.credential == CredentialState::failed ? state.keyringFailure : KeyringFailure{}};
}

SearchRequest currentSearchRequest(const AppStore& store, const SearchSession& session) {
  return {session.query(), session.scope(), currentSearchCredential(store),
          store.searchContentRevision(session.scope())};
}

bool resultsAreCurrent(const SearchSession& session, const SearchRequest& request) {
  return request.isBlankOverview() || session.contentRevision() == request.contentRevision;
}

bool requestIsSatisfied(const SearchSession& session, const SearchRequest& request) {
  // The session's values are optional: before anything finished they are empty and equal no
  // request, not even one with an empty query.
  if (session.completedQuery() != request.query || session.contentRevision() != request.contentRevision) return false;
  return request.isBlankOverview() || session.completedCredential() == request.credential;
}

} // namespace velmora
