// The shared equation images and error table over a typesetter the test
// answers: one typesetting per key at a time, checks waiting on it, the
// error table emptied at 80, the image limits, and an equation cell that
// takes its size once its image arrives.
#include "Velmora/blocks/WritingEquationRenderer.h"
#include "Velmora/blocks/WritingEquations.h"
#include "Velmora/blocks/WritingMediaCells.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/input/EditorKeys.h"

#include "tests/Velmora/editor/EditorTestSupport.h"
#include "tests/Velmora/store/StoreTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Rendering = WritingEquationRenderer::Rendering;

// Answers when the test says so, on the test's thread.
struct HeldTypesetter final : EquationTypesetting {
  struct Request {
    QString source;
    bool dark = false;
    Completion completion;
  };
  void typeset(const QString& source, bool dark, Completion completion) override {
    requests.push_back({source, dark, std::move(completion)});
  }
  void answer(std::size_t index, EquationOutcome outcome) {
    requests.at(index).completion(std::move(outcome));
    testing::drainEvents();
  }
  std::vector<Request> requests;
};

QImage formula(QSize points) {
  QImage image(points * 2, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  image.setDevicePixelRatio(2);
  return image;
}

struct EquationRendererTest : ::testing::Test {
  EquationRendererTest() { testing::guiApplication(); }
  HeldTypesetter typesetter;
  WritingEquationRenderer renderer{typesetter};
};

TEST_F(EquationRendererTest, AKeyIsTypesetOnceAndItsChecksWaitForIt) {
  EXPECT_TRUE(renderer.render(u"x"_qs, false).pending);
  EXPECT_TRUE(renderer.render(u"x"_qs, false).pending);
  std::vector<Rendering> checks;
  renderer.check(u"x"_qs, [&](const Rendering& r) { checks.push_back(r); });
  ASSERT_EQ(typesetter.requests.size(), 1u);
  EXPECT_TRUE(checks.empty());
  std::vector<QString> rendered;
  QObject::connect(&renderer, &WritingEquationRenderer::rendered, &renderer,
                   [&](const QString& key) { rendered.push_back(key); });
  typesetter.answer(0, {formula({30, 20}), std::nullopt});
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].size(), QSizeF(30, 20));
  EXPECT_EQ(rendered, std::vector<QString>{WritingEquations::cacheKey(u"x"_qs, false)});
  // Known now: answered at once, checks too.
  EXPECT_EQ(renderer.render(u"x"_qs, false).size(), QSizeF(30, 20));
  renderer.check(u"x"_qs, [&](const Rendering& r) { checks.push_back(r); });
  EXPECT_EQ(checks.size(), 2u);
  EXPECT_EQ(typesetter.requests.size(), 1u);
}

TEST_F(EquationRendererTest, ErrorsAreRecordedAndTheTableIsEmptiedAtEighty) {
  struct Case {
    std::optional<QString> said;
    QString recorded;
  };
  const std::vector<Case> cases = {{u"Missing close brace"_qs, u"Missing close brace"_qs},
                                   {std::nullopt, WritingEquationRenderer::kSyntaxError}};
  for (const Case& c : cases) {
    renderer.render(u"bad"_qs, c.said.has_value());
    typesetter.answer(typesetter.requests.size() - 1, {{}, c.said});
    EXPECT_EQ(renderer.render(u"bad"_qs, c.said.has_value()).error, c.recorded);
  }
  for (int i = renderer.recordedErrors(); i < WritingEquationRenderer::kErrorLimit; ++i) {
    renderer.render(QString::number(i), false);
    typesetter.answer(typesetter.requests.size() - 1, {{}, u"no"_qs});
  }
  EXPECT_EQ(renderer.recordedErrors(), 80);
  const std::size_t asked = typesetter.requests.size();
  EXPECT_EQ(renderer.render(u"bad"_qs, true).error, u"Missing close brace"_qs);
  EXPECT_EQ(typesetter.requests.size(), asked);
  // The 81st empties the table first: the old failures are asked again.
  renderer.render(u"one more"_qs, false);
  typesetter.answer(asked, {{}, u"no"_qs});
  EXPECT_EQ(renderer.recordedErrors(), 1);
  EXPECT_TRUE(renderer.render(u"bad"_qs, true).pending);
}

