#pragma once
// Keeps the code paragraphs of one text document coloured by their
// language. Every change of the document restarts a 60 ms wait; then each
// code paragraph (a block whose kind is "code") among those the changes
// touched whose text or language changed since it was last painted is sent
// to the highlighter (every paragraph is looked at on the first refresh and
// after answers were dropped; a paragraph that only moved keeps its
// colours), and
// each answer, back on the GUI thread, paints the paragraph's tokens in
// CodeInk's colours.
//
// The colours are kept with the paragraph's document block (its user data)
// and drawn by the view over the layout's drawing (paintInk; the view
// leaves those paragraphs' characters to it, see BlockTextView::TextInk):
// they are never the document's character formats, so they are never
// saved, copied, decoded into blocks or recorded for undo, and painting
// starts no edit of the document. Nor are they the layout's formats, which
// would lay a long paragraph out again for every answer: colours move no
// glyph, so an answer only asks the views to draw the paragraph again.
// setAppearance() recolours every painted paragraph in the new appearance.
//
// An answer is dropped when a change came after the refresh that asked for
// it (the generation moved), when the document went away or grew shorter
// than the paragraph's place, or when the paragraph's text differs from the
// key; the newer refresh asks again (mostly answered from the cache). A
// paragraph whose characters were replaced, even by the same text, is
// painted again; one that stops being code is drawn in its own ink at once
// and loses its colours at the next refresh, and the first refresh of a
// presentation clears every paragraph's colours.
// While an input method composes in a paragraph the layout draws it, with
// the composition, and it is left alone until the composition ends.
//
// The paragraph's key is its text with its terminator ("\n") when it has
// one, and its stored language (the block metadata's "language"). Requests
// name the paragraph by its block id. GUI thread only.

#include "Velmora/blocks/CodeToken.h"
#include "Velmora/editor/document/EditorAppearance.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextLayout>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QPalette;
class QRectF;
class QTextBlock;
class QTextDocument;

namespace velmora {

class CodeSyntaxHighlighter;
class DelayedCall;
class DelayedCalls;

class CodeSyntaxPresentation {
public:
  static constexpr std::chrono::milliseconds kDelay{60};

  // The document, highlighter and delays must outlive the presentation's
  // pending work: owners keep all four together. `changed` runs after a
  // paragraph's colours were applied.
  CodeSyntaxPresentation(QTextDocument& document, CodeSyntaxHighlighter& highlighter, DelayedCalls& delays,
                         const EditorAppearance& appearance, std::function<void()> changed = {});
  ~CodeSyntaxPresentation();
  CodeSyntaxPresentation(const CodeSyntaxPresentation&) = delete;
  CodeSyntaxPresentation& operator=(const CodeSyntaxPresentation&) = delete;

  // A refresh after the wait (every call restarts it).
  void schedule();
  void refresh();
  void setAppearance(const EditorAppearance& appearance);
  // Everything is asked for and painted again (an input method's
  // composition may have replaced a paragraph's colours).
  void repaint();

  // The colours a paragraph is drawn in (what the last answer for it
  // painted), as ranges of its characters.
  static QList<QTextLayout::FormatRange> colours(const QTextBlock& block);
  // The paragraphs drawn in colour now, as (position, length) of their
  // document blocks in document order; a composing paragraph is not.
  std::vector<std::pair<int, int>> inkedParagraphs() const;
  // Draws the characters of those paragraphs within `dirty` (document
  // coordinates), each in its colour, the others in the paragraph's ink
  // (`palette`'s text colour when it has none).
  void paintInk(QPainter& painter, const QRectF& dirty, const QPalette& palette) const;

  std::uint64_t generation() const { return generation_; }
  // How many paragraphs hold the colours of an answer.
  qsizetype paintedParagraphs() const { return applied_.size(); }

private:
  struct Link {
    CodeSyntaxPresentation* presentation = nullptr;
  };
  struct Painted {
    CodeSyntaxKey key;
    CodeTokens tokens;
  };
  using Range = std::pair<int, int>;
  class Ink;
  // The colours alive in the document's blocks.
  struct Registry {
    std::vector<Ink*> inks;
  };

  // Sends a code paragraph to the highlighter unless it holds the colours of
  // its key; `seen` gathers the paragraphs looked at.
  void ask(const QTextBlock& block, std::uint64_t generation, QSet<QString>& seen);
  void apply(std::uint64_t generation, Range range, const QString& paragraph, const CodeSyntaxKey& key,
             CodeTokens tokens);
  void paint(const QTextBlock& block, const CodeTokens& tokens);
  // Widens the span of characters changed since the last refresh.
  void touch(int position, int removed, int added);
  void forgetTouched(int position, int added);

  QPointer<QTextDocument> document_;
  CodeSyntaxHighlighter& highlighter_;
  DelayedCalls& delays_;
  EditorAppearance appearance_;
  std::function<void()> changed_;
  std::unique_ptr<DelayedCall> pending_;
  std::uint64_t generation_ = 0;
  bool needsReset_ = true;
  // What the next refresh looks at: every paragraph, or those of the
  // characters changed since the last one (none: nothing changed).
  bool wholeDocument_ = true;
  std::optional<Range> touched_;
  // The paragraphs asked for whose answers have not been painted yet.
  QSet<QString> awaiting_;
  // What each paragraph (by its block id) was painted from.
  QHash<QString, Painted> applied_;
  std::shared_ptr<Registry> inks_;
  QMetaObject::Connection watching_;
  // The answers' way back, and the client the highlighter knows: it expires
  // with the presentation.
  std::shared_ptr<Link> link_;
};

} // namespace velmora
