#pragma once
// The key hand-off into a new thought's editor. A thought created on the
// canvas gets its editor only after the page has been rebuilt; the keys the
// user types meanwhile land on this zero-size focusable widget of the
// window, which keeps copies of them (key presses and input-method commits,
// in order) and, once the editor showing the new thought exists in the same
// window, gives it the keyboard and replays them into its key handling as
// if typed there. It retries every 10 ms until the editor exists, and gives
// up (dropping the keys) as soon as the user went elsewhere: the canvas, a
// page, the search palette, other writing, or the writing became
// unavailable. Only the hand-off its holder names acts; a newer one
// replaces it. GUI thread only.

#ifndef Q_MOC_RUN
#include "Velmora/store/DelayedCalls.h"
#endif

#include "core/model/ContentRef.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace velmora {

class AppStore;
class BlockTextView;
class WritingCreationFocus;

// The window's one current hand-off.
class WritingCreationHandoffs {
public:
  ~WritingCreationHandoffs();
  // Cancels the current hand-off and starts one for `ref` in `window`;
  // `typedBefore` holds keys typed before it began (while the library
  // opened), replayed first.
  WritingCreationFocus* begin(AppStore& store, QWidget* window, const ContentRef& ref,
                              std::vector<std::unique_ptr<QEvent>> typedBefore = {});
  void cancel();
  WritingCreationFocus* current() const { return current_; }

private:
  friend class WritingCreationFocus;
  QPointer<WritingCreationFocus> current_;
};

class WritingCreationFocus final : public QWidget {
  Q_OBJECT
public:
  const ContentRef& ref() const { return ref_; }
  size_t buffered() const { return events_.size(); }

  // Takes the window's keyboard and schedules the first transfer.
  void begin();
  // Gives up: leaves the keyboard, drops the keys, stops being current.
  void cancel();
  // Hands over to an editor text view, when every condition holds.
  bool complete(BlockTextView* view);
  // Finds the editor and completes, else retries in 10 ms, else gives up.
  void transfer();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

private:
  friend class WritingCreationHandoffs;
  WritingCreationFocus(AppStore& store, WritingCreationHandoffs& holder, QWidget* window, ContentRef ref,
                       std::vector<std::unique_ptr<QEvent>> typedBefore);
  bool current() const;
  bool stillWanted() const;

  QPointer<AppStore> store_;
  WritingCreationHandoffs& holder_;
  QPointer<QWidget> window_;
  const ContentRef ref_;
  std::vector<std::unique_ptr<QEvent>> events_;
  std::unique_ptr<DelayedCall> retry_;
};

} // namespace velmora
