#include "Velmora/blocks/CodeSyntaxPresentation.h"

#include "Velmora/blocks/CodeInk.h"
#include "Velmora/blocks/CodeSyntaxEngine.h"
#include "Velmora/editor/WritingBlockMetadata.h"
#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/editor/input/EditorKeys.h"
#include "Velmora/store/DelayedCalls.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace velmora {

namespace {

bool isCodeParagraph(const QTextBlock& block) {
  return block.blockFormat().property(static_cast<int>(EditorKey::blockKind)).toString() == u"code";
}

std::optional<QString> languageOf(const QTextBlock& block) {
  const QVariant metadata = block.blockFormat().property(static_cast<int>(EditorKey::writingMetadata));
  if (metadata.metaType() != QMetaType::fromType<QByteArray>()) return std::nullopt;
  Block probe;
  probe.kind = BlockKind::code;
  WritingBlockMetadata::restore(metadata.toByteArray(), probe);
  return probe.codeLanguage();
}

// The paragraph as the editor's text holds it: with its line feed, unless
// it is the document's last.
QString sourceOf(const QTextBlock& block) {
  return block.next().isValid() ? block.text() + u'\n' : block.text();
}

bool composing(const QTextBlock& block) {
  const QTextLayout* layout = block.layout();
  return layout && !layout->preeditAreaText().isEmpty();
}

} // namespace

// The colours a paragraph is drawn in, kept with its document block (so
// they follow it as text before it changes, and go with it): runs of
// characters, in order and without overlaps, each with one scope. They
// stay through edits of the paragraph until its next answer, as drawn
// before.
class CodeSyntaxPresentation::Ink final : public QTextBlockUserData {
public:
  struct Run {
    int start = 0;
    int end = 0;
    int scope = 0;
  };

  // The ink knows its paragraph by the document's handle of it, never by a
  // cursor: a cursor kept in a block's user data outlives its bookkeeping
  // when QTextDocument::clear() deletes the blocks (clear() puts back the
  // document's list of cursors afterwards, the deleted one included, and
  // the next edit writes through it). The handle stays this paragraph's for
  // as long as the paragraph holds the ink: both go together.
  Ink(std::shared_ptr<Registry> registry, QTextBlock paragraph)
      : registry_(std::move(registry)), paragraph_(std::move(paragraph)) {
    registry_->inks.push_back(this);
  }
  ~Ink() override { std::erase(registry_->inks, this); }

  // Later tokens win where tokens overlap; tokens past the paragraph's
  // `length` are left out.
  void setTokens(const CodeTokens& tokens, int length, const EditorAppearance& appearance) {
    std::vector<int> scopeAt(static_cast<std::size_t>(length), -1);
    scopes_.clear();
    for (const CodeToken& token : tokens) {
      if (token.location < 0 || token.length <= 0 || token.end() > length) continue;
      auto found = std::ranges::find(scopes_, token.scope);
      if (found == scopes_.end()) found = scopes_.insert(scopes_.end(), token.scope);
      const int scope = static_cast<int>(found - scopes_.begin());
      std::fill(scopeAt.begin() + token.location, scopeAt.begin() + token.end(), scope);
    }
    runs_.clear();
    for (int i = 0; i < length;) {
      int j = i + 1;
      while (j < length && scopeAt[static_cast<std::size_t>(j)] == scopeAt[static_cast<std::size_t>(i)]) ++j;
      if (scopeAt[static_cast<std::size_t>(i)] >= 0) runs_.push_back({i, j, scopeAt[static_cast<std::size_t>(i)]});
      i = j;
    }
    recolour(appearance);
  }
  void recolour(const EditorAppearance& appearance) {
    colours_.clear();
    for (const QString& scope : scopes_) colours_.push_back(CodeInk::color(scope, appearance));
  }

