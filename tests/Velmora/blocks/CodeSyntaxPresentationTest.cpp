// The colouring of a document's code paragraphs, with a highlighter the test
// answers by hand (and once with the real engine).
#include "BlocksTestSupport.h"
#include "tests/Velmora/editor/EditorTestSupport.h"
#include "tests/Velmora/store/StoreTestSupport.h"

#include "Velmora/blocks/CodeInk.h"
#include "Velmora/blocks/CodeSyntaxPresentation.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorProjection.h"
#include "Velmora/store/DelayedCalls.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Keeps every request; the test completes them when it likes.
class ScriptedHighlighter final : public CodeSyntaxHighlighter {
public:
  struct Asked {
    CodeSyntaxRequest request;
    Completion completion;
  };
  void highlight(CodeSyntaxRequest request, Completion completion) override {
    asked.push_back({std::move(request), std::move(completion)});
  }
  void release(const void*) override { ++released; }
  // Answers request `i`, and lets the answer reach the GUI thread.
  void answer(std::size_t i, CodeTokens tokens) {
    asked.at(i).completion(std::move(tokens));
    testing::drainEvents();
  }
  std::vector<Asked> asked;
  int released = 0;
};

Block plainParagraph(const QString& id, const QString& text) {
  return Block::make(id, BlockKind::paragraph, text);
}

Block codeBlock(const QString& id, const QString& text, std::optional<QString> language = u"c"_qs) {
  Block block = Block::make(id, BlockKind::code, text);
  block.setCodeLanguage(std::move(language));
  return block;
}

struct PresentedDocument {
  explicit PresentedDocument(std::vector<Block> shown) : blocks(std::move(shown)) {
    testing::guiApplication();
    text = std::make_unique<DocumentEditorText>(&document);
    text->setContent(BlockTypography::render(blocks, {}));
  }
  void present() {
    presentation = std::make_unique<CodeSyntaxPresentation>(document, highlighter, delays, EditorAppearance{},
                                                            [this] { ++changes; });
  }
  // The document block of the rendered block `id`.
  QTextBlock blockOf(const QString& id) const {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
      if (block.blockFormat().property(static_cast<int>(EditorKey::blockID)).toString() == id) return block;
    return {};
  }
  QList<QTextLayout::FormatRange> colours(const QString& id) const {
    return CodeSyntaxPresentation::colours(blockOf(id));
  }
  void typeInto(const QString& id, const QString& typed) {
    QTextCursor cursor(blockOf(id));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(typed);
  }

  std::vector<Block> blocks;
  QTextDocument document;
  std::unique_ptr<DocumentEditorText> text;
  ScriptedHighlighter highlighter;
  ManualDelayedCalls delays;
  std::unique_ptr<CodeSyntaxPresentation> presentation;
  int changes = 0;
};

const CodeTokens kKeyword = {{0, 3, u"hljs-keyword"_qs}};

TEST(CodeSyntaxPresentation, AsksForEachCodeParagraphAfterThePause) {
  PresentedDocument shown({plainParagraph(u"P"_qs, u"prose"_qs), codeBlock(u"C"_qs, u"int a;\nint b;"_qs),
                           codeBlock(u"D"_qs, u"x = 1"_qs, u"py"_qs)});
  shown.present();
  shown.delays.advance(std::chrono::milliseconds(59));
  EXPECT_TRUE(shown.highlighter.asked.empty());
  shown.delays.advance(std::chrono::milliseconds(1));
  ASSERT_EQ(shown.highlighter.asked.size(), 2u);
  const CodeSyntaxRequest& first = shown.highlighter.asked[0].request;
  // The paragraph as the editor's text holds it: lines by U+2028, with its
  // line feed; the language as stored.
  EXPECT_EQ(first.key, (CodeSyntaxKey{u"int a;\u2028int b;\n"_qs, u"c"_qs}));
  EXPECT_EQ(first.paragraph, u"C");
  EXPECT_EQ(shown.highlighter.asked[1].request.key.language, u"py"_qs);
}

