/*
 * Gathers content in opening.archive.collection through the add helpers; makeStore then hands
 * opening, as it stands at that moment, to AppStore::create. Content a test wants in its store is
 * therefore added first, while a test that needs just a library value can read the collection and
 * make no store. Ages are counted back from the manual clock, so the order by opening time is the
 * same on every run.
 */
#pragma once
// A store over a small library in a temporary folder whose search session is
// the real one, on manual time, with a Back stack and a leave check the test
// answers; and helpers that build the library's thoughts, tasks and
// workspaces by name.

#include "Velmora/library/LibrarySession.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/StoreNeighbours.h"
#include "tests/support/HeldLeaveQuestion.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora::testing {

class SearchNeighbours final : public velmora::testing::QuietNeighbours {
public:
  // session() and library() cast down to exactly these two types without a check, so a change of
  // type here must be made there too.
  std::unique_ptr<SearchSessionSeam> makeSearchSession() override { return std::make_unique<SearchSession>(); }
  std::unique_ptr<LibraryPageSeam> makeLibrarySession() override { return std::make_unique<LibrarySession>(); }
};

// A few passes, since handling one event may post another; the number is fixed, so this doesn't
// wait for work on other threads.
inline void drainEvents() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

inline Block paragraphOf(const QString& text) {
  Block block = newEmptyParagraph();
  block.text = text;
  return block;
}

inline Block standaloneTaskOf(const QString& text, bool checked = false) {
  Block block = newEmptyParagraph();
  block.kind = BlockKind::todo;
  block.text = text;
  block.checked = checked;
  TaskPlanning planning;
  // This flag marks a task that stands by itself; a test that wants a to-do inside a thought
  // clears it on the returned block.
  planning.standalone = true;
  block.task = planning;
  return block;
}

class LibraryStoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running without a folder.
    ASSERT_TRUE(folder.isValid());
    preferences = std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences.ini")));
    opening.file = QDir(folder.path()).filePath(QStringLiteral("collection.sqlite"));
    opening.existed = true;
  }
  void TearDown() override {
    // The store goes while everything it was given is still alive; events left in the queue then
    // run with store.get() returning null.
    store.reset();
    drainEvents();
  }

  // A thought of these paragraphs, opened `age` seconds before now.
  ContentRef addThoughtOf(const QString& title, const std::vector<QString>& paragraphs, double age = 0) {
    std::vector<Block> blocks;
    for (const QString& text : paragraphs) blocks.push_back(paragraphOf(text));
    const ContentRef ref = addThought(opening.archive.collection, title, blocks, clock.now());
    // A copy, so the new time counts only once it is set back. With age 50 the thought was opened
    // at 799999950.
    Thought thought = *opening.archive.collection.thoughts.find(ref.rawID);
    thought.opened = Timestamp{clock.now().seconds - age};
    opening.archive.collection.thoughts.set(thought.id, thought);
    return ref;
  }
  QString blockOf(const ContentRef& thought, std::size_t index) const {
    return opening.archive.collection.thoughts.find(thought.rawID)->blocks.at(index);
  }
  QString addTask(const QString& text, bool checked = false) {
    Block block = standaloneTaskOf(text, checked);
    opening.archive.collection.blocks.set(block.id, block);
    return block.id;
  }
  QString addWorkspace(const QString& title, bool saved = true, double age = 0) {
    Workspace workspace;
    // The id is made from the title, "w-Older" for "Older", so two workspaces of one title would
    // share an id.
    workspace.id = QStringLiteral("w-") + title;
    workspace.title = title;
    workspace.saved = saved;
    workspace.opened = Timestamp{clock.now().seconds - age};
    opening.archive.collection.workspaces.set(workspace.id, workspace);
    return workspace.id;
  }

  AppStore& makeStore() {
    // A second call destroys the earlier store, and references taken from it dangle.
    store = AppStore::create(StoreEnvironment{disk, *preferences, clock, delays, neighbours}, opening);
    return *store;
  }
  SearchSession& session() { return static_cast<SearchSession&>(store->searchSession()); }
  LibrarySession& library() { return static_cast<LibrarySession&>(store->librarySession()); }

  QTemporaryDir folder;
  std::unique_ptr<Preferences> preferences;
  LibraryDisk disk;
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  SearchNeighbours neighbours;
  LibraryOpening opening;
  std::unique_ptr<AppStore> store;
  NavigationHistory navigation;
  bool mayLeave = true;
  // Answers later, as a person does, when the question is asked.
  HeldLeaveQuestion question;
  // The store doesn't exist yet when this is built, so the check asks for it through a lambda at
  // the time of use. mayLeave is likewise read on each call: when false, the leave step is dropped
  // and never runs.
  OpeningContext context{navigation,
                         [this, check = question.check([this] { return store.get(); })](std::function<void()> leave) {
                           if (mayLeave) check(std::move(leave));
                         }};
};

} // namespace velmora::testing
