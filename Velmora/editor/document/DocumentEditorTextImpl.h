#pragma once
// The inside of DocumentEditorText, shared by its reading and writing halves.

#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/document/TableParts.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <optional>
#include <vector>

class QTextTable;

namespace velmora {

// One of setAttributes, addAttributes, removeAttribute.
struct AttributeChange {
  enum class Kind { set, add, remove };
  Kind kind = Kind::set;
  EditorAttributes attributes;
  EditorKey key = EditorKey::blockID;

  // The change made to the paragraph part (or the character part) of a set.
  EditorAttributes applied(const EditorAttributes& old, bool paragraphPart) const;
  void applyTo(AttributedText& text, TextRange range) const;
};

// The table cell a paragraph's style lays out, if any.
std::optional<EditorTableCell> cellOf(const EditorAttributes& paragraph);
// A cell paragraph's attributes with its row moved by `delta`.
EditorAttributes withRowMoved(const EditorAttributes& paragraph, int delta);
// How many rows `changed` moves the cell paragraph `old` by, when that is
// all that differs between them (and not zero).
std::optional<int> rowMoveBetween(const EditorAttributes& old, const EditorAttributes& changed);

struct DocumentEditorText::Impl {
  Impl(DocumentEditorText* self, QTextDocument* document, const EditorAppearance& appearance);

  DocumentEditorText* self;
  QTextDocument* doc;
  DocumentFormats formats;
  QMetaObject::Connection contentsChange;
  int depth = 0;
  QTextCursor groupCursor;

  // ---- positions: editor text positions to document positions and back
  // The skipped blocks (fillers) are found once by a walk of every table,
  // then followed through each change: those after it move, and only the
  // blocks around it are looked at again.
  mutable bool mapDirty = true;
  // Inside setContent(), whose edit the fillers are read again after.
  int settingContent = 0;
  mutable std::vector<int> fillers; // positions of skipped blocks, ascending
  // Document positions whose blocks' filler state may have changed.
  mutable std::optional<std::pair<int, int>> staleFillers;
  void ensureMap() const;
  void followChange(int position, int removed, int added);
  // Qt tells of the changes made inside an edit block (a group's) only when
  // the block ends: until then every reading and writing in the group would
  // go by positions from before the change (at a joint: a cell's format on
  // the joint, one cell's text read as the next one's). An edit of ours that
  // the document has not told of yet is followed at once; the late telling,
  // which merges it with the rest of the block, has the map found again.
  void followAhead(int position, int removed, int added);
  quint64 changesTold = 0;
  bool followedAhead = false;
  void findAllFillers() const;
  void findFillersAround(int from, int to) const;
  bool isFillerBlock(const QTextBlock& block) const;
  qsizetype toDocument(qsizetype at) const;
  qsizetype fromDocument(int position) const;
  bool isFiller(const QTextBlock& block) const;
  // The paragraph holding `at`, remembered until the document changes: the
  // readers ask for one paragraph several times in a row.
  struct Located {
    quint64 generation = ~quint64(0);
    QTextBlock block;
    int position = 0;
    qsizetype start = 0;
    qsizetype textEnd = 0; // where its "\n" stands
  };
  mutable quint64 generation = 0;
  mutable Located located;
  const Located& locate(qsizetype at) const;
  QTextBlock blockAt(qsizetype at) const { return locate(at).block; }
  QTextBlock nextParagraph(QTextBlock block) const;
  QTextBlock previousParagraph(QTextBlock block) const;
  QTextBlock lastParagraph() const;
  qsizetype startOf(const QTextBlock& block) const { return fromDocument(block.position()); }
  static qsizetype textLength(const QTextBlock& block) { return block.length() - 1; }
  static bool inTable(const QTextBlock& block);

  // Paragraph after paragraph from the one holding a position, each with its
  // start, without asking the document for positions (a tree walk each).
  struct Walk {
    const Impl* impl;
    QTextBlock block; // the paragraph; invalid past the last
    int position = 0; // its document position
    qsizetype start = 0;
    QTextBlock next; // the paragraph after it, if any
    int nextPosition = 0;

    bool atLast() const { return !next.isValid(); }
    qsizetype textLength() const { return block.length() - 1; }
    void advance();
    void findNext();
  };
  Walk walkFrom(qsizetype at) const;

