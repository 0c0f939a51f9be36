/*
 * Turns LaTeX into images by running MathJax in a script global and painting the SVG it returns. A
 * request is posted to the script thread, where the shared State loads the library if its global
 * is not there yet, calls the glue function within the time budget and reads the answer's prefix
 * to tell a drawing from an error message. A drawing goes on to drawSvg, which needs nothing from
 * the script. The completion is called with the outcome on the script thread.
 */
#include "Velmora/blocks/EquationTypesetter.h"

#include "Velmora/blocks/ScriptThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace velmora {

namespace {

// Loading, the check for a loaded script and the typesetting call must all use this one name.
const QString kEquationFamily = QStringLiteral("equations");

// The script finds no loader configuration, console or document of a page
// here: it is told not to look for any.
const QByteArray kEquationPrelude =
    "var console = { log() {}, info() {}, warn() {}, error() {}, debug() {}, trace() {} };"
    "var MathJax = { loader: { load: [] }, startup: { typeset: false } };";

// Every TeX package but those that load more script at run time, and
// `noundefined`, which would draw an unknown command instead of refusing it.
// Errors are thrown, not drawn, so their message comes back.
const QByteArray kEquationGlue = R"js(
var velmoraEquations = (function () {
  var M = MathJax._;
  var adaptor = M.adaptors.liteAdaptor.liteAdaptor();
  M.handlers.html_ts.RegisterHTMLHandler(adaptor);
  var packages = M.input.tex.AllPackages.AllPackages.filter(function (name) {
    return name !== 'autoload' && name !== 'require' && name !== 'noundefined';
  });
  var tex = new M.input.tex_ts.TeX({ packages: packages, formatError: function (jax, error) { throw error; } });
  var svg = new M.output.svg_ts.SVG({ fontCache: 'none', font: new M.output.svg.fonts.tex_ts.TeXFont() });
  var page = M.mathjax.mathjax.document('', { InputJax: tex, OutputJax: svg });
  return { page: page, adaptor: adaptor };
})();
function velmoraTypesetEquation(source) {
  try {
    var node = velmoraEquations.page.convert(source, { display: true, em: 24, ex: 12, containerWidth: 1e6 });
    return 'svg:' + velmoraEquations.adaptor.innerHTML(node);
  } catch (error) {
    return 'error:' + (error && error.message ? error.message : String(error));
  }
}
)js";

// MathJax draws 1000 units to the em.
constexpr double kUnitsPerEm = 1000;

} // namespace

// Queued jobs share ownership of this, so one still waiting keeps its source and budget after the
// typesetter is gone. The counters are atomic because jobs raise them on the script thread while
// other threads may read them.
struct EquationTypesetter::State {
  ScriptSource source;
  std::chrono::milliseconds budget;
  std::atomic<int> loads = 0;
  std::atomic<int> scriptCalls = 0;

  // The order matters: the library picks up the MathJax settings made by the prelude, and the glue
  // builds on what the library defines.
  bool load(ScriptContext& context) {
    const std::optional<QString> path = source.locate(kResourceName, kPathVariable);
    if (!path) return false;
    const std::optional<QByteArray> read = readScriptFile(*path);
    if (!read) return false;
    const QByteArray& library = *read;
    context.makeGlobal(kEquationFamily);
    const bool loaded = context.evaluate(kEquationFamily, kEquationPrelude, u"prelude.js"_qs) &&
                        context.evaluate(kEquationFamily, library, QFileInfo(*path).fileName()) &&
                        context.evaluate(kEquationFamily, kEquationGlue, u"equations.js"_qs);
    if (!loaded) {
      // A half-loaded global would pass the hasGlobal check in typeset and never be loaded again;
      // without it the next request starts afresh.
      context.dropGlobal(kEquationFamily);
      return false;
    }
    ++loads;
    return true;
  }