TEST(CodeSyntaxPresentation, FiveQuickEditsMakeOneRequest) {
  PresentedDocument shown({codeBlock(u"C"_qs, u"int a;"_qs)});
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  shown.highlighter.answer(0, kKeyword);
  for (const QString& typed : {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs}) {
    shown.typeInto(u"C"_qs, typed);
    shown.delays.advance(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(shown.highlighter.asked.size(), 1u);
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ASSERT_EQ(shown.highlighter.asked.size(), 2u);
  EXPECT_EQ(shown.highlighter.asked[1].request.key.source, u"int a;12345");
}

TEST(CodeSyntaxPresentation, AnswerForTextThatChangedSinceIsDropped) {
  PresentedDocument shown({codeBlock(u"C"_qs, u"int a;"_qs)});
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  shown.typeInto(u"C"_qs, u" int b;"_qs);
  shown.highlighter.answer(0, kKeyword);
  EXPECT_TRUE(shown.colours(u"C"_qs).isEmpty());
  EXPECT_EQ(shown.changes, 0);
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ASSERT_EQ(shown.highlighter.asked.size(), 2u);
  shown.highlighter.answer(1, {{7, 3, u"hljs-type"_qs}});
  const QList<QTextLayout::FormatRange> colours = shown.colours(u"C"_qs);
  ASSERT_EQ(colours.size(), 1);
  EXPECT_EQ(colours[0].start, 7);
  EXPECT_EQ(colours[0].format.foreground().color(), CodeInk::color(u"hljs-type"_qs, {}));
  EXPECT_EQ(shown.changes, 1);
  // A paragraph painted from its key is not asked for again.
  shown.presentation->schedule();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  EXPECT_EQ(shown.highlighter.asked.size(), 2u);
}

TEST(CodeSyntaxPresentation, PaintingLeavesTheDocumentItsFormatsAndItsUndo) {
  PresentedDocument shown({plainParagraph(u"P"_qs, u"prose"_qs), codeBlock(u"C"_qs, u"int a;"_qs)});
  shown.document.setUndoRedoEnabled(true);
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  const testing::TextSnapshot before = testing::snapshot(*shown.text);
  const int undoSteps = shown.document.availableUndoSteps();
  int signals = 0;
  QObject::connect(&shown.document, &QTextDocument::contentsChange, &shown.document, [&signals] { ++signals; });
  QObject::connect(&shown.document, &QTextDocument::contentsChanged, &shown.document, [&signals] { ++signals; });
  shown.highlighter.answer(0, kKeyword);
  EXPECT_EQ(shown.colours(u"C"_qs).size(), 1);
  EXPECT_EQ(testing::snapshot(*shown.text), before);
  EXPECT_EQ(shown.document.availableUndoSteps(), undoSteps);
  EXPECT_EQ(signals, 0);
  // Nothing the painting did asks for another refresh.
  EXPECT_EQ(shown.delays.pending(), 0);
}

// The document drawn on white as the view draws it: the layout, leaving
// the presentation's paragraphs blank, then their colours over it.
QImage drawn(QTextDocument& document, const CodeSyntaxPresentation* presentation) {
  QImage image(400, 120, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, Qt::black);
  if (presentation) {
    QTextCharFormat blank;
    blank.setForeground(Qt::transparent);
    for (const auto& [position, length] : presentation->inkedParagraphs()) {
      QTextCursor cursor(&document);
      cursor.setPosition(position);
      cursor.setPosition(position + length - 1, QTextCursor::KeepAnchor);
      context.selections.append({cursor, blank});
    }
  }
  document.documentLayout()->draw(&painter, context);
  if (presentation) presentation->paintInk(painter, QRectF(image.rect()), context.palette);
  return image;
}

// Pixels within a small distance of `ink`.
int pixelsNear(const QImage& image, const QColor& ink) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green()) +
              std::abs(pixel.blue() - ink.blue()) <
          40)
        ++count;
    }
  return count;
}

// Where anything but the white ground was drawn.
QImage inked(const QImage& image) {
  QImage mask(image.size(), QImage::Format_Mono);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) mask.setPixel(x, y, image.pixel(x, y) == qRgb(255, 255, 255) ? 0 : 1);
  return mask;
}

