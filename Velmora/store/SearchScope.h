#pragma once
// What a search or the library page lists: everything, thoughts or
// workspaces. The library page's scope is remembered under "libraryScope".
// SearchContentRevision is what a search's results were computed from: the
// store's writing and workspace revisions, each 0 where the scope does not
// look (searches compare it to tell stale results). SearchCredential is the
// model-service key's state a search ran under: a change of it alone runs a
// search again (search by meaning may have become possible).

#include "Velmora/store/ModelConnectionSeam.h"

#include "core/foundation/RawStrings.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace velmora {

enum class SearchScope { all, thoughts, workspaces };

template <>
struct RawStrings<SearchScope> {
  static constexpr const char* typeName = "SearchScope";
  static constexpr std::pair<SearchScope, std::string_view> entries[] = {
      {SearchScope::all, "all"}, {SearchScope::thoughts, "thoughts"}, {SearchScope::workspaces, "workspaces"}};
};

struct SearchContentRevision {
  std::int64_t writing = 0;
  std::int64_t workspaces = 0;

  friend bool operator==(const SearchContentRevision&, const SearchContentRevision&) = default;
};

struct SearchCredential {
  CredentialState state = CredentialState::missing;
  // Why the key couldn't be read; counts only while the state is failed.
  KeyringFailure failure;

  friend bool operator==(const SearchCredential& a, const SearchCredential& b) {
    return a.state == b.state && (a.state != CredentialState::failed || a.failure == b.failure);
  }
};

} // namespace velmora