  // The paragraph holding this ink (it moves with the text before it).
  QTextBlock paragraph() const {
    return paragraph_.isValid() && paragraph_.userData() == this ? paragraph_ : QTextBlock();
  }
  // Whether the paragraph is code still; read again only when its block
  // format changed (a document's formats are never altered in place, so one
  // format index is one kind), not at every paint.
  bool paragraphIsCode(const QTextBlock& block) const {
    const int format = block.blockFormatIndex();
    if (format != checkedFormat_) {
      checkedFormat_ = format;
      code_ = isCodeParagraph(block);
    }
    return code_;
  }
  const std::vector<Run>& runs() const { return runs_; }
  const QColor& colour(int scope) const { return colours_[static_cast<std::size_t>(scope)]; }
  bool heldBy(const std::shared_ptr<Registry>& registry) const { return registry_ == registry; }

private:
  std::shared_ptr<Registry> registry_;
  QTextBlock paragraph_;
  std::vector<QString> scopes_;
  std::vector<QColor> colours_;
  std::vector<Run> runs_;
  mutable int checkedFormat_ = -1;
  mutable bool code_ = false;
};

CodeSyntaxPresentation::CodeSyntaxPresentation(QTextDocument& document, CodeSyntaxHighlighter& highlighter,
                                               DelayedCalls& delays, const EditorAppearance& appearance,
                                               std::function<void()> changed)
    : document_(&document),
      highlighter_(highlighter),
      delays_(delays),
      appearance_(appearance),
      changed_(std::move(changed)),
      inks_(std::make_shared<Registry>()),
      link_(std::make_shared<Link>(Link{this})) {
  watching_ = QObject::connect(&document, &QTextDocument::contentsChange, &document,
                               [this](int position, int removed, int added) {
                                 touch(position, removed, added);
                                 forgetTouched(position, added);
                                 schedule();
                               });
  schedule();
}

CodeSyntaxPresentation::~CodeSyntaxPresentation() {
  QObject::disconnect(watching_);
  pending_.reset();
  link_->presentation = nullptr;
  const void* client = link_.get();
  link_.reset();
  highlighter_.release(client);
}

void CodeSyntaxPresentation::schedule() {
  ++generation_;
  pending_ = delays_.after(kDelay, [this] {
    pending_.reset();
    refresh();
  });
}

void CodeSyntaxPresentation::refresh() {
  if (!document_) return;
  if (needsReset_) {
    // Colours a presentation before this one left are not this one's.
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
      if (dynamic_cast<Ink*>(block.userData())) paint(block, {});
    needsReset_ = false;
    wholeDocument_ = true;
  }
  // Only the paragraphs the changes since the last refresh touched can have
  // become code, stopped being code or changed their text or language; the
  // others keep what they were painted with (their colours move with them).
  // Every paragraph is looked at again while answers asked for before may
  // have been dropped (a change came before them).
  const bool whole = wholeDocument_ || !awaiting_.isEmpty() || !touched_;
  const int end = document_->characterCount() - 1;
  QTextBlock block = whole ? document_->begin() : document_->findBlock(std::min(touched_->first, end));
  const QTextBlock last = whole ? QTextBlock() : document_->findBlock(std::min(touched_->second, end));
  wholeDocument_ = false;
  touched_.reset();
  awaiting_.clear();
  const std::uint64_t generation = generation_;
  QSet<QString> seen;
  for (; block.isValid(); block = block.next()) {
    const bool code = isCodeParagraph(block);
    // Colours go with the code: a paragraph that is code no more (an undo
    // changed its kind in place) drops what it kept.
    if (!code && dynamic_cast<Ink*>(block.userData())) paint(block, {});
    if (code && !composing(block)) ask(block, generation, seen);
    if (!whole && block == last) break;
  }
  if (whole) applied_.removeIf([&seen](const auto& entry) { return !seen.contains(entry.key()); });
}

