#pragma once
// Continuous spell checking of one editor view. Typing, scrolling and
// showing restart a pause; when it ends, the paragraphs in sight are checked
// and their misspelt words get the wavy spell-check underline, drawn as the
// view's extra selections: neither the document nor the library changes, and
// no keystroke waits for a dictionary. The checker is made at the first
// check, so a view that is never shown or edited loads no dictionary.

#include "Velmora/editor/SpellChecking.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class BlockTextView;

class SpellUnderlines final : public QObject {
  Q_OBJECT
public:
  using CheckerFactory = std::function<std::unique_ptr<SpellChecker>()>;
  static constexpr int kPauseMs = 400;

  SpellUnderlines(BlockTextView& view, CheckerFactory factory);

  // Another checker from the next check on (tests give one of their own).
  void setCheckerFactory(CheckerFactory factory);
  // The pause (tests make it long, to see that a key checks nothing).
  void setPause(int ms) { pause_.setInterval(ms); }
  // The pause starts again.
  void schedule();
  // A check waits for the pause to end.
  bool pending() const { return pause_.isActive(); }
  // The pause ended: the visible paragraphs are checked now.
  void checkNow();
  // How often the visible text was checked, for tests.
  int checks() const { return checks_; }

Q_SIGNALS:
  void checked();

private:
  BlockTextView& view_;
  CheckerFactory factory_;
  // Made at the first check; an empty result stays empty (no dictionary).
  std::optional<std::unique_ptr<SpellChecker>> checker_;
  QTimer pause_;
  int checks_ = 0;
};

} // namespace velmora
