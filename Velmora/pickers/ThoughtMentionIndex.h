#pragma once
// The thoughts of one library value folded into searchable text, and the
// search over them: where the query's words stand in a thought's title or
// text decides its score; a blank query lists the most recently opened
// thoughts. Trashed thoughts and the excluded one are never listed.
//
// A pure value: built from a library snapshot on any thread (in parts, when
// the runner splits the pass), then only read. Long loops check `cancel` at
// every thought; a cancelled build or search answers none and keeps
// nothing. The folded texts are kept as UTF-8, where finding a word is a
// byte search. The thoughts' own texts are not kept (they would double the
// catalogue): an excerpt reads its thought's text from the library value
// the search is given.

#include "Velmora/pickers/MentionFolding.h"
#include "Velmora/store/DestinationContexts.h"
#include "Velmora/store/SearchMatch.h"

#include "core/foundation/ReadingParts.h"
#include "core/model/Collection.h"

#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct MentionDocument {
  QString id;
  // The display title, else a 72-character preview, else "Untitled thought".
  QString title;
  std::optional<QString> context;
  // The thought has a display title of its own.
  bool generated = false;
  std::string foldedTitle; // empty without a display title
  // The body, a space and the context: a view into the index's buffers of
  // consecutive bodies, where a common word is found in one pass each.
  std::string_view foldedBody;
};

// The folded bodies of `count` documents from `first` on, in order, each
// followed by a NUL. A move keeps the bytes where they are.
struct MentionBodyRun {
  std::size_t first = 0;
  std::size_t count = 0;
  FoldedBytes bytes;
};

class ThoughtMentionIndex {
public:
  ThoughtMentionIndex() = default;
  // The documents' bodies are views into the buffer, which a move keeps.
  ThoughtMentionIndex(ThoughtMentionIndex&&) noexcept = default;
  ThoughtMentionIndex& operator=(ThoughtMentionIndex&&) noexcept = default;
  ThoughtMentionIndex(const ThoughtMentionIndex&) = delete;
  ThoughtMentionIndex& operator=(const ThoughtMentionIndex&) = delete;

  static std::optional<ThoughtMentionIndex> build(const Collection& library, const std::optional<QString>& excluded,
                                                  const std::atomic<bool>* cancel = nullptr,
                                                  const PartRunner& runner = SequentialParts());

  // Best first: at most `limit` hits of a query, or the first `recentLimit`
  // thoughts (score 0) for a blank one. The previews are excerpts of the
  // thoughts' texts in `library`, the value the index was built from.
  std::optional<std::vector<SearchMatch>> search(QStringView query, const Collection& library, qsizetype limit,
                                                 qsizetype recentLimit,
                                                 const std::atomic<bool>* cancel = nullptr) const;
  // The same, except that for a query that is not blank the hits come
  // without previews and `documents` receives each hit's document, in
  // order: a caller that shows another line for most hits makes the
  // excerpts (excerpt() of the body for the folded query) of the others.
  // The hits follow the rows in `before` (a caller's rows that come first):
  // thousands of hits are made where they end up, never moved again.
  std::optional<std::vector<SearchMatch>> search(QStringView query, const Collection& library, qsizetype limit,
                                                 qsizetype recentLimit, const std::atomic<bool>* cancel,
                                                 std::vector<const MentionDocument*>& documents,
                                                 std::vector<SearchMatch> before = {}) const;

  // A document's body: its thought's whole text in `library`.
  static QString body(const MentionDocument& document, const Collection& library);
  // The body's beginning, enough for the excerpt of a blank query: its
  // blocks up to the one where the text passes the excerpt's length.
  static QString leadingBody(const MentionDocument& document, const Collection& library);

  // The preview line of a body for a query: 180 characters from 45 before
  // the first place the query (or else its first term that occurs) stands,
  // white space runs as single spaces, "…" in front when it starts later.
  static QString excerpt(QStringView body, QStringView query);

  // The score of one document for a folded, trimmed query and its terms
  // (UTF-8).
  static std::optional<double> score(const MentionDocument& document, std::string_view query,
                                     const std::vector<std::string>& terms);

  // Most recently opened first, equal dates by id.
  const std::vector<MentionDocument>& documents() const { return documents_; }

private:
  friend class ThoughtMentionBuild;

  std::optional<std::vector<SearchMatch>> find(QStringView query, const Collection& library, qsizetype limit,
                                               qsizetype recentLimit, const std::atomic<bool>* cancel,
                                               std::vector<const MentionDocument*>* documents,
                                               std::vector<SearchMatch> matches) const;

  // For each needle and document, whether the body holds the needle
  // (holding[needle][document]): one search over each buffer, skipping to
  // the next body after a hit. None when cancelled.
  std::optional<std::vector<std::vector<char>>> bodiesHolding(const std::vector<std::string_view>& needles,
                                                              const std::atomic<bool>* cancel) const;

  std::vector<MentionDocument> documents_;
  // Every document's body, the runs in order.
  std::vector<MentionBodyRun> bodies_;
};

// A catalogue made in steps, so that a search need not wait for all of it:
// the titles first (every document without its body; searched, they give
// exactly the hits in titles, in the order the whole catalogue gives them),
// then the bodies a run of thoughts at a time. A step told to stop leaves the
// runs made before it, and the next call goes on from there. It holds a copy
// of the library value (persistent maps: cheap), whose thoughts it reads.
class ThoughtMentionBuild {
public:
  // Thoughts whose bodies are made between two looks at `stop`.
  static constexpr std::size_t kBodiesAtATime = 4096;

  ThoughtMentionBuild(Collection library, std::optional<QString> excluded);

  // Makes the titles' catalogue unless made; false when `stop` said so first
  // (it is asked every few hundred thoughts, from the parts' threads).
  bool makeTitles(const std::function<bool()>& stop, const PartRunner& runner);
  bool titlesMade() const { return titlesMade_; }
  // The catalogue of titles alone, once makeTitles() succeeded: the hits
  // in titles, without their context labels (an untitled thought, never
  // such a hit, lists with an empty title until its body is made).
  const ThoughtMentionIndex& titles() const { return index_; }
  // The context labels the bodies are made with (of the library value's
  // thoughts and workspaces), once makeBodies() was called; finish() leaves
  // them.
  bool contextsMade() const { return contextsMade_; }
  const DestinationContexts& contexts() const { return contexts_; }
  DestinationContexts takeContexts() { return std::move(contexts_); }
  const Collection& library() const { return library_; }

  // Makes the bodies not made yet, `run` thoughts at a time; true once all
  // are made, false when `stop` said so first. The titles must be made.
  bool makeBodies(const std::function<bool()>& stop, const PartRunner& runner, std::size_t run = kBodiesAtATime);
  // The whole catalogue, once makeBodies() returned true; the build is then
  // spent.
  ThoughtMentionIndex finish();

private:
  Collection library_;
  std::optional<QString> excluded_;
  bool titlesMade_ = false;
  bool contextsMade_ = false;
  DestinationContexts contexts_;
  std::vector<const Thought*> order_;
  ThoughtMentionIndex index_;
  // The bodies of the first `bodiesMade_` documents, handed to the
  // catalogue as they are at the end (the titles' catalogue never reads
  // them).
  std::vector<MentionBodyRun> bodies_;
  std::size_t bodiesMade_ = 0;
  // The bytes and blocks of the bodies made so far: a run's buffers are
  // sized by them, so that they seldom grow (and move) while filled.
  std::size_t bodyBytes_ = 0;
  std::size_t bodyBlocks_ = 0;
};

} // namespace velmora
