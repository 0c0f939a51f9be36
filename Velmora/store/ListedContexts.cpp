/*
 * Keeps the groups of thoughts that share a listed thought's title key, updated from the
 * difference between two library values. follow() drives it: followThoughts() moves changed
 * thoughts between groups and in the tally, relist() then drops and adds groups for the listed
 * keys, and relabel() makes the labels of stale groups again. The order matters, since relist()
 * relies on the tally matching the library it is given. `thoughts_` is stored only after relist(),
 * which takes its absence to mean that there is no tally yet.
 */
#include "Velmora/store/ListedContexts.h"

#include "Velmora/store/ContextLabelParts.h"

#include "core/foundation/TitleKey.h"

#include <QHashFunctions>

#include <algorithm>
#include <unordered_map>

namespace velmora {

namespace {

std::uint32_t titleKeyHash(QStringView key) {
  return static_cast<std::uint32_t>(qHash(key, 0));
}

// The key a thought is grouped under; empty when it takes no part.
QString groupedKey(const Thought& thought) {
  return thought.trashed ? QString() : DestinationContexts::key(thought.title);
}

std::size_t tallyOf(const std::vector<std::uint32_t>& tally, std::uint32_t hash) {
  return static_cast<std::size_t>(std::ranges::count(tally, hash));
}

// Takes one entry of each of `hashes` out of the tally: a few by a search
// each, many in one pass.
void untally(std::vector<std::uint32_t>& tally, const std::vector<std::uint32_t>& hashes) {
  constexpr std::size_t kSearchedOneByOne = 8;
  if (hashes.size() <= kSearchedOneByOne) {
    for (const std::uint32_t hash : hashes)
      if (const auto found = std::ranges::find(tally, hash); found != tally.end()) {
        *found = tally.back();
        // The tally has no order, so its last entry fills the hole and nothing shifts: taking 5
        // out of [5, 9, 4] leaves [4, 9].
        tally.pop_back();
      }
    return;
  }
  std::unordered_map<std::uint32_t, std::size_t> pending;
  // Counts, not a set, so equal hashes go as often as they are given: with 7 given twice, two of
  // three 7s go and one stays.
  for (const std::uint32_t hash : hashes) ++pending[hash];
  std::erase_if(tally, [&](std::uint32_t hash) {
    const auto found = pending.find(hash);
    if (found == pending.end() || found->second == 0) return false;
    --found->second;
    return true;
  });
}

} // namespace

ListedContexts::ListedContexts(ContextDateStyle dates) : dates_(std::move(dates)) {}

const DestinationContexts& ListedContexts::follow(const Collection& library, const QSet<QString>& listed) {
  bool regrouped = false;
  if (!thoughts_) {
    regrouped = relist(library, listed);
  } else {
    // A listed thought's key changes only by a move.
    const bool moved = followThoughts(*thoughts_, library.thoughts);
    if (moved || listed != listed_) regrouped = relist(library, listed);
  }
  thoughts_ = library.thoughts;
  bool stale = regrouped;
  // followThoughts() can leave a group stale without relist() changing the groups, so both are
  // asked. A group that was only dropped sets `regrouped`, and relabel() must run for its labels
  // to go.
  for (const Group& group : std::as_const(groups_)) stale = stale || group.stale;
  if (stale) relabel(library);
  if (!workspaces_ || !(*workspaces_ == library.workspaces)) {
    contexts_.workspaces = savedWorkspaceLabels(library, false);
    workspaces_ = library.workspaces;
  }
  return contexts_;
}

void ListedContexts::walk(const Collection& library, const QSet<QString>& keys, bool tallying) {
  ++walks_;
  if (tallying) {
    tally_.clear();
    tally_.reserve(static_cast<std::size_t>(library.thoughts.size()));
  }
  // The keys given have no group yet, so this overwrites nothing. New groups start stale, which
  // makes relabel() build their labels.
  for (const QString& key : keys) groups_.insert(key, Group{});
  QString key;
  library.thoughts.forEach([&](const QString& id, const Thought& thought) {
    if (thought.trashed) return;
    // Must give the same key as groupedKey(), by whose hash followThoughts() later takes entries
    // out.
    titleKeyInto(thought.title, key);
    if (key.isEmpty()) return;
    if (tallying) tally_.push_back(titleKeyHash(key));
    if (keys.contains(key)) groups_[key].members.push_back(id);
  });
}

bool ListedContexts::followThoughts(const Collection::Thoughts& before, const Collection::Thoughts& after) {
  std::vector<std::uint32_t> gone;
  bool moved = false;
  const auto move = [&](const QString& id, const Thought* was, const Thought* is) {
    moved = true;
    // A change that leaves the key alone passes through both halves: the id leaves its group and
    // joins it again, and the group is marked stale.
    if (const QString from = was ? groupedKey(*was) : QString(); !from.isEmpty()) {
      gone.push_back(titleKeyHash(from));
      if (const auto group = groups_.find(from); group != groups_.end()) {
        std::erase(group->members, id);
        group->stale = true;
      }
    }
    if (const QString to = is ? groupedKey(*is) : QString(); !to.isEmpty()) {
      tally_.push_back(titleKeyHash(to));
      if (const auto group = groups_.find(to); group != groups_.end()) {
        group->members.push_back(id);
        group->stale = true;
      }
    }
  };
  Collection::Thoughts::diff(
      before, after, [&](const QString& id, const Thought& added) { move(id, nullptr, &added); },
      [&](const QString& id, const Thought& removed) { move(id, &removed, nullptr); },
      [&](const QString& id, const Thought& was, const Thought& is) {
        if (!labelsReadAlike(was, is)) move(id, &was, &is);
      });
  // Held back until the whole difference is seen, so many removals can share one pass.
  untally(tally_, gone);
  return moved;
}

bool ListedContexts::relist(const Collection& library, const QSet<QString>& listed) {
  listed_ = listed;
  // Each listed key with one of the listed thoughts that has it.
  QHash<QString, QString> keys;
  for (const QString& id : listed)
    if (const Thought* thought = library.thoughts.find(id))
      if (QString key = groupedKey(*thought); !key.isEmpty()) keys.insert(std::move(key), id);

  bool regrouped = false;
  for (auto group = groups_.begin(); group != groups_.end();) {
    if (keys.contains(group.key())) {
      ++group;
      continue;
    }
    group = groups_.erase(group);
    regrouped = true;
  }
  // Without a tally, each new key goes to `unknown`. With one, a count of 1 proves the thought is
  // alone; a count of 2 may be a shared title or two keys with one hash, and the walk compares the
  // keys themselves.
  const bool tallied = thoughts_.has_value();
  QSet<QString> unknown;
  for (auto key = keys.cbegin(); key != keys.cend(); ++key) {
    if (groups_.contains(key.key())) continue;
    regrouped = true;
    // The listed thought's own entry is the only one with its hash: no
    // other thought shares its key.
    if (tallied && tallyOf(tally_, titleKeyHash(key.key())) == 1)
      groups_.insert(key.key(), Group{{key.value()}, {}, true});
    else
      unknown.insert(key.key());
  }
  // The first call walks even with no key to look for, because the tally has to be made.
  if (!tallied || !unknown.isEmpty()) walk(library, unknown, !tallied);
  return regrouped;
}

void ListedContexts::relabel(const Collection& library) {
  contexts_.thoughts.clear();
  for (Group& group : groups_) {
    if (group.stale) {
      group.stale = false;
      std::vector<const Thought*> thoughts;
      thoughts.reserve(group.members.size());
      for (const QString& id : group.members)
        if (const Thought* thought = library.thoughts.find(id)) thoughts.push_back(thought);
      group.labels = sameTitleGroupLabels(std::move(thoughts), dates_);
    }
    contexts_.thoughts.insert(group.labels);
  }
}

} // namespace velmora
