// Editor requests handed out once per token and per reveal id, and the editor
// focus given back after the search palette closes unless something newer
// happened in between.
#include "StoreTestSupport.h"

#include "Velmora/store/EditorFocus.h"
#include "Velmora/store/NavigationHistory.h"

namespace velmora::testing {
namespace {

// Shows one piece of content for good and counts how often it is given the focus. The store is
// recognised by its address, not by what it holds.
class FakeEditor final : public FocusableEditor {
public:
  FakeEditor(const AppStore& store, ContentRef ref) : store_(store), ref_(std::move(ref)) {}
  std::optional<ContentRef> shownContent() const override { return ref_; }
  bool belongsTo(const AppStore& store) const override { return &store == &store_; }
  bool inKeyWindow() const override { return keyWindow; }
  void applyEditorFocus() override { ++focused; }

  // Tests set this to false to make the editor unable to take the focus back.
  bool keyWindow = true;
  int focused = 0;

private:
  // Kept by reference, so the store must outlive the editor.
  const AppStore& store_;
  ContentRef ref_;
};

// Names the editor that has the keyboard. It holds a weak pointer and does not keep the editor
// alive; an empty one means no editor has the keyboard.
class FakeProbe final : public FocusProbe {
public:
  std::weak_ptr<FocusableEditor> firstResponderEditor() const override { return editor; }
  std::weak_ptr<FocusableEditor> editor;
};

class EditorFocus : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A", "B"}, library.clock.now());
    a = ContentRef::thought(thoughtTitled(stored.collection, "A"));
    b = ContentRef::thought(thoughtTitled(stored.collection, "B"));
    // Saved before the store opens, so the session starts on A, the content the fake editor shows.
    stored.session.focused = a;
    library.writeLibrary(stored);
    store = &library.open();
    editor = std::make_shared<FakeEditor>(*store, a);
    probe.editor = editor;
    memory = std::make_unique<EditorFocusMemory>(*store, probe);
  }

  // Moves the session to other content by replacing the whole archive with a changed copy.
  void focus(const ContentRef& ref) {
    Archive next = store->archive();
    next.session.focused = ref;
    store->setArchive(std::move(next));
  }

  // Members are destroyed in reverse order: the focus memory goes before the probe and the library
  // whose store it was given, so the library stays first and the memory last.
  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef a, b;
  std::shared_ptr<FakeEditor> editor;
  FakeProbe probe;
  std::unique_ptr<EditorFocusMemory> memory;
};

