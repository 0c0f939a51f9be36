/*
 * Keeps a string and its list of attribute runs in step. An edit inside the text splits the runs
 * at both edges of its range, changes or swaps the runs between them, then joins neighbours that
 * became equal, so the runs stay sorted, without gaps and as long as possible. Lookups rely on
 * that order, since they search by run start. The last paragraph's attributes are held apart from
 * the runs, and range edits leave them alone.
 */
#include "Velmora/editor/document/AttributedText.h"

#include <algorithm>

namespace velmora {

void AttributedText::append(QStringView text, const EditorAttributes& attributes) {
  // An empty run would break the rule that each run covers characters, so the attributes of an
  // empty text are dropped.
  if (text.isEmpty()) return;
  const qsizetype start = text_.size();
  text_.append(text);
  if (!runs_.empty() && runs_.back().attributes == attributes) {
    runs_.back().length += text.size();
  } else {
    runs_.push_back(Run{start, text.size(), attributes});
  }
}

void AttributedText::append(const AttributedText& other) {
  const qsizetype shift = text_.size();
  text_.append(other.text_);
  for (const Run& run : other.runs_) {
    if (!runs_.empty() && runs_.back().attributes == run.attributes) {
      runs_.back().length += run.length;
    } else {
      runs_.push_back(Run{run.start + shift, run.length, run.attributes});
    }
  }
  // Taken over even when the other text is empty.
  trailing_ = other.trailing_;
}

// Finds the first run that starts after the position and steps back one. With starts 0, 5 and 9,
// position 7 finds index 2 and returns 1. The result is -1 for a negative position or when there
// are no runs, and the last run for a position past the end.
qsizetype AttributedText::runIndexAt(qsizetype at) const {
  const auto it = std::upper_bound(runs_.begin(), runs_.end(), at,
                                   [](qsizetype position, const Run& run) { return position < run.start; });
  return (it - runs_.begin()) - 1;
}

const EditorAttributes& AttributedText::attributesAt(qsizetype at, TextRange* run) const {
  // Static because it is returned by reference. A reference into the runs, in contrast, holds only
  // until the next edit.
  static const EditorAttributes none;
  if (at < 0 || at >= text_.size()) {
    if (run) *run = {at, 0};
    return none;
  }
  const Run& found = runs_[static_cast<std::size_t>(runIndexAt(at))];
  if (run) *run = found.range();
  return found.attributes;
}

void AttributedText::forEachRun(TextRange range, const RunVisitor& visit) const {
  if (range.length <= 0 || runs_.empty()) return;
  const qsizetype end = std::min(range.end(), text_.size());
  // A negative location gives index -1, so the walk starts at run 0.
  for (auto i = static_cast<std::size_t>(std::max<qsizetype>(runIndexAt(range.location), 0));
       i < runs_.size() && runs_[i].start < end; ++i) {
    const qsizetype from = std::max(runs_[i].start, range.location);
    const qsizetype to = std::min(runs_[i].start + runs_[i].length, end);
    // A range that starts past the end of the text still reaches the last run; its clipped part is
    // empty and isn't visited.
    if (to > from && !visit(runs_[i].attributes, {from, to - from})) return;
  }
}

// Splitting a run of 0 to 5 at 3 leaves lengths 3 and 2 and returns the second one's index. The
// position must not be negative.
qsizetype AttributedText::splitAt(qsizetype at) {
  if (at >= text_.size()) return static_cast<qsizetype>(runs_.size());
  const qsizetype index = runIndexAt(at);
  Run& run = runs_[static_cast<std::size_t>(index)];
  if (run.start == at) return index;
  // The tail is built before the run is shortened, because it needs the old length. The reference
  // to the run must not be used after the insert, which may move the runs.
  Run tail{at, run.start + run.length - at, run.attributes};
  run.length = at - run.start;
  runs_.insert(runs_.begin() + index + 1, std::move(tail));
  return index + 1;
}

// Callers pass first - 1 and one past the last run without checking; clamping covers both ends of
// the list.
void AttributedText::mergeRuns(qsizetype from, qsizetype to) {
  from = std::max<qsizetype>(from, 0);
  to = std::min<qsizetype>(to, static_cast<qsizetype>(runs_.size()) - 1);
  // Goes backwards, so erasing a run doesn't shift the indices still to be visited.
  for (qsizetype i = to; i > from; --i) {
    Run& left = runs_[static_cast<std::size_t>(i - 1)];
    const Run& right = runs_[static_cast<std::size_t>(i)];
    if (left.attributes == right.attributes) {
      left.length += right.length;
      runs_.erase(runs_.begin() + i);
    }
  }
}

template <class Change>
void AttributedText::changeRuns(TextRange range, Change&& change) {
  const qsizetype from = std::max<qsizetype>(range.location, 0);
  const qsizetype to = std::min(range.end(), text_.size());
  if (to <= from) return;
  const qsizetype first = splitAt(from);
  // Split second: a cut at the end adds a run only behind the first index, which stays valid. The
  // other way round, the first cut could shift this index.
  const qsizetype last = splitAt(to); // one past
  for (qsizetype i = first; i < last; ++i) change(runs_[static_cast<std::size_t>(i)].attributes);
  // Covers both seams and the runs between, which the change may have made equal.
  mergeRuns(first - 1, last);
}

void AttributedText::setAttributes(TextRange range, const EditorAttributes& attributes) {
  changeRuns(range, [&](EditorAttributes& run) { run = attributes; });
}

void AttributedText::addAttribute(TextRange range, EditorKey key, const QVariant& value) {
  changeRuns(range, [&](EditorAttributes& run) { run.set(key, value); });
}

void AttributedText::addAttributes(TextRange range, const EditorAttributes& attributes) {
  changeRuns(range, [&](EditorAttributes& run) { run.add(attributes); });
}

void AttributedText::removeAttribute(TextRange range, EditorKey key) {
  changeRuns(range, [&](EditorAttributes& run) { run.remove(key); });
}

// Both ends are clamped, so an empty or reversed range inserts at its start. The splits and the
// run changes come before the text changes, because splitAt compares with the text's current
// length.
void AttributedText::replace(TextRange range, const AttributedText& replacement) {
  const qsizetype from = std::clamp<qsizetype>(range.location, 0, text_.size());
  const qsizetype to = std::clamp<qsizetype>(range.end(), from, text_.size());
  const qsizetype first = splitAt(from);
  const qsizetype last = splitAt(to);
  runs_.erase(runs_.begin() + first, runs_.begin() + last);
  std::vector<Run> inserted;
  inserted.reserve(replacement.runs_.size());
  for (const Run& run : replacement.runs_) inserted.push_back(Run{run.start + from, run.length, run.attributes});
  runs_.insert(runs_.begin() + first, inserted.begin(), inserted.end());
  // Replacing 2 characters by 5 moves every later run by 3.
  const qsizetype shift = replacement.length() - (to - from);
  const qsizetype after = first + static_cast<qsizetype>(inserted.size());
  for (auto i = static_cast<std::size_t>(after); i < runs_.size(); ++i) runs_[i].start += shift;
  text_.replace(from, to - from, replacement.text_);
  // The rear seam goes first: a join at the front would erase a run and make this index wrong.
  mergeRuns(after - 1, after);
  mergeRuns(first - 1, first);
}

AttributedText AttributedText::mid(TextRange range) const {
  AttributedText part;
  const qsizetype from = std::clamp<qsizetype>(range.location, 0, text_.size());
  const qsizetype to = std::clamp<qsizetype>(range.end(), from, text_.size());
  forEachRun({from, to - from}, [&](const EditorAttributes& attributes, TextRange run) {
    part.append(QStringView(text_).mid(run.location, run.length), attributes);
    return true;
  });
  // The last paragraph's line ends at the next "\n", or is our own last one.
  const qsizetype lineEnd = text_.indexOf(u'\n', to);
  part.trailing_ = lineEnd >= 0 ? attributesAt(lineEnd) : trailing_;
  return part;
}

} // namespace velmora
