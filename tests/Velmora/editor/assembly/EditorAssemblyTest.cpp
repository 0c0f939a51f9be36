// An editor's assembly going in one piece while what it opened is still
// open, for writing and for one task's text.
#include "tests/Velmora/shell/ShellStoreFixture.h"

#include "Velmora/blocks/EmbeddedBlocks.h"
#include "Velmora/blocks/WritingElementEditor.h"
#include "Velmora/editor/assembly/EditorAssembly.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/TaskControls.h"
#include "Velmora/pickers/views/EditorCommandController.h"
#include "Velmora/pickers/views/EditorPickers.h"
#include "Velmora/tasks/planner/EditorTaskPlanner.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/IntelligenceHost.h"
#include "Velmora/intelligence/NetworkModelTransport.h"
#include "Velmora/links/views/LinkPopovers.h"
#include "Velmora/links/views/MentionChoice.h"
#include "Velmora/links/views/MentionController.h"
#include "tests/Velmora/intelligence/ScriptedCredentials.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModelTestServer.h"

#include "core/dates/DateMention.h"
#include "core/dates/WallTime.h"
#include "core/model/LinkMention.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>

namespace velmora {
namespace {

// Builds an EditorAssembly on a bare page widget over a real store, then checks what it offers
// while alive and what remains once it is destroyed. A test first calls openNotes() or
// openNotesOf(), which fill the `store`, `page` and `notes` that assemble() and leftOnPage() rely
// on. It then drives the assembly through its controls, pickers, planner, embedded blocks and
// links, and may reset it while those are still open. The later tests follow a mention search
// whose model request is refused, and read the date and link chips as accessible children of the
// text view.
class EditorAssemblyTest : public testing::ShellStoreFixture {
protected:
  // A thought of a paragraph "P", a to-do "T" and an equation "Q", shown on
  // `page`.
  AppStore& openNotes() {
    return openNotesOf({Block::make(u"P"_qs, BlockKind::paragraph, u"words"_qs),
                        Block::make(u"T"_qs, BlockKind::todo, u"call back"_qs),
                        Block::make(u"Q"_qs, BlockKind::equation, u"x^2"_qs)});
  }
  // A thought "Notes" of `blocks`, focused and shown on `page`, beside the
  // thoughts titled `others`.
  AppStore& openNotesOf(std::vector<Block> blocks, const std::vector<QString>& others = {}) {
    // The thought is added and focused while the opening is still a local value, because makeStore
    // takes it by move. The store therefore starts with "Notes" already in its collection and in
    // its session.
    LibraryOpening opening = libraryOf(others);
    notes = addThought(opening.archive.collection, u"Notes"_qs, std::move(blocks), clock.now());
    opening.archive.session.focused = notes;
    page = std::make_unique<QWidget>();
    page->resize(800, 600);
    page->show();
    return makeStore(std::move(opening));
  }

  // Call openNotes() or openNotesOf() first: both `store` and `page` are dereferenced here. The
  // text view is sized to the page and shown by hand, since no surrounding layout does it, and
  // settle() runs before the test gets the assembly.
  std::unique_ptr<EditorAssembly> assemble(const ContentRef& ref, EditorReach reach,
                                           Intelligence* intelligence = nullptr) {
    auto assembly = std::make_unique<EditorAssembly>(*store, ref, BlockEditorOptions{}, *page, reach, intelligence);
    assembly->editor().textView()->setGeometry(page->rect());
    assembly->editor().textView()->show();
    settle();
    return assembly;
  }

  // What is left on the page once deferred deletions ran.
  QList<QWidget*> leftOnPage() {
    // An object released with deleteLater() stays a child of the page until its DeferredDelete
    // event is delivered. The null receiver delivers those events for every object, so whatever
    // findChildren still returns was really left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    return page->findChildren<QWidget*>();
  }

