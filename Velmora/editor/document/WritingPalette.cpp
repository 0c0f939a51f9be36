/*
 * Turns the editor's colour roles into concrete colours for an appearance. Callers reach them
 * through resolve, which picks a base colour by role, going through ink or mutedInk where the role
 * asks for it, and then scales its alpha. Nothing is cached, so a new appearance shows once
 * colours are resolved again.
 */
#include "Velmora/editor/document/WritingPalette.h"

namespace velmora::WritingPalette {

namespace {

QColor rgb(double r, double g, double b) {
  return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}
QColor grey(int level) {
  return QColor(level, level, level);
}

// The desktop's dark-mode system colours.
QColor darkSystem(WritingColor color) {
  switch (color) {
  case WritingColor::brown: return QColor(172, 142, 104);
  case WritingColor::orange: return QColor(255, 159, 10);
  case WritingColor::yellow: return QColor(255, 214, 10);
  case WritingColor::green: return QColor(48, 209, 88);
  case WritingColor::blue: return rgb(0.36, 0.65, 1.0);
  case WritingColor::purple: return QColor(191, 90, 242);
  case WritingColor::red: return QColor(255, 69, 58);
  // ink answers gray before it calls here; the return below still gives that case a value.
  case WritingColor::gray: break;
  }
  return grey(162);
}

QColor withAlpha(QColor color, double alpha) {
  // Multiplies instead of replacing, so alphas compound: a label at 0.85 with an ink alpha of 0.5
  // ends at 0.425.
  color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
  return color;
}

} // namespace

QColor mutedInk(const EditorAppearance& appearance) {
  if (appearance.dark) return grey(appearance.increasedContrast ? 200 : 162);
  return grey(appearance.increasedContrast ? 80 : 111);
}

QColor ink(WritingColor color, const EditorAppearance& appearance) {
  // Gray is answered first for both appearances, because mutedInk heeds increased contrast and the
  // fixed colours below do not.
  if (color == WritingColor::gray) return mutedInk(appearance);
  if (appearance.dark) return darkSystem(color);
  switch (color) {
  case WritingColor::brown: return rgb(0.47, 0.30, 0.20);
  case WritingColor::orange: return rgb(0.58, 0.28, 0.07);
  case WritingColor::yellow: return rgb(0.48, 0.36, 0.02);
  case WritingColor::green: return rgb(0.15, 0.40, 0.25);
  case WritingColor::blue: return rgb(0.15, 0.33, 0.65);
  case WritingColor::purple: return rgb(0.42, 0.22, 0.58);
  case WritingColor::red: return rgb(0.72, 0.15, 0.14);
  case WritingColor::gray: break;
  }
  return mutedInk(appearance);
}

QColor resolve(const EditorInk& value, const EditorAppearance& appearance) {
  // Label and separator roles are this base at partial opacity, so they blend with what lies
  // behind them.
  const QColor base = appearance.dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  QColor color;
  switch (value.role) {
  case EditorInk::Role::label: color = withAlpha(base, 0.85); break;
  case EditorInk::Role::mutedLabel: color = mutedInk(appearance); break;
  case EditorInk::Role::secondaryLabel: color = withAlpha(base, appearance.dark ? 0.55 : 0.5); break;
  case EditorInk::Role::quaternaryLabel: color = withAlpha(base, 0.1); break;
  case EditorInk::Role::separator: color = withAlpha(base, 0.1); break;
  case EditorInk::Role::writing: color = ink(value.color, appearance); break;
  }
  return withAlpha(color, value.alpha);
}

double highlightAlpha(const EditorAppearance& appearance) {
  return appearance.increasedContrast ? 0.30 : 0.15;
}

EditorInk highlight(WritingColor color, const EditorAppearance& appearance) {
  return EditorInk::writing(color, highlightAlpha(appearance));
}

} // namespace velmora::WritingPalette
