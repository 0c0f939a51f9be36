#include "Velmora/pickers/ThoughtMentionIndex.h"

#include "Velmora/pickers/MentionFolding.h"
#include "Velmora/store/DestinationContexts.h"

#include "core/foundation/Graphemes.h"
#include "core/model/ReadableText.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

constexpr int kPreviewLimit = 72;
// Thoughts whose titles are made between two looks at `stop`.
constexpr std::size_t kTitlesAtATime = 256;
constexpr qsizetype kExcerptLead = 45;
constexpr qsizetype kExcerptLength = 180;

bool cancelled(const std::atomic<bool>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed);
}

std::vector<QString> termsOf(QStringView text) {
  std::vector<QString> terms;
  qsizetype start = -1;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool space = i == text.size() || text[i].isSpace();
    if (space && start >= 0) {
      terms.push_back(text.mid(start, i - start).toString());
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  return terms;
}

} // namespace

std::optional<ThoughtMentionIndex> ThoughtMentionIndex::build(const Collection& library,
                                                              const std::optional<QString>& excluded,
                                                              const std::atomic<bool>* cancel,
                                                              const PartRunner& runner) {
  // Cancelling is checked between the whole-library steps too, so a build
  // told to stop (the program ending) is not waited for step after step.
  if (cancelled(cancel)) return std::nullopt;
  ThoughtMentionBuild build(library, excluded);
  const auto stop = [cancel] { return cancelled(cancel); };
  if (!build.makeTitles(stop, runner) || !build.makeBodies(stop, runner)) return std::nullopt;
  return build.finish();
}

ThoughtMentionBuild::ThoughtMentionBuild(Collection library, std::optional<QString> excluded)
    : library_(std::move(library)), excluded_(std::move(excluded)) {}

bool ThoughtMentionBuild::makeTitles(const std::function<bool()>& stop, const PartRunner& runner) {
  if (titlesMade_) return true;
  const Collection& library = library_;
  std::vector<const Thought*> order;
  order.reserve(library.thoughts.size());
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (!thought.trashed && !(excluded_ && thought.id == *excluded_)) order.push_back(&thought);
  });
  std::ranges::sort(order, [](const Thought* a, const Thought* b) {
    if (a->opened != b->opened) return a->opened > b->opened;
    return a->id < b->id;
  });
  if (stop()) return false;
  std::vector<MentionDocument> documents(order.size());
  std::atomic<bool> stopped = false;
  // Each part makes the documents of one run of the order, in place, a
  // stretch of thoughts at a time: their titles' first blocks are looked up
  // side by side.
  const ReadingParts parts(runner, static_cast<qsizetype>(order.size()));
  parts.run([&](std::size_t part) {
    const std::size_t count = order.size();
    const std::size_t first = count * part / parts.count();
    const std::size_t end = count * (part + 1) / parts.count();
    std::vector<std::optional<QString>> titles;
    for (std::size_t from = first; from < end; from += kTitlesAtATime) {
      if (stopped || stop()) {
        stopped = true;
        return;
      }
      const std::size_t until = std::min(end, from + kTitlesAtATime);
      generatedTitles(library, std::span(order).subspan(from, until - from), titles);
      for (std::size_t i = from; i < until; ++i) {
        MentionDocument& document = documents[i];
        document.id = order[i]->id;
        // An untitled thought is never a hit in titles: its preview in
        // place of a title waits for the bodies.
        std::optional<QString>& title = titles[i - from];
        document.generated = title.has_value();
        if (title) {
          document.foldedTitle = foldedForMention(*title).toStdString();
          document.title = std::move(*title);
        }
      }
    }
  });
  if (stopped || stop()) return false;
  order_ = std::move(order);
  index_.documents_ = std::move(documents);
  titlesMade_ = true;
  return true;
}

namespace {

// What a thought's body reads: the lines of text() (its untrashed blocks'
// readable texts), a space and the context label, folded, appended to `out`.
// The blocks are looked up side by side (`blocks` and `trashed` are room
// kept between thoughts).
void appendBody(const Collection& library, const Thought& thought, const std::optional<QString>& context,
                std::vector<const Block*>& blocks, std::vector<const Timestamp*>& trashed, FoldedBytes& out) {
  library.blocks.findEach(thought.blocks, blocks);
  if (library.trashBlocks.empty())
    trashed.assign(thought.blocks.size(), nullptr);
  else
    library.trashBlocks.findEach(thought.blocks, trashed);
  // Each block's text lies elsewhere: ask for them all before reading one.
  for (const Block* block : blocks)
    if (block) __builtin_prefetch(block->text.constData());
  bool first = true;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!blocks[i] || trashed[i]) continue;
    if (!first) out.push_back('\n');
    first = false;
    appendFoldedForMention(textLine(library, *blocks[i], thought.id), out);
  }
  out.push_back(' ');
  if (context) appendFoldedForMention(*context, out);
}

} // namespace