TEST(CodeSyntaxPresentation, ColoursAreDrawnWithoutLayingTheParagraphOutAgain) {
  PresentedDocument shown({plainParagraph(u"P"_qs, u"prose"_qs), codeBlock(u"C"_qs, u"int a = 1;\nreturn a;"_qs)});
  shown.document.setTextWidth(400);
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  const QImage plain = drawn(shown.document, nullptr);
  const QTextBlock code = shown.blockOf(u"C"_qs);
  ASSERT_EQ(code.layout()->lineCount(), 2);
  const QTextLine second = code.layout()->lineAt(1);
  int laidOut = 0;
  std::vector<int> redrawn;
  QAbstractTextDocumentLayout* layout = shown.document.documentLayout();
  QObject::connect(layout, &QAbstractTextDocumentLayout::update, layout, [&laidOut] { ++laidOut; });
  QObject::connect(layout, &QAbstractTextDocumentLayout::updateBlock, layout,
                   [&redrawn](const QTextBlock& block) { redrawn.push_back(block.blockNumber()); });
  // "int" and "return", one token across the line break (later tokens win).
  shown.highlighter.answer(0, {{0, 3, u"hljs-type"_qs}, {4, 8, u"hljs-string"_qs}, {11, 6, u"hljs-keyword"_qs}});
  EXPECT_EQ(laidOut, 0);
  EXPECT_EQ(redrawn, std::vector<int>{code.blockNumber()});
  ASSERT_EQ(code.layout()->lineCount(), 2);
  EXPECT_EQ(code.layout()->lineAt(1).textStart(), second.textStart());
  EXPECT_EQ(shown.presentation->inkedParagraphs(), (std::vector<std::pair<int, int>>{{code.position(), 21}}));

  // The same glyphs where the layout alone draws them, in their colours.
  const QImage coloured = drawn(shown.document, shown.presentation.get());
  EXPECT_EQ(inked(coloured), inked(plain));
  const QRectF bounds = layout->blockBoundingRect(code);
  const QRect first = QRectF(bounds.left(), bounds.top(), 400, second.y()).toRect();
  const QRect next = QRectF(bounds.left(), bounds.top() + second.y(), 400, second.height()).toRect();
  const QColor type = CodeInk::color(u"hljs-type"_qs, {});
  const QColor keyword = CodeInk::color(u"hljs-keyword"_qs, {});
  EXPECT_GT(pixelsNear(coloured.copy(first), type), 0);
  EXPECT_EQ(pixelsNear(coloured.copy(next), type), 0);
  EXPECT_GT(pixelsNear(coloured.copy(next), keyword), 0);
  EXPECT_EQ(pixelsNear(plain, keyword), 0);
}

TEST(CodeSyntaxPresentation, AppearanceChangeRecoloursWithoutAsking) {
  PresentedDocument shown({codeBlock(u"C"_qs, u"int a;"_qs)});
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  shown.highlighter.answer(0, {{0, 3, u"hljs-title function_"_qs}});
  EXPECT_EQ(shown.colours(u"C"_qs)[0].format.foreground().color(), QColor::fromRgb(0x315F91));
  shown.presentation->setAppearance({.dark = true});
  EXPECT_EQ(shown.colours(u"C"_qs)[0].format.foreground().color(), QColor::fromRgb(0x9CBFDF));
  shown.presentation->setAppearance({.dark = false});
  EXPECT_EQ(shown.colours(u"C"_qs)[0].format.foreground().color(), QColor::fromRgb(0x315F91));
  EXPECT_EQ(shown.highlighter.asked.size(), 1u);
}

TEST(CodeSyntaxPresentation, EmptyAnswerClearsAndTokensPastTheParagraphAreSkipped) {
  PresentedDocument shown({codeBlock(u"C"_qs, u"int a;"_qs), plainParagraph(u"P"_qs, u"after"_qs)});
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  // "int a;\n" is 7 units: a token reaching 8 goes.
  shown.highlighter.answer(0, {{0, 3, u"hljs-type"_qs}, {5, 3, u"hljs-keyword"_qs}});
  EXPECT_EQ(shown.colours(u"C"_qs).size(), 1);
  // The language becomes plain text: the answer is empty, the colours go.
  QTextCursor cursor(shown.blockOf(u"C"_qs));
  QTextBlockFormat format = cursor.blockFormat();
  format.setProperty(static_cast<int>(EditorKey::writingMetadata), QByteArray(R"({"language":"plaintext"})"));
  cursor.setBlockFormat(format);
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ASSERT_EQ(shown.highlighter.asked.size(), 2u);
  EXPECT_EQ(shown.highlighter.asked[1].request.key.language, u"plaintext"_qs);
  shown.highlighter.answer(1, {});
  EXPECT_TRUE(shown.colours(u"C"_qs).isEmpty());
}

TEST(CodeSyntaxPresentation, ParagraphReplacedByTheSameTextIsPaintedAgain) {
  PresentedDocument shown({codeBlock(u"C"_qs, u"int a;"_qs), plainParagraph(u"P"_qs, u"after"_qs)});
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  shown.highlighter.answer(0, kKeyword);
  // The editor's patch writes the block again, identical.
  shown.text->replace({0, 7}, BlockTypography::render(std::vector<Block>{shown.blocks[0]}, {}));
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ASSERT_EQ(shown.highlighter.asked.size(), 2u);
  shown.highlighter.answer(1, kKeyword);
  EXPECT_EQ(shown.colours(u"C"_qs).size(), 1);
}

