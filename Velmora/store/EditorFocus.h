#pragma once
// Editor focus and reveal requests as the editors see them, and the memory of
// which editor had the keyboard before an overlay (search palette, settings)
// covered it.
//
// The store publishes a fresh editorFocusToken to ask the editor showing the
// session's focused content to apply editorFocusIntent, and an editorReveal
// request for the editor showing its ref. EditorRequestFollower is what each
// editor keeps: it hands out a token's focus and a reveal request's id once.
//
// EditorFocusMemory remembers the editor in focus when an overlay opens and,
// when the search palette closes, gives it the focus back after the current
// event (or publishes a fresh token off the canvas), unless something newer
// happened in between: a new token, other focused content, or a page or
// overlay now shown. GUI thread only.

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreValues.h"
#endif

#include <memory>
#include <optional>

namespace velmora {

class AppStore;
class NavigationHistory;

class EditorRequestFollower {
public:
  // The focus to apply, once per token, when this editor shows the session's
  // focused content and nothing covers it.
  std::optional<EditorFocusIntent> focusToApply(const AppStore& store, const ContentRef& shown, bool covered);
  // A reveal request for this editor, once per request id.
  std::optional<EditorRevealRequest> revealToHandle(const AppStore& store, const ContentRef& shown);

private:
  QString handledToken_;
  QString handledReveal_;
};

// An editor text view as focus handling sees it.
class FocusableEditor {
public:
  virtual ~FocusableEditor() = default;
  // The content its editor shows; none when the editor is gone.
  virtual std::optional<ContentRef> shownContent() const = 0;
  virtual bool belongsTo(const AppStore& store) const = 0;
  virtual bool inKeyWindow() const = 0;
  virtual void applyEditorFocus() = 0;
};

// Finds the editor that has the keyboard in the key window.
class FocusProbe {
public:
  virtual ~FocusProbe() = default;
  virtual std::weak_ptr<FocusableEditor> firstResponderEditor() const = 0;
};

class EditorFocusMemory {
public:
  EditorFocusMemory(AppStore& store, const FocusProbe& probe) : store_(store), probe_(probe) {}

  void remember();
  // Queued: runs after the current event has been handled.
  void restore();

  // Shows or hides the search palette: showing remembers the focus and
  // empties the search session; hiding schedules the focus restore.
  void setShowSearch(bool shown);
  // Shows or hides the settings: showing remembers the focus; hiding
  // restores nothing.
  void setShowSettings(bool shown);

private:
  AppStore& store_;
  const FocusProbe& probe_;
  std::weak_ptr<FocusableEditor> returnEditor_;
};

// Shows the settings, optionally on a page: records the place left when they
// were hidden, hides the search palette and remembers the editor focus.
void openSettings(AppStore& store, EditorFocusMemory& focus, NavigationHistory& navigation,
                  std::optional<SettingsPage> page = std::nullopt);

} // namespace velmora