bool ThoughtMentionBuild::makeBodies(const std::function<bool()>& stop, const PartRunner& runner, std::size_t run) {
  const Collection& library = library_;
  if (!contextsMade_) {
    // The labels go into the bodies (a search finds a thought by its label).
    contexts_ = DestinationContexts::build(library, false);
    contextsMade_ = true;
  }
  // Every run is cut into as many parts as the whole pass would be.
  const std::size_t partCount = ReadingParts(runner, static_cast<qsizetype>(order_.size())).count();
  run = std::max<std::size_t>(run, 1);
  while (bodiesMade_ < order_.size()) {
    if (stop()) return false;
    const std::size_t from = bodiesMade_;
    const std::size_t count = std::min(run, order_.size() - from);
    std::atomic<bool> stopped = false;
    // Each part writes the bodies of its thoughts into a buffer of its own,
    // sized for its blocks at the bytes a block took so far (and a little
    // more).
    const std::size_t bytesPerBlock = bodyBlocks_ > 0 ? bodyBytes_ * 9 / 8 / bodyBlocks_ + 1 : 160;
    std::vector<MentionBodyRun> made(partCount);
    std::vector<std::size_t> blocksOf(partCount, 0);
    runner.run(partCount, [&](std::size_t part) {
      const std::size_t first = from + count * part / partCount;
      const std::size_t end = from + count * (part + 1) / partCount;
      MentionBodyRun& bodies = made[part];
      bodies.first = first;
      for (std::size_t i = first; i < end; ++i) blocksOf[part] += order_[i]->blocks.size();
      bodies.bytes.reserve(blocksOf[part] * bytesPerBlock + 64 * (end - first));
      std::vector<std::size_t> ends;
      ends.reserve(end - first);
      std::vector<const Block*> blocks;
      std::vector<const Timestamp*> trashed;
      for (std::size_t i = first; i < end; ++i) {
        if (stopped || stop()) {
          stopped = true;
          return;
        }
        MentionDocument& document = index_.documents_[i];
        const Thought& thought = *order_[i];
        if (!document.generated) {
          const QString preview = velmora::preview(library, ContentRef::thought(thought.id), kPreviewLimit);
          document.title = preview.isEmpty() ? QStringLiteral("Untitled thought") : preview;
        }
        if (const auto context = contexts_.thoughts.constFind(document.id); context != contexts_.thoughts.cend())
          document.context = *context;
        appendBody(library, thought, document.context, blocks, trashed, bodies.bytes);
        bodies.bytes.push_back('\0');
        ends.push_back(bodies.bytes.size());
      }
      // The buffer is whole: the bodies can be pointed at.
      bodies.count = ends.size();
      std::size_t at = 0;
      for (std::size_t k = 0; k < ends.size(); ++k) {
        index_.documents_[first + k].foldedBody = std::string_view(bodies.bytes.data() + at, ends[k] - 1 - at);
        at = ends[k];
      }
    });
    if (stopped) {
      // Made again by the next call; nothing points at the buffers dropped.
      for (std::size_t i = from; i < from + count; ++i) index_.documents_[i].foldedBody = {};
      return false;
    }
    for (std::size_t part = 0; part < partCount; ++part) {
      bodyBytes_ += made[part].bytes.size();
      bodyBlocks_ += blocksOf[part];
      if (made[part].count > 0) bodies_.push_back(std::move(made[part]));
    }
    bodiesMade_ = from + count;
  }
  return true;
}

ThoughtMentionIndex ThoughtMentionBuild::finish() {
  ThoughtMentionIndex index = std::move(index_);
  index.bodies_ = std::move(bodies_);
  bodies_ = {};
  order_ = {};
  return index;
}