  std::unique_ptr<QWidget> page;
  ContentRef notes;
};

// Opens a command palette, a task planner and an equation's element editor, then destroys the
// assembly under all three. Each is held in a QPointer, which turns null only when the object is
// destroyed, so a popup that was merely hidden would still fail the test.
TEST_F(EditorAssemblyTest, WritingGoesWithItsPalettePlannerAndElementEditorOpen) {
  openNotes();
  std::unique_ptr<EditorAssembly> assembly = assemble(notes, EditorReach::writing);
  // One registered editor at the start gives the closing check its meaning: the registry has to go
  // from one entry to none, not simply be empty throughout.
  ASSERT_EQ(store->editors().all().size(), 1u);

  assembly->controls().showEditorCommands(u"P"_qs, EditorCommandPage::actions, std::nullopt);
  QPointer<EditorCommandController> palette = assembly->pickers()->editorCommands();
  ASSERT_TRUE(palette);
  assembly->controls().tasks().planTask(u"T"_qs, assembly->editor().textView()->viewport());
  QPointer<TaskPlannerPopover> planner = assembly->taskPlanner()->popover();
  ASSERT_TRUE(planner);
  QPointer<WritingElementEditor> element = assembly->embeddedBlocks()->presentElement(u"Q"_qs, Appearance::light);
  ASSERT_TRUE(element);

  assembly.reset();
  // This check comes before the three pointer checks because leftOnPage() delivers the deferred
  // deletions. Read earlier, a QPointer could still hold an object that was only waiting to be
  // deleted.
  EXPECT_TRUE(leftOnPage().isEmpty());
  EXPECT_FALSE(palette);
  EXPECT_FALSE(planner);
  EXPECT_FALSE(element);
  EXPECT_TRUE(store->editors().all().empty());
}

// Opens the to-do's own text instead of the thought around it. With the taskText reach the four
// accessors return null, so callers have to test them before use, while the controls are still
// attached to the text view.
TEST_F(EditorAssemblyTest, TaskTextHasOnlyItsControlsAndGoesWhole) {
  openNotes();
  std::unique_ptr<EditorAssembly> assembly = assemble(ContentRef::block(u"T"_qs), EditorReach::taskText);
  EXPECT_EQ(assembly->pickers(), nullptr);
  EXPECT_EQ(assembly->links(), nullptr);
  EXPECT_EQ(assembly->taskPlanner(), nullptr);
  EXPECT_EQ(assembly->embeddedBlocks(), nullptr);
  EXPECT_EQ(assembly->controls().view(), assembly->editor().textView());

  assembly.reset();
  EXPECT_TRUE(leftOnPage().isEmpty());
  EXPECT_TRUE(store->editors().all().empty());
}

// The model service of the store's library, at a test server that refuses
// every request.
struct RefusingModelService {
  // The handler and the saved key are set before Intelligence is built, so its very first read
  // finds a key and its very first request finds a server that answers with status 400.
  explicit RefusingModelService(AppStore& store) {
    server.setHandler([](const testing::ModelTestServer::Request&) {
      return testing::ModelTestServer::Reply::json(
          400, QJsonObject{{u"error"_qs, QJsonObject{{u"message"_qs, u"The model is not available."_qs}}}});
    });
    credentials.stored = CredentialLoad::saved(u"sk-test"_qs);
    intelligence =
        std::make_unique<Intelligence>(IntelligenceEnvironment{std::make_unique<StoreIntelligenceHost>(store),
                                                               transport,
                                                               ModelEndpoint{server.base(), std::chrono::seconds(30)},
                                                               credentials,
                                                               delays,
                                                               {}});
  }
  testing::ModelTestServer server;
  NetworkModelTransport transport;
  testing::ScriptedCredentials credentials;
  // The service's own timers; never run here, so it prepares nothing.
  ManualDelayedCalls delays;
  // Declared last so that it is destroyed first, while the server, transport, credentials and
  // delays it was built with still exist.
  std::unique_ptr<Intelligence> intelligence;
};

// Types "@gard" so that the title "Garden plans" matches by text, then lets the search by meaning
// run into the refusal. The list has to report the failure in its status and keep the row it
// already had.
TEST_F(EditorAssemblyTest, AMeaningSearchTheServiceRefusesIsToldAndTheTextMatchesStay) {
  openNotesOf({Block::make(u"P"_qs, BlockKind::paragraph, {})}, {u"Garden plans"_qs});
  const ContentRef garden = ContentRef::thought(thoughtTitled(u"Garden plans"_qs));
  RefusingModelService model(*store);
  // The key is not available as soon as the service is constructed, so the test waits for it.
  // Without a configured service, the search by meaning checked below would have nothing to ask.
  ASSERT_TRUE(testing::spinUntil([&] { return model.intelligence->configured(); }, 20000)) << "the saved key is read";

  store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  std::unique_ptr<EditorAssembly> assembly = assemble(notes, EditorReach::writing, model.intelligence.get());
  BlockTextView* view = assembly->editor().textView();
  view->setFocus();
  assembly->editor().coordinator().setSelectedRange({0, 0});
  // Each character is sent as its own key press, as typing would do. Qt's codes for Latin letters
  // equal their uppercase values, so 'g' is sent with the code of 'G' while the event's text stays
  // "g"; '@' has its own key code.
  for (const QChar c : u"@gard"_qs) {
    QKeyEvent press(QEvent::KeyPress, c == u'@' ? int(Qt::Key_At) : int(c.toUpper().unicode()), Qt::NoModifier,
                    QString(c));
    QApplication::sendEvent(view, &press);
  }
  settle();
  LinkPopovers* links = assembly->links();
  ASSERT_TRUE(links && links->mentions());
  // mentions() is tested again on every pass because the list may close while events are running,
  // and the pointer would then be null.
  ASSERT_TRUE(testing::spinUntil([&] { return links->mentions() && links->mentions()->rows().size() == 1; }, 20000));
  EXPECT_EQ(links->mentions()->status(), MentionTexts::kSearchingByMeaning);

  // These are the fixture's delays, not model.delays, which stay still. Advancing them by
  // kMeaningPause ends the pause without real waiting; the answer itself comes from a server over
  // the network, so it still has to be waited for.
  delays.advance(MentionController::kMeaningPause);
  ASSERT_TRUE(testing::spinUntil(
      [&] { return links->mentions() && links->mentions()->status() == MentionTexts::kMeaningUnavailable; }, 30000))
      << (links->mentions() ? links->mentions()->status().toStdString() : "closed");
  // A count of exactly one shows both that the request was really sent and that the refusal was
  // not followed by another try.
  EXPECT_EQ(model.server.count("/v1/embeddings"), 1) << "one request, refused";
  ASSERT_EQ(links->mentions()->rows().size(), 1u) << "the text match stays";
  const auto* row = std::get_if<MentionThoughtAction>(&links->mentions()->rows().front().action);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->match.ref, garden);
  // The assembly was given model.intelligence as a plain pointer, so it has to go before `model`
  // does.
  assembly.reset();
}

// The accessible children of an editor's text view, by name.
QStringList accessibleNames(QWidget* view) {
  QStringList names;
  // A view without an accessible interface gives an empty list, the same as a view without
  // children. That lets a caller poll this function until the name it wants turns up.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
  if (!face) return names;
  for (int i = 0; i < face->childCount(); ++i)
    if (QAccessibleInterface* child = face->child(i)) names << child->text(QAccessible::Name);
  return names;
}

// Puts one date chip and one link chip in a paragraph and reads their names as a screen reader
// would. The names are polled, since the chips need not be listed the moment accessibility is
// switched on.
TEST_F(EditorAssemblyTest, DateChipsThenLinkChipsAreAmongTheWritingEditorsAccessibleChildren) {
  const DateCalendar utc{u"UTC"_qs, QLocale(QLocale::English, QLocale::UnitedStates)};
  const DateMention due{u"chip-1"_qs, *WallTime::make(2026, 6, 10, 9, 0, utc), false, u"UTC"_qs};
  // The marks below must sit on the two placeholder characters. "Call " takes positions 0 to 4, so
  // the date is at 5; " about " takes 6 to 12, so the link is at 13.
  const QString text = u"Call "_qs + DateMention::character() + u" about "_qs + LinkMention::character();
  openNotesOf({Block::make(
      u"P"_qs, BlockKind::paragraph, text,
      {TextMark{.start = 5, .length = 1, .dateMention = due},
       TextMark{.start = 13, .length = 1, .linkMention = LinkMention{u"https://example.com/x"_qs, u"The plan"_qs}}})});
  std::unique_ptr<EditorAssembly> assembly = assemble(notes, EditorReach::writing);
  QAccessible::setActive(true);
  QWidget* view = assembly->editor().textView();
  QStringList names;
  const bool listed = testing::spinUntil(
      [&] {
        names = accessibleNames(view);
        return names.contains(u"The plan"_qs);
      },
      10000);
  // Accessibility is a switch for the whole process. It goes off before the assertion, because a
  // failed ASSERT returns at once and would leave it on for the tests that follow.
  QAccessible::setActive(false);
  ASSERT_TRUE(listed) << names.join(u" | "_qs).toStdString();
  // A regular expression given to indexOf has to match the whole name, hence the trailing ".*".
  // Only the "Date: " prefix is pinned, not how the date itself is written.
  const qsizetype date = names.indexOf(QRegularExpression(u"^Date: .*"_qs));
  ASSERT_GE(date, 0) << names.join(u" | "_qs).toStdString();
  EXPECT_LT(date, names.indexOf(u"The plan"_qs)) << "date chips come before link chips";
  EXPECT_EQ(names.count(u"The plan"_qs), 1) << "one element for the one-character chip";
  assembly.reset();
}

} // namespace
} // namespace velmora