  EquationOutcome typeset(ScriptContext& context, const QString& latex, bool dark) {
    if (context.closing() || (!context.hasGlobal(kEquationFamily) && !load(context))) return {{}, {}, true};
    ++scriptCalls;
    // The budget covers this call only, not the load that may have come just before it.
    const ScriptContext::BudgetedCall answer =
        context.callWithin(kEquationFamily, u"velmoraTypesetEquation"_qs, {latex}, budget);
    if (answer.overBudget) return {{}, kTooComplex};
    // Out of memory, or no answer at all: a formula the engine cannot hold.
    if (!answer.result) return {{}, kTooComplex};
    // The glue puts one of these before its answer, so the text of a TeX error can't be taken for
    // a drawing.
    static const QString svgPrefix = QStringLiteral("svg:");
    static const QString errorPrefix = QStringLiteral("error:");
    if (answer.result->startsWith(errorPrefix)) {
      const QString message = answer.result->mid(errorPrefix.size()).trimmed();
      return {{}, message.isEmpty() ? std::nullopt : std::optional<QString>(message)};
    }
    if (!answer.result->startsWith(svgPrefix)) return {{}, std::nullopt};
    return drawSvg(answer.result->mid(svgPrefix.size()), ink(dark));
  }
};

EquationTypesetter::EquationTypesetter(ScriptThread& thread, ScriptSource source, std::chrono::milliseconds budget)
    : thread_(thread), state_(std::make_shared<State>()) {
  // Both are set before any job can be posted, so the script thread reads them without a lock.
  state_->source = std::move(source);
  state_->budget = budget;
}

EquationTypesetter::~EquationTypesetter() = default;

void EquationTypesetter::typeset(const QString& source, bool dark, Completion completion) {
  thread_.post({[state = state_, source, dark, completion = std::move(completion)](ScriptContext& context) {
                  completion(state->typeset(context, source, dark));
                },
                {}},
               ScriptThread::Priority::urgent);
}

int EquationTypesetter::loads() const {
  return state_->loads.load();
}

int EquationTypesetter::scriptCalls() const {
  return state_->scriptCalls.load();
}

QColor EquationTypesetter::ink(bool dark) {
  const double white = dark ? 0.88 : 0.16;
  return QColor::fromRgbF(static_cast<float>(white), static_cast<float>(white), static_cast<float>(white), 1.0f);
}

EquationOutcome EquationTypesetter::drawSvg(const QString& svg, const QColor& ink, double emPoints) {
  QString inked = svg;
  // The image has no surrounding text whose colour the SVG could take, so the ink is written into
  // its source before parsing.
  inked.replace(QStringLiteral("currentColor"), ink.name(QColor::HexRgb));
  QSvgRenderer renderer(inked.toUtf8());
  const QRectF box = renderer.viewBoxF();
  if (!renderer.isValid() || box.width() <= 0 || box.height() <= 0) return {{}, std::nullopt};
  // A view box of 2000 by 1000 units at 24 points to the em gives 48 by 24 points.
  const QSizeF points(box.width() / kUnitsPerEm * emPoints, box.height() / kUnitsPerEm * emPoints);
  // Twice the resolution for sharp drawing, less when that would be huge.
  const double area = std::max(points.width() * points.height() * 4, 1.0);
  // The area is the image's bytes at ratio 1, four to a pixel, and bytes grow with the square of
  // the ratio, hence the root. A formula of 100 by 40 points takes 16,000 bytes and gets the full
  // 2; one of 6000 by 2000 takes 48,000,000 and gets about 0.84.
  const double ratio = std::clamp(std::sqrt(double(kLargestImageBytes) / area), 0.25, 2.0);
  const QSize pixels(std::max(1, int(std::ceil(points.width() * ratio))),
                     std::max(1, int(std::ceil(points.height() * ratio))));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {{}, EquationTypesetter::kTooComplex};
  image.fill(Qt::transparent);
  // Set before the painter opens, so that it works in points and the target rectangle is `points`,
  // not `pixels`.
  image.setDevicePixelRatio(ratio);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), points));
  // Ended by hand because the image is returned while the painter still exists.
  painter.end();
  return {image, std::nullopt};
}

} // namespace velmora
