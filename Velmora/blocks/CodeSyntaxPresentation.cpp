#include "Velmora/blocks/CodeSyntaxPresentation.h"

#include "Velmora/blocks/CodeInk.h"
#include "Velmora/blocks/CodeSyntaxEngine.h"
#include "Velmora/editor/EditorKeys.h"
#include "Velmora/editor/WritingBlockMetadata.h"
#include "Velmora/store/DelayedCalls.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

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
  return probe.codeLanguage;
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

CodeSyntaxPresentation::CodeSyntaxPresentation(QTextDocument& document, CodeSyntaxHighlighter& highlighter,
                                               DelayedCalls& delays, const EditorAppearance& appearance,
                                               std::function<void()> changed)
    : document_(&document), highlighter_(highlighter), delays_(delays), appearance_(appearance),
      changed_(std::move(changed)), link_(std::make_shared<Link>(Link{this})) {
  watching_ = QObject::connect(&document, &QTextDocument::contentsChange, [this](int position, int, int added) {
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
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
      if (!composing(block) && block.layout() && !block.layout()->formats().isEmpty()) paint(block, {});
    needsReset_ = false;
  }
  const std::uint64_t generation = generation_;
  QSet<Range> seen;
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    if (!isCodeParagraph(block) || composing(block)) continue;
    const Range range{block.position(), block.length()};
    CodeSyntaxKey key{sourceOf(block), languageOf(block)};
    seen.insert(range);
    if (const auto painted = applied_.constFind(range); painted != applied_.constEnd() && painted->key == key)
      continue;
    QString paragraph = block.blockFormat().property(static_cast<int>(EditorKey::blockID)).toString();
    if (paragraph.isEmpty()) paragraph = QString::number(range.first);
    std::weak_ptr<Link> link = link_;
    highlighter_.highlight(
        {key, std::static_pointer_cast<const void>(link_), paragraph, generation},
        [link, generation, range, key](CodeTokens tokens) {
          QCoreApplication* application = QCoreApplication::instance();
          if (!application) return;
          QMetaObject::invokeMethod(
              application,
              [link, generation, range, key, tokens = std::move(tokens)]() mutable {
                if (const std::shared_ptr<Link> alive = link.lock(); alive && alive->presentation)
                  alive->presentation->apply(generation, range, key, std::move(tokens));
              },
              Qt::QueuedConnection);
        });
  }
  applied_.removeIf([&seen](const auto& entry) { return !seen.contains(entry.key()); });
}

void CodeSyntaxPresentation::apply(std::uint64_t generation, Range range, const CodeSyntaxKey& key,
                                   CodeTokens tokens) {
  if (generation != generation_ || !document_) return;
  if (document_->characterCount() < range.first + range.second) return;
  const QTextBlock block = document_->findBlock(range.first);
  if (!block.isValid() || block.position() != range.first || block.length() != range.second) return;
  if (sourceOf(block) != key.source || composing(block)) return;
  paint(block, tokens);
  applied_.insert(range, {key, std::move(tokens)});
  if (changed_) changed_();
}

void CodeSyntaxPresentation::paint(const QTextBlock& block, const CodeTokens& tokens) {
  QTextLayout* layout = block.layout();
  if (!layout) return;
  QList<QTextLayout::FormatRange> formats;
  formats.reserve(static_cast<qsizetype>(tokens.size()));
  const qsizetype length = block.length();
  for (const CodeToken& token : tokens) {
    if (token.end() > length) continue;
    QTextLayout::FormatRange format;
    format.start = static_cast<int>(token.location);
    format.length = static_cast<int>(token.length);
    format.format.setForeground(CodeInk::color(token.scope, appearance_));
    formats.append(std::move(format));
  }
  if (formats.isEmpty() && layout->formats().isEmpty()) return;
  layout->setFormats(formats);
  // Lays the paragraph out again and repaints it; no edit of the document.
  document_->markContentsDirty(block.position(), block.length());
}

void CodeSyntaxPresentation::setAppearance(const EditorAppearance& appearance) {
  if (appearance == appearance_) return;
  appearance_ = appearance;
  if (!document_) return;
  for (auto it = applied_.cbegin(); it != applied_.cend(); ++it) {
    const QTextBlock block = document_->findBlock(it.key().first);
    if (block.isValid() && block.position() == it.key().first && !composing(block)) paint(block, it->tokens);
  }
}

void CodeSyntaxPresentation::repaint() {
  applied_.clear();
  schedule();
}

void CodeSyntaxPresentation::forgetTouched(int position, int added) {
  const int end = position + added;
  applied_.removeIf([&](const auto& entry) {
    const Range range = entry.key();
    return range.first <= end && position < range.first + range.second;
  });
}

} // namespace velmora
