#pragma once
// Continuous spell checking of one editor view. Typing, scrolling and
// showing restart a pause; when it ends, the paragraphs in sight are checked
// and their misspelt words get the wavy spell-check underline, drawn as the
// view's extra selections: neither the document nor the library changes, and
// no keystroke waits for a dictionary. The checker is made at the first
// check, so a view that is never shown or edited loads no dictionary; in the
// program it is the window's shared one, loaded off the GUI thread (nothing
// is underlined until it is there).
//
// The paragraphs in sight are found from the editor's shown blocks and their
// cached frames, never by hit-testing the layout; a paragraph checked at the
// last check and unchanged since is not asked about again (its words are
// kept by its text and its checked runs), so after typing only the changed
// paragraphs go to the dictionary. The underlines are set again only when
// they differ.

#include "Velmora/editor/input/SpellChecking.h"
#include "Velmora/store/SharedSpelling.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
  // The shared dictionary from the next check on, in place of the factory.
  void share(SharedSpelling& spelling);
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
  // A paragraph's misspelt words, relative to its start.
  using Words = std::vector<TextRange>;
  // The range of editor text in sight, whole paragraphs.
  TextRange paragraphsInSight() const;
  const Words& misspeltIn(TextRange paragraph, const SpellChecker& checker);
  // The shared dictionary (none while it loads), else the factory's.
  const SpellChecker* currentChecker();
  void underline(const std::vector<TextRange>& words);

  BlockTextView& view_;
  CheckerFactory factory_;
  QPointer<SharedSpelling> shared_;
  // Made at the first check; an empty result stays empty (no dictionary).
  std::optional<std::unique_ptr<SpellChecker>> checker_;
  QTimer pause_;
  int checks_ = 0;
  // The paragraphs of the last check and of this one, by their text and
  // checked runs: only those in sight are kept.
  QHash<QString, Words> checked_;
  QHash<QString, Words> checking_;
};

} // namespace velmora