  // ---- attributes read from formats, cached by format index
  mutable std::vector<std::optional<EditorAttributes>> characterCache;
  mutable std::vector<std::optional<EditorAttributes>> paragraphCache;
  mutable QHash<quint64, EditorAttributes> mergedCache;
  // The same for cells of parts moved by a row offset (rowOffsetOf): by
  // format index and offset.
  struct MovedKey {
    int block = 0;
    int characters = 0;
    int offset = 0;
    int kind = 0; // 0 the paragraph alone, 1 with a fragment, 2 with its line end
    friend bool operator==(const MovedKey&, const MovedKey&) = default;
    friend size_t qHash(const MovedKey& key, size_t seed = 0) {
      return qHashMulti(seed, key.block, key.characters, key.offset, key.kind);
    }
  };
  mutable QHash<MovedKey, EditorAttributes> movedCache;
  const EditorAttributes& characterAttributes(int index, const std::function<QTextFormat()>& format) const;
  const EditorAttributes& fragmentAttributes(const QTextFragment& fragment) const;
  // The paragraph keys as the block's format holds them: a cell's row is
  // its part's row offset short of where it stands.
  const EditorAttributes& storedParagraphAttributes(const QTextBlock& block) const;
  // The rows the part holding `block` has moved by (0 outside a moved part).
  int rowOffsetOfBlock(const QTextBlock& block) const;
  const EditorAttributes& paragraphAttributes(const QTextBlock& block) const;
  // The same, the block's row offset already known.
  const EditorAttributes& paragraphAttributes(const QTextBlock& block, int offset) const;
  const EditorAttributes& movedAttributes(MovedKey key, const std::function<EditorAttributes()>& make) const;
  const EditorAttributes& lineCharacterAttributes(const QTextBlock& block) const;
  const EditorAttributes& textAttributes(const QTextBlock& block, const QTextFragment& fragment) const;
  const EditorAttributes& lineAttributes(const QTextBlock& block) const;
  // After the document dropped its formats (QTextDocument::clear()).
  void clearCaches();

  // ---- writing
  // The document reports every change to followChange(); this forgets what
  // was remembered of its paragraphs.
  void markChanged() { ++generation; }
  void change(TextRange range, const AttributeChange& change);
  // The parts whose every paragraph `settings` only move by one number of
  // rows are moved whole; those settings are marked done.
  void moveWholeParts(const std::vector<EditorText::AttributeSetting>& settings, std::vector<bool>& done);
  // Cells whose table changes shape inside an editing group, between two
  // document positions that follow the edits; written again when it ends.
  std::optional<std::pair<QTextCursor, QTextCursor>> regrouping;
  void regroupWhenTheGroupEnds(int from, int to);
  void regroupNow();
  // Rewrites the paragraphs around `range` (whole tables included) after
  // `edit` has changed their text, given with its offset.
  void rewrite(TextRange range, const std::function<void(AttributedText& span, qsizetype offset)>& edit);
  // Replaces document positions [from, to) (from a block's start to a block's
  // text end) by the paragraphs of `content`.
  void writeSpan(int from, int to, const AttributedText& content);

  // Qt lays a block out right under a table before it without the block's
  // own space above (a code block's frame, a paragraph's spacing after a
  // table): the table's space below stands in for it, the larger of the
  // table's own (its space above) and the block's. No table follows `block`
  // after a joint (it is a paragraph).
  static void fitTableAbove(const QTextBlock& block);
  // The same for the block after `table`; none, and the filler a joint,
  // where the next part of its table follows.
  static void fitBelow(QTextTable& table, bool joined);
  // Qt lays a table right under a block with the larger of the block's space
  // below and the table's space above, but a code block and a callout paint
  // into their space below: under them the table's space above comes on top
  // of the block's (as when a paragraph still stood between them), so the
  // controls over the table's top edge stay clear of the painting. None
  // where the part before of its table stands above.
  static void fitAbove(QTextTable& table, bool joined);
  // The same for the table after the paragraph `block`, if any.
  static void fitTableBelow(const QTextBlock& block);
  // The text table of the root frame holding `block`, and the table block a
  // text table shows (its first cell's). Qt finds the frame at a position
  // only from what it knew when the edit began: never for a table written
  // in the same edit.
  static QTextTable* tableOf(const QTextBlock& block);
  static QString blockIDOf(const QTextTable& table);
  static double tableMargin(const QTextTable& table);
  // Whether paragraphs `above` and `below`, one right after the other, are
  // cells of two parts of one table.
  static bool acrossJoint(const QTextBlock& above, const QTextBlock& below);
};

} // namespace velmora
