#pragma once
// Equations typeset from LaTeX by MathJax (TeX input, SVG output over its
// DOM-less adaptor), run in the program's JavaScript engine (ScriptThread)
// in a global of its own, ahead of any queued highlighting. The SVG, inked
// in the look's colour and sized from its view box at 24 points to the em,
// is drawn with QtSvg into an image on the engine's thread.
//
// Each formula has a time budget (2 s in the program): past it the engine
// stops the script and the answer is "This equation is too complex to
// display.". A TeX error gives MathJax's own message. When the script cannot
// be loaded (the next request tries again) there is neither image nor
// error: the typesetter is unavailable, which is nobody's syntax error.
//
// The script is the program's resource "mathjax-tex-svg.js" in the
// program's folder (MathJax's loader, core, DOM-less adaptor, TeX input,
// SVG output and its font, one after another, as the build puts them);
// only when that file is absent is "VELMORA_EQUATION_RESOURCE" read, as the
// path of a script to use instead. It is loaded with the first equation.

#include "Velmora/blocks/ScriptSource.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ScriptThread;

struct EquationOutcome {
  // Drawn at twice the size in points (device pixel ratio 2, or less for a
  // huge formula); null when there is none.
  QImage image;
  std::optional<QString> error;
  // The script could not be loaded or the engine is closing: no answer.
  bool unavailable = false;
};

// What renders equations for the editor: typesets one source in one look.
class EquationTypesetting {
public:
  using Completion = std::function<void(EquationOutcome)>;
  virtual ~EquationTypesetting() = default;
  // `completion` runs once, on any thread.
  virtual void typeset(const QString& source, bool dark, Completion completion) = 0;
};

class EquationTypesetter final : public EquationTypesetting {
public:
  inline static const QString kResourceName = QStringLiteral("mathjax-tex-svg.js");
  inline static const char* const kPathVariable = "VELMORA_EQUATION_RESOURCE";
  inline static const QString kTooComplex = QStringLiteral("This equation is too complex to display.");
  static constexpr std::chrono::milliseconds kBudget{2000};
  // The size of the typeset font's em, in points.
  static constexpr double kEmPoints = 24;
  // An image larger than this (in bytes) is drawn at a lower resolution.
  static constexpr qint64 kLargestImageBytes = 32LL * 1024 * 1024;

  using ScriptSource = velmora::ScriptSource;

  // `thread` must outlive the typesetter's queued work (own both together).
  EquationTypesetter(ScriptThread& thread, ScriptSource source, std::chrono::milliseconds budget = kBudget);
  ~EquationTypesetter() override;

  void typeset(const QString& source, bool dark, Completion completion) override;

  // How many times the script was loaded and asked to typeset.
  int loads() const;
  int scriptCalls() const;

  // The ink of a look.
  static QColor ink(bool dark);
  // An SVG of MathJax's drawn in `ink` at `emPoints` to the em; an error
  // when it cannot be drawn. Any thread.
  static EquationOutcome drawSvg(const QString& svg, const QColor& ink, double emPoints = kEmPoints);

private:
  struct State;
  ScriptThread& thread_;
  std::shared_ptr<State> state_;
};

} // namespace velmora