TEST_F(EquationRendererTest, ImagesAreKeptWithinTheirCountAndCost) {
  for (int i = 0; i < 81; ++i) {
    renderer.render(QString::number(i), false);
    typesetter.answer(std::size_t(i), {formula({10, 10}), std::nullopt});
  }
  EXPECT_EQ(renderer.heldImages(), 80);
  // The least recently used went: "0".
  EXPECT_TRUE(renderer.render(u"0"_qs, false).pending);
  EXPECT_FALSE(renderer.render(u"1"_qs, false).pending);
  // 2,000 × 1,000 points cost 8,000,000: a second one passes 12 MiB.
  renderer.render(u"wide"_qs, false);
  typesetter.answer(typesetter.requests.size() - 1, {formula({2000, 1000}), std::nullopt});
  renderer.render(u"wider"_qs, false);
  typesetter.answer(typesetter.requests.size() - 1, {formula({2000, 1000}), std::nullopt});
  EXPECT_LE(renderer.heldCost(), WritingEquationRenderer::kImageCost);
  EXPECT_FALSE(renderer.render(u"wider"_qs, false).pending);
  EXPECT_TRUE(renderer.render(u"wide"_qs, false).pending);
}

// A document holding one equation block "Q" as the editor does, 400 points
// wide at most, its cells drawing equations from `renderer`.
struct EquationDocument {
  EquationDocument(WritingEquationRenderer& renderer, std::function<bool()> dark) {
    EditorObjectPainter::install(&document);
    cells = WritingMediaCells::install(document, clock);
    cells->prepare(nullptr, std::nullopt, false, [this] { ++changes; });
    cells->setEquations(&renderer, std::move(dark));
    EditorObject object;
    object.block = Block::make(u"Q"_qs, BlockKind::equation, u"\\sum_i x_i"_qs);
    object.maxWidth = 400;
    format.setObjectType(kEditorObjectType);
    format.setProperty(static_cast<int>(EditorKey::attachment), QVariant::fromValue(object));
    QTextCursor(&document).insertText(QString(QChar::ObjectReplacementCharacter), format);
  }
  QTextDocument document;
  ManualClock clock{Timestamp{10}};
  WritingMediaCells* cells = nullptr;
  QTextCharFormat format;
  int changes = 0;
};

TEST_F(EquationRendererTest, AnEquationCellTakesItsImagesSizeOnceItArrives) {
  bool dark = false;
  EquationDocument equation(renderer, [&] { return dark; });
  QTextDocument& document = equation.document;
  WritingMediaCells* cells = equation.cells;
  const QTextCharFormat& format = equation.format;
  const int& changes = equation.changes;
  const auto height = [&] { return cells->intrinsicSize(&document, 0, format).height(); };

  const double laidOut = document.documentLayout()->documentSize().height();
  EXPECT_EQ(height(), 64);
  ASSERT_EQ(typesetter.requests.size(), 1u);
  typesetter.answer(0, {formula({120, 100}), std::nullopt});
  EXPECT_EQ(height(), 124);
  EXPECT_EQ(changes, 1);
  // The document laid its one character out again, 60 points taller.
  EXPECT_NEAR(document.documentLayout()->documentSize().height() - laidOut, 60, 1);

  // Drawn in the dark look: typeset again for it; an error there shows as
  // the cell's status line.
  dark = true;
  QImage canvas(500, 200, QImage::Format_ARGB32);
  QPainter painter(&canvas);
  cells->drawObject(&painter, QRectF(0, 0, 400, height()), &document, 0, format);
  ASSERT_EQ(typesetter.requests.size(), 2u);
  EXPECT_TRUE(typesetter.requests[1].dark);
  typesetter.answer(1, {{}, u"Out of ink"_qs});
  cells->drawObject(&painter, QRectF(0, 0, 400, height()), &document, 0, format);
  EXPECT_EQ(cells->status(u"Q"_qs), u"Out of ink"_qs);
  EXPECT_EQ(height(), 124);
}

// A typesetter whose script can't be loaded answers at once that it is
// unavailable (the program without its MathJax file): the cell must not be
// laid out again for it, or the layout asks again and the GUI thread never
// rests.
TEST(EquationRendererUnavailable, AMissingScriptIsAskedAgainOnlyWhenTheCellIsNextLaidOutOrDrawn) {
  testing::guiApplication();
  struct Unavailable final : EquationTypesetting {
    void typeset(const QString&, bool, Completion completion) override {
      ++requests;
      EquationOutcome outcome;
      outcome.unavailable = true;
      completion(std::move(outcome));
    }
    int requests = 0;
  } typesetter;
  WritingEquationRenderer renderer{typesetter};
  EquationDocument equation(renderer, [] { return false; });
  equation.document.documentLayout()->documentSize();
  // A bounded number of turns: the fault turned for ever.
  for (int turn = 0; turn < 50; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(typesetter.requests, 1);
  EXPECT_EQ(equation.changes, 0);

  // Drawn again later: asked again, once.
  QImage canvas(500, 200, QImage::Format_ARGB32);
  QPainter painter(&canvas);
  equation.cells->drawObject(&painter, QRectF(0, 0, 400, 64), &equation.document, 0, equation.format);
  for (int turn = 0; turn < 50; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(typesetter.requests, 2);
}

} // namespace
} // namespace velmora