void CodeSyntaxPresentation::ask(const QTextBlock& block, std::uint64_t generation, QSet<QString>& seen) {
  const Range range{block.position(), block.length()};
  CodeSyntaxKey key{sourceOf(block), languageOf(block)};
  QString paragraph = block.blockFormat().property(static_cast<int>(EditorKey::blockID)).toString();
  if (paragraph.isEmpty()) paragraph = QString::number(range.first);
  seen.insert(paragraph);
  // Painted from this key already, and still holding its colours (a
  // paragraph written again loses them).
  if (const auto painted = applied_.constFind(paragraph);
      painted != applied_.constEnd() && painted->key == key &&
      (painted->tokens.empty() || dynamic_cast<Ink*>(block.userData())))
    return;
  awaiting_.insert(paragraph);
  std::weak_ptr<Link> link = link_;
  highlighter_.highlight({key, std::static_pointer_cast<const void>(link_), paragraph, generation},
                         [link, generation, range, paragraph, key](CodeTokens tokens) {
                           QCoreApplication* application = QCoreApplication::instance();
                           if (!application) return;
                           QMetaObject::invokeMethod(
                               application,
                               [link, generation, range, paragraph, key, tokens = std::move(tokens)]() mutable {
                                 if (const std::shared_ptr<Link> alive = link.lock(); alive && alive->presentation)
                                   alive->presentation->apply(generation, range, paragraph, key, std::move(tokens));
                               },
                               Qt::QueuedConnection);
                         });
}

void CodeSyntaxPresentation::apply(std::uint64_t generation, Range range, const QString& paragraph,
                                   const CodeSyntaxKey& key, CodeTokens tokens) {
  if (generation != generation_ || !document_) return;
  if (document_->characterCount() < range.first + range.second) return;
  const QTextBlock block = document_->findBlock(range.first);
  if (!block.isValid() || block.position() != range.first || block.length() != range.second) return;
  if (sourceOf(block) != key.source || composing(block)) return;
  paint(block, tokens);
  awaiting_.remove(paragraph);
  applied_.insert(paragraph, {key, std::move(tokens)});
  if (changed_) changed_();
}

void CodeSyntaxPresentation::paint(const QTextBlock& block, const CodeTokens& tokens) {
  auto* ink = dynamic_cast<Ink*>(block.userData());
  // Another presentation's colours are replaced, never taken over.
  if (ink && !ink->heldBy(inks_)) {
    QTextBlock(block).setUserData(nullptr);
    ink = nullptr;
  }
  if (tokens.empty()) {
    if (!ink) return;
    QTextBlock(block).setUserData(nullptr);
  } else {
    if (!ink) {
      ink = new Ink(inks_, block);
      QTextBlock(block).setUserData(ink);
    }
    ink->setTokens(tokens, block.length(), appearance_);
  }
  // Colours move no glyph: the paragraph keeps its lines and is only drawn
  // again.
  if (QAbstractTextDocumentLayout* layout = document_->documentLayout()) Q_EMIT layout->updateBlock(block);
}

QList<QTextLayout::FormatRange> CodeSyntaxPresentation::colours(const QTextBlock& block) {
  QList<QTextLayout::FormatRange> ranges;
  const auto* ink = dynamic_cast<const Ink*>(block.userData());
  if (!ink) return ranges;
  for (const Ink::Run& run : ink->runs()) {
    QTextLayout::FormatRange range;
    range.start = run.start;
    range.length = run.end - run.start;
    range.format.setForeground(ink->colour(run.scope));
    ranges.append(std::move(range));
  }
  return ranges;
}

std::vector<std::pair<int, int>> CodeSyntaxPresentation::inkedParagraphs() const {
  std::vector<std::pair<int, int>> paragraphs;
  if (!document_) return paragraphs;
  for (const Ink* ink : inks_->inks) {
    const QTextBlock block = ink->paragraph();
    // An input method's composition is drawn by the layout, with its text;
    // a paragraph that is code no more is drawn in its own ink at once.
    if (!block.isValid() || !ink->paragraphIsCode(block) || composing(block)) continue;
    paragraphs.emplace_back(block.position(), block.length());
  }
  std::ranges::sort(paragraphs);
  return paragraphs;
}