TEST_F(EditorFocus, AFocusTokenIsAppliedOnceAndOnlyByTheFocusedContentsEditor) {
  // Each follower remembers for itself what it has handed out, as each open editor would.
  EditorRequestFollower shown, other;
  store->updateInterface([&](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  EXPECT_EQ(shown.focusToApply(*store, a, false), EditorFocusIntent::editing);
  EXPECT_EQ(shown.focusToApply(*store, a, false), std::nullopt);
  EXPECT_EQ(other.focusToApply(*store, b, false), std::nullopt);

  // A new token makes the same intent due once more.
  store->renewEditorFocusToken();
  EXPECT_EQ(shown.focusToApply(*store, a, true), std::nullopt); // covered by an overlay: kept for later
  // The covered call did not use up the token, so it is still due.
  EXPECT_EQ(shown.focusToApply(*store, a, false), EditorFocusIntent::editing);
}

TEST_F(EditorFocus, ARevealRequestIsHandledOncePerIdByTheEditorOfItsContent) {
  EditorRequestFollower editorOfA, editorOfB;
  const EditorRevealRequest request{"r1", a, "block", true, false, EditorFocusIntent::reading};
  store->updateInterface([&](InterfaceState& ui) { ui.editorReveal = request; });
  // B's editor is asked first and gets nothing, and its asking does not use up the request for A's
  // editor.
  EXPECT_EQ(editorOfB.revealToHandle(*store, b), std::nullopt);
  EXPECT_EQ(editorOfA.revealToHandle(*store, a), request);
  EXPECT_EQ(editorOfA.revealToHandle(*store, a), std::nullopt);
  // Only the id changes, so being handed out again depends on the id and not on what the request
  // says.
  EditorRevealRequest again = request;
  again.id = "r2";
  store->updateInterface([&](InterfaceState& ui) { ui.editorReveal = again; });
  EXPECT_EQ(editorOfA.revealToHandle(*store, a), again);
}

TEST_F(EditorFocus, ClosingTheSearchPaletteGivesTheFocusBackAfterTheEvent) {
  // Opening the palette notes the editor that has the keyboard; closing it queues giving the focus
  // back.
  memory->setShowSearch(true);
  EXPECT_TRUE(store->interface().showSearch);
  memory->setShowSearch(false);
  EXPECT_EQ(editor->focused, 0); // queued
  drainEvents();
  EXPECT_EQ(editor->focused, 1);
}

TEST_F(EditorFocus, ANewerRequestOrOtherFocusedContentCancelsTheRestore) {
  // Closed with nothing in between, the palette gives the focus back: what
  // follows is kept from it by the newer request alone.
  memory->setShowSearch(true);
  memory->setShowSearch(false);
  drainEvents();
  ASSERT_EQ(editor->focused, 1);

  // Taken before the second closing, to be compared with the token at the end.
  const QString token = store->interface().editorFocusToken;
  memory->setShowSearch(true);
  memory->setShowSearch(false);
  // The newer request: it arrives after the closing but before the queued restore runs, so the
  // count stays at 1.
  store->renewEditorFocusToken();
  drainEvents();
  EXPECT_EQ(editor->focused, 1);

  memory->setShowSearch(true);
  memory->setShowSearch(false);
  focus(b); // a search result was chosen
  // Taken after the content changed and before events run. If it is the same afterwards, the
  // cancelled restore did not ask for focus by a new token either.
  const QString before = store->interface().editorFocusToken;
  drainEvents();
  EXPECT_EQ(editor->focused, 1);
  EXPECT_EQ(store->interface().editorFocusToken, before);
  EXPECT_NE(before, token);
}

TEST_F(EditorFocus, WithoutTheRememberedEditorAFreshTokenIsPublishedOffTheCanvasOnly) {
  // The remembered editor still exists but cannot take the focus, so the restore must fall back to
  // a new token.
  editor->keyWindow = false;
  memory->setShowSearch(true);
  memory->setShowSearch(false);
  // Read between closing and running events, so only the queued restore can account for a change.
  const QString token = store->interface().editorFocusToken;
  drainEvents();
  EXPECT_EQ(editor->focused, 0);
  EXPECT_NE(store->interface().editorFocusToken, token);

  probe.editor.reset(); // the canvas had the keyboard
  Archive next = store->archive();
  // The same fallback would apply here, but on the canvas it must not pull the keyboard into an
  // editor.
  next.session.onCanvas = true;
  store->setArchive(std::move(next));
  memory->setShowSearch(true);
  memory->setShowSearch(false);
  const QString onCanvas = store->interface().editorFocusToken;
  drainEvents();
  EXPECT_EQ(store->interface().editorFocusToken, onCanvas);
}

TEST_F(EditorFocus, APageShownWhenTheRestoreRunsKeepsTheFocusWhereItIs) {
  memory->setShowSearch(true);
  memory->setShowSearch(false);
  // The Trash opens after the palette closed but before the restore runs, so the restore must look
  // at the state of that moment.
  store->updateInterface([&](InterfaceState& ui) { ui.showTrash = true; });
  const QString token = store->interface().editorFocusToken;
  drainEvents();
  EXPECT_EQ(editor->focused, 0);
  EXPECT_EQ(store->interface().editorFocusToken, token);
}

// An open editor of the store, writing in `edited` while it has the keyboard.
class WritingEditor final : public QuietEditor {
public:
  std::optional<ContentRef> editedContent() const override { return edited; }
  std::optional<ContentRef> edited;
};

TEST_F(EditorFocus, APlaceNamesTheEditedContentOnlyWhenAnOpenEditorWritesInIt) {
  // Never given any edited content, and added first, so the place has to be found from the other
  // editor.
  WritingEditor reading;
  WritingEditor writing;
  store->editors().add(&reading);
  store->editors().add(&writing);
  EXPECT_EQ(navigationLocation(*store).editingRef, std::nullopt) << "no editor has the keyboard";
  writing.edited = a;
  EXPECT_EQ(navigationLocation(*store).editingRef, a);
  // The editor still writes in A, but the session is on B now, so A is not named.
  focus(b); // the editor with the keyboard shows other content
  EXPECT_EQ(navigationLocation(*store).editingRef, std::nullopt);
  focus(a);
  Archive next = store->archive();
  next.session.onCanvas = true;
  store->setArchive(std::move(next));
  EXPECT_EQ(navigationLocation(*store).editingRef, std::nullopt) << "nothing is edited on the canvas";
  // The store was given plain pointers to these locals and outlives them, so they must be taken
  // out before the test ends.
  store->editors().remove(&writing);
  store->editors().remove(&reading);
}

TEST_F(EditorFocus, OpeningTheSettingsRecordsThePlaceAndHidesTheSearchPalette) {
  NavigationHistory navigation;
  memory->setShowSearch(true);
  // Called with the palette still open: the recorded place must include the search, so it has to
  // be taken before the palette is hidden.
  openSettings(*store, *memory, navigation, SettingsPage::account);
  EXPECT_TRUE(store->interface().showSettings);
  EXPECT_FALSE(store->interface().showSearch);
  EXPECT_EQ(store->interface().settingsPage, SettingsPage::account);
  ASSERT_EQ(navigation.back().size(), 1u);
  EXPECT_TRUE(navigation.back().front().search.has_value());

  // Only the page changes; a second place would make going back stop at the settings themselves.
  openSettings(*store, *memory, navigation, SettingsPage::library); // already shown: no new place
  EXPECT_EQ(navigation.back().size(), 1u);
  EXPECT_EQ(store->interface().settingsPage, SettingsPage::library);
}

} // namespace
} // namespace velmora::testing