TEST(CodeSyntaxPresentation, NewPresentationClearsColoursItDidNotPaint) {
  PresentedDocument shown({codeBlock(u"C"_qs, u"int a;"_qs), plainParagraph(u"P"_qs, u"prose"_qs)});
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  shown.highlighter.answer(0, kKeyword);
  ASSERT_EQ(shown.colours(u"C"_qs).size(), 1);
  // Another presentation takes the document over: it asks again.
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  EXPECT_TRUE(shown.colours(u"C"_qs).isEmpty());
  EXPECT_TRUE(shown.presentation->inkedParagraphs().empty());
  ASSERT_EQ(shown.highlighter.asked.size(), 2u);
}

// A full render clears the document, which deletes every paragraph's
// colours; whatever the colours kept must go with them, so that the writes
// after it (the render itself, then typing) touch nothing freed. Under the
// address sanitizer a colour that kept a cursor fails here.
TEST(CodeSyntaxPresentation, AFullRenderTakesTheColoursWithItAndLeavesNothingBehind) {
  PresentedDocument shown({plainParagraph(u"P"_qs, u"before"_qs), codeBlock(u"C"_qs, u"int a;"_qs)});
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  shown.highlighter.answer(0, kKeyword);
  ASSERT_EQ(shown.presentation->inkedParagraphs().size(), 1u);
  // Text typed before the painted paragraph moves its colours with it.
  shown.typeInto(u"P"_qs, u" more"_qs);
  ASSERT_EQ(shown.presentation->inkedParagraphs(),
            (std::vector<std::pair<int, int>>{{shown.blockOf(u"C"_qs).position(), shown.blockOf(u"C"_qs).length()}}));
  for (int round = 0; round < 3; ++round) {
    shown.text->setContent(BlockTypography::render(shown.blocks, {}));
    EXPECT_TRUE(shown.presentation->inkedParagraphs().empty());
    shown.typeInto(u"C"_qs, u" int b;"_qs);
    shown.delays.advance(CodeSyntaxPresentation::kDelay);
    shown.highlighter.answer(shown.highlighter.asked.size() - 1, kKeyword);
    EXPECT_EQ(shown.colours(u"C"_qs).size(), 1);
  }
}

// Colours belong to code: a paragraph that stops being code, however the
// text gets there (an undo of "turn into code", a code block taken out
// before prose), is drawn in its own ink at once and keeps no colours.
TEST(CodeSyntaxPresentation, ColoursNeverOutliveTheirCodeBlock) {
  struct Case {
    const char* name;
    std::vector<Block> before;
    std::vector<Block> after;
  };
  const std::vector<Case> cases = {
      {"made ordinary again",
       {plainParagraph(u"P"_qs, u"prose"_qs), codeBlock(u"C"_qs, u"int a;"_qs)},
       {plainParagraph(u"P"_qs, u"prose"_qs), plainParagraph(u"C"_qs, u"int a;"_qs)}},
      {"taken out before prose",
       {codeBlock(u"C"_qs, u"int a;"_qs), plainParagraph(u"P"_qs, u"intro"_qs)},
       {plainParagraph(u"P"_qs, u"intro"_qs)}},
      {"its text moved into prose",
       {codeBlock(u"C"_qs, u"int a;"_qs), plainParagraph(u"P"_qs, u"intro"_qs)},
       {plainParagraph(u"P"_qs, u"int a;intro"_qs)}},
  };
  for (const Case& c : cases) {
    PresentedDocument shown(c.before);
    shown.present();
    shown.delays.advance(CodeSyntaxPresentation::kDelay);
    shown.highlighter.answer(0, kKeyword);
    ASSERT_EQ(shown.presentation->inkedParagraphs().size(), 1u) << c.name;
    ASSERT_TRUE(EditorProjection::update(*shown.text, c.before, c.after, {})) << c.name;
    EXPECT_TRUE(shown.presentation->inkedParagraphs().empty()) << c.name << ", at once";
    shown.delays.advance(CodeSyntaxPresentation::kDelay);
    for (QTextBlock block = shown.document.begin(); block.isValid(); block = block.next())
      EXPECT_TRUE(CodeSyntaxPresentation::colours(block).isEmpty()) << c.name << ": " << block.text().toStdString();
    EXPECT_TRUE(shown.presentation->inkedParagraphs().empty()) << c.name << ", after the pause";
  }
}

