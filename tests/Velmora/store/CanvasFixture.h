#pragma once
// A library for the canvas operations' tests: thoughts A to F (each with one
// paragraph holding its title) and the saved workspace "W" centred on A with
// a kept card for A at the origin and a suggestion card for B, shown on the
// canvas with A selected.
#include "StoreTestSupport.h"

#include "Velmora/store/AppStore.h"

namespace velmora::testing {

class CanvasFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A", "B", "C", "D", "E", "F"}, library.clock.now());
    for (const char* title : {"A", "B", "C", "D", "E", "F"})
      refs[title[0] - 'A'] = ContentRef::thought(thoughtTitled(stored.collection, QString::fromLatin1(title)));
    Card centre{a()};
    centre.kept = true;
    Card suggestion{b(), 400, 0};
    suggestion.suggested = true;
    suggestion.reason = QStringLiteral("Shares a topic");
    Workspace workspace =
        Workspace::make(QStringLiteral("W"), QStringLiteral("Plan"), a(), {centre, suggestion}, library.clock);
    workspace.saved = true;
    shape(workspace);
    stored.collection.workspaces.set(workspace.id, workspace);
    stored.session = AppSession{a(), QStringLiteral("W"), true};
    library.writeLibrary(stored);
    store = &library.open();
    store->selectCard(a());
    library.clock.advance(10);
  }

  // Lets a test change the workspace before it is stored.
  virtual void shape(Workspace&) {}

  const ContentRef& a() const { return refs[0]; }
  const ContentRef& b() const { return refs[1]; }
  const ContentRef& c() const { return refs[2]; }
  const ContentRef& d() const { return refs[3]; }
  const ContentRef& e() const { return refs[4]; }
  const ContentRef& f() const { return refs[5]; }

  Workspace stored() const { return *store->archive().collection.workspaces.find(QStringLiteral("W")); }
  const Card* cardOf(const ContentRef& ref) const {
    for (const Card& card : store->archive().collection.workspaces.find(QStringLiteral("W"))->cards)
      if (card.ref == ref) return &card;
    return nullptr;
  }
  const History* canvasHistory() const { return store->archive().history.find(QStringLiteral("W")); }
  QString lastLabel() const {
    const History* history = canvasHistory();
    return history && !history->undo.empty() ? history->undo.back().label : QString();
  }
  size_t steps() const {
    const History* history = canvasHistory();
    return history ? history->undo.size() : 0;
  }
  CanvasViewport camera() const {
    return store->viewports().canvasViewport(QStringLiteral("W")).value_or(CanvasViewport{});
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef refs[6];
};

} // namespace velmora::testing
