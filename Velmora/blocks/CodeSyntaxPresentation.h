#pragma once
// Keeps the code paragraphs of one text document coloured by their
// language. Every change of the document restarts a 60 ms wait; then each
// code paragraph (a block whose kind is "code") whose text, language or
// place changed since it was last painted is sent to the highlighter, and
// each answer, back on the GUI thread, paints the paragraph's tokens in
// CodeInk's colours.
//
// The colours are layout formats of the paragraph (QTextLayout::setFormats,
// as QSyntaxHighlighter draws): they change how the text is drawn, never the
// document's character formats, so they are never saved, copied, decoded
// into blocks or recorded for undo, and painting starts no edit of the
// document. Qt's colours do not follow the appearance by themselves:
// setAppearance() paints every paragraph again in the new one.
//
// An answer is dropped when a change came after the refresh that asked for
// it (the generation moved), when the document went away or grew shorter
// than the paragraph's place, or when the paragraph's text differs from the
// key; the newer refresh asks again (mostly answered from the cache). A
// paragraph whose characters were replaced, even by the same text, is
// painted again; one that stops being code keeps what it had, except that
// the first refresh of a presentation clears every paragraph's colours.
// While an input method composes in a paragraph its formats are the input
// method's, and it is left alone until the composition ends.
//
// The paragraph's key is its text with its terminator ("\n") when it has
// one, and its stored language (the block metadata's "language"). Requests
// name the paragraph by its block id. GUI thread only.

#include "Velmora/blocks/CodeToken.h"
#include "Velmora/editor/EditorAppearance.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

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

  void apply(std::uint64_t generation, Range range, const CodeSyntaxKey& key, CodeTokens tokens);
  void paint(const QTextBlock& block, const CodeTokens& tokens);
  void forgetTouched(int position, int added);

  QPointer<QTextDocument> document_;
  CodeSyntaxHighlighter& highlighter_;
  DelayedCalls& delays_;
  EditorAppearance appearance_;
  std::function<void()> changed_;
  std::unique_ptr<DelayedCall> pending_;
  std::uint64_t generation_ = 0;
  bool needsReset_ = true;
  QHash<Range, Painted> applied_;
  QMetaObject::Connection watching_;
  // The answers' way back, and the client the highlighter knows: it expires
  // with the presentation.
  std::shared_ptr<Link> link_;
};

} // namespace velmora
