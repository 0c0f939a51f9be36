// Equations typeset by the real MathJax script through the shared images
// and error table: the limits' edge cases, the looks, MathJax's own
// messages, the time budget, a missing script and the urgent lane.
#include "BlocksTestSupport.h"
#include "tests/Velmora/store/StoreTestSupport.h"

#include "Velmora/blocks/WritingEquations.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <future>

namespace velmora {
namespace {

using testing::EquationEngine;
using Rendering = WritingEquationRenderer::Rendering;

// The answer once it is known (typesetting waits on the event loop; the
// first one loads the script).
Rendering settled(WritingEquationRenderer& renderer, const QString& source, bool dark = false) {
  Rendering answer = renderer.render(source, dark);
  QElapsedTimer timer;
  timer.start();
  while (answer.pending && timer.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    answer = renderer.render(source, dark);
  }
  EXPECT_FALSE(answer.pending) << source.left(40).toStdString();
  return answer;
}

// The darkest and lightest grey among the image's opaque pixels.
std::pair<int, int> inkRange(const QImage& image) {
  int darkest = 255, lightest = 0;
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x) {
      const QColor colour = pixels.pixelColor(x, y);
      if (colour.alpha() < 250) continue;
      darkest = std::min(darkest, colour.red());
      lightest = std::max(lightest, colour.red());
    }
  return {darkest, lightest};
}

TEST(EquationTypesetter, TheLimitsEdgeCasesOnTheRealTypesetter) {
  EquationEngine engine;
  WritingEquationRenderer& renderer = *engine.renderer;
  // "x", then a comment of two-byte characters up to the byte count.
  const QString exactly = u"x%"_qs + QString(7999, QChar(0x00E9));
  ASSERT_EQ(exactly.toUtf8().size(), WritingEquations::kMaximumBytes);
  struct Case {
    QString source;
    bool image;
    std::optional<QString> error;
  };
  const std::vector<Case> cases = {
      {u"  \n\t \n"_qs, false, std::nullopt},
      {exactly, true, std::nullopt},
      {exactly + u"a"_qs, false, WritingEquations::kTooLong},
      {QString(40, u'{') + u"x"_qs + QString(40, u'}'), true, std::nullopt},
      {QString(41, u'{') + u"x"_qs + QString(41, u'}'), false, WritingEquations::kTooDeep},
      {u"x^2 + \\frac{a}{b}"_qs, true, std::nullopt},
      {u"\\frac{a}{"_qs, false, u"Missing close brace"_qs},
      {u"\\nosuchcommand"_qs, false, u"Undefined control sequence \\nosuchcommand"_qs},
      // More closing braces than opening ones pass the depth rule: the
      // typesetter has its say.
      {u"x}}"_qs, false, u"Extra close brace or missing open brace"_qs},
  };
  for (const Case& c : cases) {
    const Rendering answer = settled(renderer, c.source);
    EXPECT_EQ(!answer.image.isNull(), c.image) << c.source.left(40).toStdString();
    EXPECT_EQ(answer.error, c.error) << c.source.left(40).toStdString();
  }
  // Neither the blank source nor the limits' refusals reached the script.
  EXPECT_EQ(engine.typesetter->scriptCalls(), 6);
  EXPECT_EQ(engine.typesetter->loads(), 1);
  EXPECT_EQ(renderer.recordedErrors(), 3);
}

TEST(EquationTypesetter, EachLookIsTypesetAndKeptApartInItsInk) {
  EquationEngine engine;
  WritingEquationRenderer& renderer = *engine.renderer;
  const Rendering light = settled(renderer, u"E = mc^2"_qs, false);
  const Rendering dark = settled(renderer, u"E = mc^2"_qs, true);
  ASSERT_FALSE(light.image.isNull());
  ASSERT_FALSE(dark.image.isNull());
  EXPECT_EQ(engine.typesetter->scriptCalls(), 2);
  EXPECT_EQ(renderer.heldImages(), 2);
  EXPECT_EQ(inkRange(light.image).first, qRound(0.16 * 255));
  EXPECT_EQ(inkRange(dark.image).second, qRound(0.88 * 255));
  // Sized from the view box at 24 points to the em: a line of text is about
  // an em high, and drawn at twice that resolution.
  EXPECT_GT(light.size().height(), 12);
  EXPECT_LT(light.size().height(), 48);
  EXPECT_EQ(light.image.devicePixelRatio(), 2.0);
  // Known now: no more typesetting, for the same source or its failure.
  EXPECT_FALSE(renderer.render(u"E = mc^2"_qs, false).pending);
  settled(renderer, u"\\frac{a}{"_qs);
  EXPECT_EQ(renderer.render(u"\\frac{a}{"_qs, false).error, u"Missing close brace"_qs);
  EXPECT_EQ(engine.typesetter->scriptCalls(), 3);
  // White space is part of the key.
  settled(renderer, u" E = mc^2"_qs, false);
  EXPECT_EQ(engine.typesetter->scriptCalls(), 4);
}

TEST(EquationTypesetter, AFormulaOverItsBudgetErrsOnceThenFromTheTable) {
  // A budget simple formulas keep once the engine is warm, and this one
  // does not: 800 nested stretching parentheses take seconds.
  EquationEngine engine(std::chrono::milliseconds(300));
  WritingEquationRenderer& renderer = *engine.renderer;
  const QString heavy = u"\\left("_qs.repeated(800) + u"x"_qs + u"\\right)"_qs.repeated(800);
  // Warm the engine up (the first formulas run cold): the budget covers
  // typesetting, not loading.
  bool warm = false;
  for (int i = 0; i < 10 && !warm; ++i) warm = !settled(renderer, u"x_{%1}"_qs.arg(i)).image.isNull();
  ASSERT_TRUE(warm);
  const int before = engine.typesetter->scriptCalls();
  EXPECT_EQ(settled(renderer, heavy).error, EquationTypesetter::kTooComplex);
  EXPECT_EQ(renderer.render(heavy, false).error, EquationTypesetter::kTooComplex);
  EXPECT_EQ(engine.typesetter->scriptCalls(), before + 1);
  // The engine goes on typesetting after a stopped formula.
  EXPECT_FALSE(settled(renderer, u"y^2"_qs).image.isNull());
}

TEST(EquationTypesetter, AMissingScriptRecordsNothingAndIsAskedAgain) {
  EquationEngine engine(EquationTypesetter::kBudget, u"/nonexistent/mathjax.js"_qs);
  WritingEquationRenderer& renderer = *engine.renderer;
  int answers = 0;
  int told = 0;
  QObject::connect(&renderer, &WritingEquationRenderer::rendered, &renderer, [&] { ++told; });
  EXPECT_TRUE(renderer.render(u"x"_qs, false).pending);
  renderer.check(u"x"_qs, [&](const Rendering&) { ++answers; });
  ASSERT_TRUE(testing::waitUntil([&] { return answers == 1; }));
  EXPECT_EQ(renderer.recordedErrors(), 0);
  EXPECT_EQ(renderer.heldImages(), 0);
  // Nothing known: the next render asks again.
  EXPECT_TRUE(renderer.render(u"x"_qs, false).pending);
  renderer.check(u"x"_qs, [&](const Rendering&) { ++answers; });
  ASSERT_TRUE(testing::waitUntil([&] { return answers == 2; }));
  EXPECT_EQ(engine.typesetter->loads(), 0);
  // Nothing changed for the key's cells, so nothing is told.
  EXPECT_EQ(told, 0);
  // A check accepts what cannot be typeset for want of the typesetter.
  std::optional<Rendering> checked;
  renderer.check(u"y"_qs, [&](const Rendering& r) { checked = r; });
  ASSERT_TRUE(testing::waitUntil([&] { return checked.has_value(); }));
  EXPECT_EQ(checked->error, std::nullopt);
}

TEST(EquationTypesetter, EquationsGoAheadOfQueuedOrdinaryJobs) {
  EquationEngine engine;
  testing::Gate gate;
  std::vector<QString> order;
  std::mutex mutex;
  engine.thread->post({[&gate](ScriptContext&) { gate.wait(); }, {}});
  ASSERT_TRUE(gate.awaitReached());
  engine.thread->post({[&](ScriptContext&) {
                         std::lock_guard lock(mutex);
                         order.push_back(u"ordinary"_qs);
                       },
                       {}});
  engine.typesetter->typeset(u"x"_qs, false, [&](EquationOutcome) {
    std::lock_guard lock(mutex);
    order.push_back(u"equation"_qs);
  });
  gate.open();
  ASSERT_TRUE(testing::waitUntil([&] {
    std::lock_guard lock(mutex);
    return order.size() == 2;
  }));
  EXPECT_EQ(order, (std::vector<QString>{u"equation"_qs, u"ordinary"_qs}));
}

TEST(EquationTypesetter, AnSvgWithoutAViewBoxIsNoImage) {
  const EquationOutcome drawn =
      EquationTypesetter::drawSvg(u"<svg xmlns=\"http://www.w3.org/2000/svg\"/>"_qs, EquationTypesetter::ink(false));
  EXPECT_TRUE(drawn.image.isNull());
  EXPECT_FALSE(drawn.unavailable);
  // A huge one is drawn at a lower resolution instead of a huge image.
  const EquationOutcome huge = EquationTypesetter::drawSvg(
      u"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400000 20000\"><rect width=\"10\" height=\"10\" "
      "fill=\"currentColor\"/></svg>"_qs,
      EquationTypesetter::ink(false));
  ASSERT_FALSE(huge.image.isNull());
  EXPECT_LE(qint64(huge.image.sizeInBytes()), EquationTypesetter::kLargestImageBytes * 5 / 4);
  EXPECT_NEAR(huge.image.deviceIndependentSize().width(), 400.0 * 24, 24);
}

} // namespace
} // namespace velmora
