#pragma once
// Everything one search's result depends on: the query as typed, the scope,
// the model-service key's state and the content revisions that matter for
// the scope (writing for thoughts, workspaces for workspaces, both for
// everything). A search is out of date as soon as the request the store
// would make now differs from the one it started with.

#include "Velmora/store/SearchScope.h"

#include <QString>

namespace velmora {

class AppStore;
class SearchSession;

struct SearchRequest {
  QString query;
  SearchScope scope = SearchScope::all;
  SearchCredential credential;
  SearchContentRevision contentRevision;

  // Scope all with a blank query: the palette lists recents, nothing is
  // searched.
  bool isBlankOverview() const;

  friend bool operator==(const SearchRequest&, const SearchRequest&) = default;
};

// The key's state as the store's model-service component reports it.
SearchCredential currentSearchCredential(const AppStore& store);
// The request the palette would make now.
SearchRequest currentSearchRequest(const AppStore& store, const SearchSession& session);

// The published hits answer the request: it is the blank overview, or they
// were computed for its content revision.
bool resultsAreCurrent(const SearchSession& session, const SearchRequest& request);
// Nothing need be searched for it: the last finished search was for this
// query and revision and, unless it is the blank overview, this key state.
bool requestIsSatisfied(const SearchSession& session, const SearchRequest& request);

} // namespace velmora
