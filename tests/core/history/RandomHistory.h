/*
 * Produces reproducible test data from a seed. randomSequence() takes a first library from
 * RandomEditor::start(), then repeatedly passes the latest state to next() and stores the new
 * state along with the entry computed from the pair. Choices come from one generator and ids from
 * one counter, both kept in the editor, so adding, removing or reordering a draw changes what
 * existing seeds produce from that point on.
 */
#pragma once
// Random edit sequences on a small library, for the history's property tests:
// each state is one to three random edits after the one before, normalised the
// way the library keeps itself (a current location index and rebuilt reference
// connections), with the entry between each two states.

#include "core/history/EntryComputation.h"
#include "core/model/ThoughtReferences.h"

#include "tests/core/history/HistoryTesting.h"
#include "tests/core/model/RecordJson.h"

#include <algorithm>
#include <random>
#include <vector>

namespace velmora::testing {

class RandomEditor {
public:
  explicit RandomEditor(unsigned seed) : random_(seed) {}

  Collection start() {
    Collection l;
    for (int t = 0; t < 3; ++t) addThought(l);
    Workspace w = workspace(newID());
    w.cards.push_back(card(ContentRef::thought(anyKey(l.thoughts))));
    l.workspaces.set(w.id, w);
    normalise(l);
    return l;
  }

  // One to three random edits, then normalised.
  Collection next(Collection l) {
    const int edits = pick(1, 3);
    for (int i = 0; i < edits; ++i) editOnce(l);
    normalise(l);
    return l;
  }

private:
  // Both bounds are included, and low must not exceed high, so callers picking from a list check
  // first that it is not empty. The distribution's results may differ between standard libraries,
  // so a seed is only repeatable with the same one.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // Deterministic UUID-shaped ids, so that thought links resolve.
  QString newID() {
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(++counter_, 8, 16, QChar('0')).toUpper();
  }

  // Gives an empty key for an empty map, without using up a draw. Random edits can remove the last
  // thought, block or workspace, and edit() then finds nothing under the empty key and does
  // nothing.
  template <class V>
  QString anyKey(const PersistentMap<QString, V>& map) {
    if (map.empty()) return {};
    int skip = pick(0, int(map.size()) - 1);
    for (const auto& [key, value] : map)
      if (skip-- == 0) return key;
    return {};
  }

  void addThought(Collection& l) {
    Thought t = thought(newID(), {}, QStringLiteral("Thought %1").arg(counter_));
    for (int b = pick(1, 3); b > 0; --b) {
      const Block block = paragraph(newID(), QStringLiteral("text %1").arg(counter_));
      l.blocks.set(block.id, block);
      t.blocks.push_back(block.id);
    }
    l.thoughts.set(t.id, t);
  }