void CodeSyntaxPresentation::paintInk(QPainter& painter, const QRectF& dirty, const QPalette& palette) const {
  if (!document_) return;
  const QColor plain = palette.color(QPalette::Text);
  for (const auto& [position, length] : inkedParagraphs()) {
    const QTextBlock block = document_->findBlock(position);
    const auto* ink = static_cast<const Ink*>(block.userData());
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) continue;
    // A paragraph's place within its frame is never lower than its place in
    // the document: those below the dirty rectangle are passed over without
    // the look-up that places them.
    if (layout->position().y() > dirty.bottom()) continue;
    const QPointF origin = layoutOrigin(*document_, block);
    if (origin.y() > dirty.bottom() || origin.y() + layout->boundingRect().bottom() < dirty.top()) continue;
    // The ink of the characters no token covers: the paragraph's own.
    QColor own = plain;
    if (const QTextBlock::iterator first = block.begin(); !first.atEnd()) {
      const QBrush brush = first.fragment().charFormat().foreground();
      if (brush.style() != Qt::NoBrush) own = brush.color();
    }
    const std::vector<Ink::Run>& runs = ink->runs();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const double top = origin.y() + line.y();
      if (top > dirty.bottom()) break;
      if (top + line.height() < dirty.top()) continue;
      const int from = line.textStart();
      const int to = from + line.textLength();
      auto draw = [&](int start, int end, const QColor& colour) {
        if (end <= start) return;
        painter.setPen(colour);
        for (const QGlyphRun& glyphs : line.glyphRuns(start, end - start)) painter.drawGlyphRun(origin, glyphs);
      };
      auto run = std::ranges::lower_bound(runs, from, {}, [](const Ink::Run& r) { return r.end; });
      if (run != runs.end() && run->end == from) ++run;
      int at = from;
      for (; run != runs.end() && run->start < to; ++run) {
        draw(at, std::max(at, run->start), own);
        draw(std::max(from, run->start), std::min(to, run->end), ink->colour(run->scope));
        at = std::min(to, run->end);
      }
      draw(at, to, own);
    }
  }
}

void CodeSyntaxPresentation::setAppearance(const EditorAppearance& appearance) {
  if (appearance == appearance_) return;
  appearance_ = appearance;
  if (!document_) return;
  for (Ink* ink : inks_->inks) {
    ink->recolour(appearance_);
    const QTextBlock block = ink->paragraph();
    if (QAbstractTextDocumentLayout* layout = document_->documentLayout(); layout && block.isValid())
      Q_EMIT layout->updateBlock(block);
  }
}

void CodeSyntaxPresentation::repaint() {
  applied_.clear();
  wholeDocument_ = true;
  schedule();
}

void CodeSyntaxPresentation::touch(int position, int removed, int added) {
  if (!touched_) {
    touched_ = Range{position, position + added};
    return;
  }
  // The earlier span, moved by this change, joined with it.
  const auto moved = [&](int at) {
    if (at < position) return at;
    return at >= position + removed ? at + added - removed : position;
  };
  touched_ = Range{std::min(moved(touched_->first), position), std::max(moved(touched_->second), position + added)};
}

void CodeSyntaxPresentation::forgetTouched(int position, int added) {
  if (applied_.isEmpty() || !document_) return;
  const int end = std::min(position + added, document_->characterCount() - 1);
  for (QTextBlock block = document_->findBlock(position); block.isValid() && block.position() <= end;
       block = block.next()) {
    QString paragraph = block.blockFormat().property(static_cast<int>(EditorKey::blockID)).toString();
    if (paragraph.isEmpty()) paragraph = QString::number(block.position());
    applied_.remove(paragraph);
  }
}

} // namespace velmora
