#pragma once
// What one workspace canvas is about, as the model is told: the purpose the
// person gave it (a title they chose; a generated title is no purpose) and
// the writing of the cards they kept, in card order. Suggested cards nobody
// kept and cards whose content is trashed or gone take no part.
//
// `writing` heads each card's text with its reference ("t:…" / "b:…");
// `searchText` heads it with a readable title instead. The fingerprint is
// SHA-256 of the purpose, a line feed and `writing`: it names the context,
// so explanations and cached suggestions made for another context no longer
// count. A title change that leaves the writing alone alters `searchText`
// only.
//
// Built fresh on demand from a library value; never stored.

#include <QString>

namespace velmora {

struct Collection;
struct Workspace;

struct SuggestionWorkspaceContext {
  QString purpose;
  QString writing;
  QString searchText;
  bool hasWriting = false;
  QString fingerprint;

  SuggestionWorkspaceContext() = default;
  SuggestionWorkspaceContext(const Workspace& workspace, const Collection& library);

  // The same without `searchText` (left empty), for callers that need only
  // the purpose, the writing and the fingerprint: no card titles are read.
  static SuggestionWorkspaceContext withoutSearchText(const Workspace& workspace, const Collection& library);

  // The fingerprint of a purpose and a writing, as the constructor makes it.
  static QString fingerprintOf(const QString& purpose, const QString& writing);

  friend bool operator==(const SuggestionWorkspaceContext&, const SuggestionWorkspaceContext&) = default;
};

} // namespace velmora