  void editOnce(Collection& l) {
    // The three keys are drawn before the kind of edit is known, so these draws happen whichever
    // case follows.
    const QString t = anyKey(l.thoughts);
    const QString b = anyKey(l.blocks);
    const QString w = anyKey(l.workspaces);
    switch (pick(0, 15)) {
    case 0: edit(l.blocks, b, [&](Block& x) { x.text += QChar(u'a' + pick(0, 25)); }); break;
    case 1: edit(l.blocks, b, [&](Block& x) { x.kind = BlockKind::todo, x.checked = !x.checked; }); break;
    case 2:
      edit(l.blocks, b, [&](Block& x) {
        TaskPlanning p = x.task.value_or(TaskPlanning::make(false, Timestamp{double(pick(1, 9))}));
        p.planned = TaskDay{2025, pick(1, 12), pick(1, 28)};
        x.task = p;
      });
      break;
    case 3:
      edit(l.blocks, b, [&](Block& x) {
        const QString target = anyKey(l.thoughts);
        // The link sits on one added object replacement character: a text of length 6 grows to 7
        // and the mark covers position 6 with length 1. The target may be the thought that holds
        // the block itself.
        x.text += QChar(0xFFFC);
        TextMark mark{x.text.size() - 1, 1};
        mark.link = "velmora://thought/" + target;
        x.marks.push_back(mark);
      });
      break;
    case 4:
      edit(l.thoughts, t, [&](Thought& x) {
        const Block block = paragraph(newID(), "new");
        l.blocks.set(block.id, block);
        // The position may equal the size, which appends the block.
        x.blocks.insert(x.blocks.begin() + pick(0, int(x.blocks.size())), block.id);
      });
      break;
    case 5:
      edit(l.thoughts, t, [&](Thought& x) {
        if (x.blocks.empty()) return;
        const auto at = x.blocks.begin() + pick(0, int(x.blocks.size()) - 1);
        // The record and its trash date go before the list entry is erased, because the iterator
        // supplies the id for both removals.
        l.blocks.remove(*at);
        l.trashBlocks.remove(*at);
        x.blocks.erase(at);
      });
      break;
    case 6: addThought(l); break;
    case 7:
      if (const Thought* x = l.thoughts.find(t)) {
        // The blocks go first, since x points into the thought map and must not be used once the
        // thought is removed. Cards that show the thought stay on their canvases.
        for (const QString& id : x->blocks) l.blocks.remove(id), l.trashBlocks.remove(id);
        l.thoughts.remove(t);
      }
      break;
    case 8:
      edit(l.thoughts, t, [&](Thought& x) {
        x.title = QStringLiteral("Renamed %1").arg(pick(0, 99));
        if (pick(0, 1)) x.titleIsUserChosen = true;
        // One time in three the trash date is toggled: set when absent, cleared when present.
        if (pick(0, 2) == 0) x.trashed = x.trashed ? std::nullopt : std::optional(Timestamp{double(pick(1, 99))});
      });
      break;
    case 9:
      if (!b.isEmpty()) {
        if (l.trashBlocks.contains(b))
          l.trashBlocks.remove(b);
        else
          l.trashBlocks.set(b, {double(pick(1, 99))});
      }
      break;
    case 10: {
      const QString other = anyKey(l.thoughts);
      if (t.isEmpty() || other == t) break;
      const Connection c{ContentRef::thought(t), ContentRef::thought(other)};
      // A manual connection under this id is removed. Otherwise a new one is stored, which also
      // replaces a connection that is not manual.
      if (l.connections.contains(c.id()) && l.connections.find(c.id())->isManual())
        l.connections.remove(c.id());
      else
        l.connections.set(c.id(), c);
      break;
    }
    case 11:
      edit(l.workspaces, w, [&](Workspace& x) {
        x.title = QStringLiteral("Canvas %1").arg(pick(0, 99));
        x.curated = !x.curated;
        if (pick(0, 1)) x.center = ContentRef::thought(t);
        if (pick(0, 1)) x.excluded.insert(ContentRef::block(b));
      });
      break;
    case 12:
      edit(l.workspaces, w, [&](Workspace& x) {
        if (x.cards.empty()) return;
        Card& c = x.cards[std::size_t(pick(0, int(x.cards.size()) - 1))];
        c.x = pick(0, 500), c.kept = !c.kept, c.manuallyPlaced = true;
      });
      break;
    case 13:
      edit(l.workspaces, w, [&](Workspace& x) {
        const ContentRef ref = pick(0, 1) ? ContentRef::thought(t) : ContentRef::block(b);
        // A second card for the same content is never added, so a reference identifies one card on
        // a canvas.
        const bool onCanvas = std::any_of(x.cards.begin(), x.cards.end(), [&](const Card& c) { return c.ref == ref; });
        if (!onCanvas) x.cards.push_back(card(ref, pick(0, 500), pick(0, 500)));
      });
      break;
    case 14:
      edit(l.workspaces, w, [&](Workspace& x) {
        if (!x.cards.empty()) x.cards.pop_back();
      });
      break;
    case 15:
      // With no workspace left this always creates one, so later canvas edits have something to
      // work on again.
      if (pick(0, 1) && !w.isEmpty()) {
        l.workspaces.remove(w);
      } else {
        Workspace x = workspace(newID(), {card(ContentRef::thought(t))});
        x.trashed = pick(0, 1) ? std::optional(Timestamp{7}) : std::nullopt;
        l.workspaces.set(x.id, x);
      }
      break;
    }
  }

  static void normalise(Collection& l) {
    reindex(l);
    rebuildNativeReferences(l);
  }

  std::mt19937 random_;
  int counter_ = 0;
};

// There is one more state than there are entries: entries[i] leads from states[i] to states[i +
// 1], so 12 steps give 13 states.
struct Sequence {
  std::vector<Collection> states;
  std::vector<HistoryEntry> entries;
};

inline Sequence randomSequence(unsigned seed, int steps) {
  RandomEditor editor(seed);
  Sequence s;
  s.states.push_back(editor.start());
  for (int i = 0; i < steps; ++i) {
    s.states.push_back(editor.next(s.states.back()));
    // The new state is already stored, so index i is the state before the step and back() the one
    // after it.
    s.entries.push_back(historyEntryBetween(s.states[std::size_t(i)], s.states.back(), "Step", "k", {double(i)}));
  }
  return s;
}

} // namespace velmora::testing