namespace {

bool holds(std::string_view text, std::string_view part) {
  return part.size() <= text.size() && memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

// The score of a document whose body's holding of the query and of each
// term is already known (`bodyHoldsTerm(i)` for term i).
template <class BodyHoldsTerm>
std::optional<double> scoreWith(const MentionDocument& document, std::string_view query,
                                const std::vector<std::string>& terms, bool bodyHoldsQuery,
                                const BodyHoldsTerm& bodyHoldsTerm) {
  const std::string_view title = document.foldedTitle;
  if (!title.empty()) {
    if (title == query) return 3.0;
    if (title.starts_with(query)) return 2.8;
    if (holds(title, query)) return 2.6;
    if (std::ranges::all_of(terms, [&](const std::string& term) { return holds(title, term); })) return 2.3;
  }
  if (bodyHoldsQuery) return 1.6;
  // With one term the rule below is the one above.
  if (terms.size() <= 1) return std::nullopt;
  for (std::size_t i = 0; i < terms.size(); ++i)
    if (!bodyHoldsTerm(i) && !holds(title, terms[i])) return std::nullopt;
  return 1.3;
}

} // namespace

std::optional<double> ThoughtMentionIndex::score(const MentionDocument& document, std::string_view query,
                                                 const std::vector<std::string>& terms) {
  const std::string_view body = document.foldedBody;
  return scoreWith(document, query, terms, holds(body, query),
                   [&](std::size_t term) { return holds(body, terms[term]); });
}

namespace {

// Marks in `holding` the documents of `run` whose body holds `needle`.
void markHolding(const MentionBodyRun& run, const std::vector<MentionDocument>& documents, std::string_view needle,
                 std::vector<char>& holding) {
  const char* const base = run.bytes.data();
  const std::size_t size = run.bytes.size();
  std::size_t from = 0;
  std::size_t document = run.first;
  const std::size_t last = run.first + run.count;
  while (from < size && document < last) {
    const void* found = memmem(base + from, size - from, needle.data(), needle.size());
    if (!found) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
    // The bodies lie in order: move on to the one the hit starts in.
    while (documents[document].foldedBody.data() + documents[document].foldedBody.size() < base + at) ++document;
    const std::string_view body = documents[document].foldedBody;
    const auto end = static_cast<std::size_t>(body.data() - base) + body.size();
    if (at + needle.size() <= end) {
      // Within the body: the next body is the next question.
      holding[document] = 1;
      from = end + 1;
      ++document;
    } else {
      // Across the body's end (or on its NUL): look on from the next byte.
      from = at + 1;
    }
  }
}

} // namespace

std::optional<std::vector<std::vector<char>>>
ThoughtMentionIndex::bodiesHolding(const std::vector<std::string_view>& needles,
                                   const std::atomic<bool>* cancel) const {
  std::vector<std::vector<char>> holding(needles.size(), std::vector<char>(documents_.size(), 0));
  for (std::size_t needle = 0; needle < needles.size(); ++needle)
    for (const MentionBodyRun& run : bodies_) {
      if (cancelled(cancel)) return std::nullopt;
      if (needles[needle].empty())
        std::fill_n(holding[needle].begin() + std::ptrdiff_t(run.first), run.count, char(1));
      else
        markHolding(run, documents_, needles[needle], holding[needle]);
    }
  return holding;
}

std::optional<std::vector<SearchMatch>> ThoughtMentionIndex::search(QStringView query, const Collection& library,
                                                                    qsizetype limit, qsizetype recentLimit,
                                                                    const std::atomic<bool>* cancel) const {
  return find(query, library, limit, recentLimit, cancel, nullptr, {});
}

std::optional<std::vector<SearchMatch>> ThoughtMentionIndex::search(QStringView query, const Collection& library,
                                                                    qsizetype limit, qsizetype recentLimit,
                                                                    const std::atomic<bool>* cancel,
                                                                    std::vector<const MentionDocument*>& documents,
                                                                    std::vector<SearchMatch> before) const {
  documents.clear();
  return find(query, library, limit, recentLimit, cancel, &documents, std::move(before));
}

QString ThoughtMentionIndex::body(const MentionDocument& document, const Collection& library) {
  return text(library, ContentRef::thought(document.id));
}

QString ThoughtMentionIndex::leadingBody(const MentionDocument& document, const Collection& library) {
  const Thought* thought = library.thoughts.find(document.id);
  if (!thought) return QString();
  // Read as text() reads the thought's blocks, stopping once one character
  // past the excerpt is in (the excerpt's last character is then whole).
  const QSet<QString> visited{thought->id};
  QString lead;
  bool first = true;
  for (const QString& id : thought->blocks) {
    if (library.trashBlocks.contains(id)) continue;
    const Block* block = library.blocks.find(id);
    if (!block) continue;
    if (!first) lead += u'\n';
    first = false;
    lead += readableBlock(library, *block, visited);
    if (lead.size() > kExcerptLength && graphemePrefixLength(lead, kExcerptLength) < lead.size()) break;
  }
  return lead;
}

std::optional<std::vector<SearchMatch>> ThoughtMentionIndex::find(QStringView query, const Collection& library,
                                                                  qsizetype limit, qsizetype recentLimit,
                                                                  const std::atomic<bool>* cancel,
                                                                  std::vector<const MentionDocument*>* documents,
                                                                  std::vector<SearchMatch> matches) const {
  const auto matchOf = [](const MentionDocument& document, double score) {
    SearchMatch match;
    match.ref = ContentRef::thought(document.id);
    match.title = document.title;
    match.score = score;
    match.isContentPreview = !document.generated;
    match.context = document.context;
    return match;
  };
  const QString folded = foldedForMention(query.trimmed());
  if (folded.isEmpty()) {
    const qsizetype count = std::min<qsizetype>(std::max<qsizetype>(recentLimit, 0), documents_.size());
    for (qsizetype i = 0; i < count; ++i) {
      if (cancelled(cancel)) return std::nullopt;
      SearchMatch match = matchOf(documents_[static_cast<std::size_t>(i)], 0);
      match.preview = excerpt(leadingBody(documents_[static_cast<std::size_t>(i)], library), QString());
      matches.push_back(std::move(match));
    }
    return matches;
  }
  const std::string query8 = folded.toStdString();
  std::vector<std::string> terms;
  for (const QString& term : termsOf(folded)) terms.push_back(term.toStdString());
  struct Hit {
    double score;
    const MentionDocument* document;
  };
  // The bodies are searched once for the query and, when there are several,
  // once for each term; titles one by one.
  std::vector<std::string_view> needles{query8};
  if (terms.size() > 1) needles.insert(needles.end(), terms.begin(), terms.end());
  const std::optional<std::vector<std::vector<char>>> holding = bodiesHolding(needles, cancel);
  if (!holding) return std::nullopt;
  const std::vector<char>& bodyHoldsQuery = holding->front();
  const auto bodyHoldsTerm = [&](std::size_t term, std::size_t document) {
    return (*holding)[term + 1][document] != 0;
  };
  std::vector<Hit> hits;
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    if (cancelled(cancel)) return std::nullopt;
    const MentionDocument& document = documents_[i];
    const std::optional<double> value = scoreWith(document, query8, terms, bodyHoldsQuery[i] != 0,
                                                  [&](std::size_t term) { return bodyHoldsTerm(term, i); });
    if (value) hits.push_back({*value, &document});
  }
  std::ranges::stable_sort(hits, std::greater<>(), &Hit::score);
  const qsizetype count = std::min<qsizetype>(std::max<qsizetype>(limit, 0), static_cast<qsizetype>(hits.size()));
  matches.reserve(matches.size() + static_cast<std::size_t>(count));
  if (documents) documents->reserve(static_cast<std::size_t>(count));
  // Excerpts only for the hits returned (and none when the caller makes them).
  for (qsizetype i = 0; i < count; ++i) {
    if (cancelled(cancel)) return std::nullopt;
    const Hit& hit = hits[static_cast<std::size_t>(i)];
    SearchMatch match = matchOf(*hit.document, hit.score);
    if (documents)
      documents->push_back(hit.document);
    else
      match.preview = excerpt(body(*hit.document, library), folded);
    matches.push_back(std::move(match));
  }
  return matches;
}

