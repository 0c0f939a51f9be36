/*
 * Shows one block as selectable, read-only text whose height follows its width. Configuring stores
 * the block and marks the last measurement stale; measuring renders the block into the document,
 * lays it out and remembers the height for that width. Size hints and resizes go through the same
 * measurement, so the document is filled as a side effect of asking for a height.
 */
#include "Velmora/sync/views/SyncVersionText.h"

#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorValueReading.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <cmath>

namespace velmora {

namespace {

namespace read = EditorValueReading;

// Room beside a table's columns for its frame.
constexpr double kTableAllowance = 12;

} // namespace

SyncVersionText::SyncVersionText(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setLineWrapMode(QTextEdit::WidgetWidth);
  document()->setDocumentMargin(0);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setAccessibleName(QStringLiteral("Saved version writing"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SyncVersionText::configure(const Block& block) {
  // An equal block keeps the current rendering and measurement.
  if (block_ && *block_ == block) return;
  block_ = block;
  measuredWidth_ = 0;
  updateGeometry();
  if (width() > 0) setFixedHeight(measure(width()));
}

AttributedText SyncVersionText::render(const Block& block, double width) {
  TypographyContext context;
  context.width = width;
  context.locale = QLocale();
  AttributedText text;
  if (block.kind == BlockKind::table) {
    text = BlockTypography::render(std::span<const Block>(&block, 1), context);
  } else {
    Block plain = block;
    // The indent is cleared on a copy, so the text starts at the left edge whatever its depth in
    // the document.
    plain.indent = 0;
    EditorAttributes attributes = BlockTypography::attributes(plain, false);
    EditorParagraphStyle style;
    style.lineSpacing = 4;
    attributes.set(EditorKey::paragraphStyle, QVariant::fromValue(style));
    text = AttributedText(block.text, attributes);
    text.setTrailing(attributes);
    BlockTypography::apply(block.marks, text, text.length(), block.kind, context);
  }
  // Runs after the marks are applied, so that a link set by one of them is removed too.
  text.removeAttribute({0, text.length()}, EditorKey::link);

  struct Word {
    TextRange range;
    QString text;
    EditorAttributes attributes;
  };
  // Mentions are gathered first and replaced afterwards, because replacing text while walking its
  // runs would disturb the walk. Attachments that are neither dates nor links stay as they are.
  std::vector<Word> words;
  const QLocale locale;
  for (const AttributedText::Run& run : text.runs()) {
    if (!run.attributes.contains(EditorKey::attachment)) continue;
    QString word;
    if (const auto date = read::decoded<DateMention>(run.attributes.find(EditorKey::dateMention)))
      word = date->label(locale);
    else if (const auto link = read::decoded<LinkMention>(run.attributes.find(EditorKey::linkMention)))
      word = link->title ? *link->title : link->fallbackTitle();
    else
      continue;
    EditorAttributes attributes = run.attributes;
    attributes.remove(EditorKey::attachment);
    words.push_back({run.range(), word, attributes});
  }
  // Going from the last to the first keeps the earlier ranges valid: with one-character mentions
  // at 3 and 10, putting a five-letter word at 3 first would move the other to 14.
  for (auto it = words.rbegin(); it != words.rend(); ++it)
    text.replace(it->range, AttributedText(it->text, it->attributes));
  return text;
}

int SyncVersionText::measure(int width) {
  // Clamped before the comparison below, so all widths under the minimum share one measurement.
  width = std::max(width, kMinimumWidth);
  if (!block_) return 0;
  if (measuredWidth_ == width) return measuredHeight_;
  ++renders_;
  // Replacing the whole text would lose the reader's selection, so both its ends are saved here
  // and restored after layout.
  const QTextCursor cursor = textCursor();
  const int anchor = cursor.anchor();
  const int position = cursor.position();

  const AttributedText rendered = render(*block_, width);
  QTextDocument* doc = document();
  DocumentEditorText editorText(doc);
  editorText.replace({0, editorText.length()}, rendered);
  doc->setTextWidth(width);
  double contentWidth = width;
  if (block_->kind == BlockKind::table) {
    // Columns keep their widths: a wider table scrolls sideways.
    const double ideal = doc->idealWidth() + kTableAllowance;
    // At width 400, an ideal width of 380 gives 392 and the table fits; 500 gives 512 and it
    // scrolls.
    contentWidth = std::max<double>(width, ideal);
  }
  const bool scrolls = contentWidth > width + 0.5;
  setLineWrapMode(scrolls ? QTextEdit::FixedPixelWidth : QTextEdit::WidgetWidth);
  if (scrolls) setLineWrapColumnOrWidth(static_cast<int>(std::ceil(contentWidth)));
  doc->setTextWidth(contentWidth);

  // The count includes the final paragraph separator, so the last valid position is one less. The
  // saved ends are clamped to it in case the new text is shorter.
  const int length = doc->characterCount() - 1;
  QTextCursor restored(doc);
  restored.setPosition(std::min(anchor, length));
  restored.setPosition(std::min(position, length), QTextCursor::KeepAnchor);
  setTextCursor(restored);

  const int textHeight = static_cast<int>(std::ceil(doc->size().height())) + 2;
  // A sideways scroll bar takes its height from the text area, so it is added to the total.
  const int scroller = scrolls ? horizontalScrollBar()->sizeHint().height() : 0;
  measuredWidth_ = width;
  measuredHeight_ = textHeight + scroller;
  return measuredHeight_;
}

// Const only in its signature: a width not yet measured rewrites the document and its layout.
int SyncVersionText::heightForWidth(int width) const {
  return const_cast<SyncVersionText*>(this)->measure(width);
}

QSize SyncVersionText::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : kUnproposedWidth;
  return {width, heightForWidth(width)};
}

void SyncVersionText::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  const int height = measure(event->size().width());
  // Setting the height causes another resize at the same width, which the remembered measurement
  // answers, so the exchange ends there.
  if (height != this->height()) setFixedHeight(height);
}

} // namespace velmora