// A refresh looks only at the paragraphs the changes touched: what it skips
// must hold no stale colours, and what a change made code (or a dropped
// answer left uncoloured) must still be asked for.
TEST(CodeSyntaxPresentation, ARefreshAsksForWhatChangedWhereverItIs) {
  PresentedDocument shown({plainParagraph(u"P"_qs, u"prose"_qs), codeBlock(u"C"_qs, u"int a;"_qs),
                           plainParagraph(u"Q"_qs, u"more prose"_qs), codeBlock(u"D"_qs, u"int d;"_qs)});
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ASSERT_EQ(shown.highlighter.asked.size(), 2u);
  shown.highlighter.answer(0, kKeyword);
  shown.highlighter.answer(1, kKeyword);
  const auto lastAsked = [&] { return shown.highlighter.asked.back().request.key.source; };

  // Prose typed before both: nothing asked, the colours moved along.
  shown.typeInto(u"P"_qs, u" typed"_qs);
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  EXPECT_EQ(shown.highlighter.asked.size(), 2u);
  EXPECT_EQ(shown.colours(u"C"_qs).size(), 1);
  EXPECT_EQ(shown.colours(u"D"_qs).size(), 1);

  // The second code block typed into: it alone is asked for.
  shown.typeInto(u"D"_qs, u" x;"_qs);
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ASSERT_EQ(shown.highlighter.asked.size(), 3u);
  EXPECT_EQ(lastAsked(), u"int d; x;");
  shown.highlighter.answer(2, kKeyword);

  // An answer dropped by a change elsewhere is asked for again.
  shown.typeInto(u"C"_qs, u" y;"_qs);
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ASSERT_EQ(shown.highlighter.asked.size(), 4u);
  shown.typeInto(u"Q"_qs, u" typed"_qs);
  shown.highlighter.answer(3, kKeyword);
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ASSERT_EQ(shown.highlighter.asked.size(), 5u);
  EXPECT_EQ(lastAsked(), u"int a; y;\n");
  shown.highlighter.answer(4, kKeyword);
  EXPECT_EQ(shown.colours(u"C"_qs).size(), 1);

  // Prose made code where it stands is asked for.
  QTextCursor cursor(shown.blockOf(u"Q"_qs));
  QTextBlockFormat format = cursor.blockFormat();
  format.setProperty(static_cast<int>(EditorKey::blockKind), u"code"_qs);
  cursor.setBlockFormat(format);
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ASSERT_GT(shown.highlighter.asked.size(), 5u);
  EXPECT_EQ(shown.highlighter.asked[5].request.paragraph, u"Q");
  EXPECT_EQ(shown.highlighter.asked[5].request.key.source, u"more prose typed\n");
}

TEST(CodeSyntaxPresentation, AnswersAfterThePresentationWentAreDropped) {
  PresentedDocument shown({codeBlock(u"C"_qs, u"int a;"_qs)});
  shown.present();
  shown.delays.advance(CodeSyntaxPresentation::kDelay);
  ScriptedHighlighter::Completion late = shown.highlighter.asked[0].completion;
  shown.presentation.reset();
  EXPECT_EQ(shown.highlighter.released, 1);
  EXPECT_TRUE(shown.highlighter.asked[0].request.client.expired());
  late(kKeyword);
  testing::drainEvents();
  EXPECT_TRUE(shown.colours(u"C"_qs).isEmpty());
}

TEST(CodeSyntaxPresentation, RealEngineColoursACodeBlock) {
  testing::HighlightingEngine highlighting;
  PresentedDocument shown({codeBlock(u"C"_qs, u"return 0;"_qs)});
  QtDelayedCalls delays;
  int painted = 0;
  CodeSyntaxPresentation presentation(shown.document, *highlighting.engine, delays, {}, [&painted] { ++painted; });
  ASSERT_TRUE(testing::waitUntil([&] { return painted == 1; }));
  const QList<QTextLayout::FormatRange> colours = shown.colours(u"C"_qs);
  ASSERT_FALSE(colours.isEmpty());
  EXPECT_EQ(colours[0].start, 0);
  EXPECT_EQ(colours[0].length, 6);
  EXPECT_EQ(colours[0].format.foreground().color(), CodeInk::color(u"hljs-keyword"_qs, {}));
}

} // namespace
} // namespace velmora