QString ThoughtMentionIndex::excerpt(QStringView body, QStringView query) {
  qsizetype start = 0;
  const QString trimmedQuery = query.trimmed().toString();
  if (!trimmedQuery.isEmpty()) {
    const FoldedText folded = foldForMention(body);
    std::optional<qsizetype> anchor;
    const auto firstPlace = [&](QStringView needle) -> std::optional<qsizetype> {
      const QString foldedNeedle = foldedForMention(needle);
      if (foldedNeedle.isEmpty()) return std::nullopt;
      const qsizetype at = folded.text.indexOf(foldedNeedle);
      if (at < 0) return std::nullopt;
      return folded.start[static_cast<std::size_t>(at)];
    };
    anchor = firstPlace(trimmedQuery);
    if (!anchor)
      for (const QString& term : termsOf(trimmedQuery))
        if ((anchor = firstPlace(term))) break;
    if (anchor) {
      const std::vector<std::pair<qsizetype, qsizetype>> clusters = graphemeRanges(body.left(*anchor));
      const qsizetype lead = static_cast<qsizetype>(clusters.size());
      if (lead > kExcerptLead) start = clusters[static_cast<std::size_t>(lead - kExcerptLead)].first;
    }
  }
  const QStringView rest = body.mid(start);
  const QStringView taken = rest.left(graphemePrefixLength(rest, kExcerptLength));
  QString line;
  for (const QString& piece : termsOf(taken)) {
    if (!line.isEmpty()) line += u' ';
    line += piece;
  }
  if (start > 0) line.prepend(QChar(0x2026));
  return line;
}

} // namespace velmora
