#pragma once
// A store over a library in a temporary folder, with its own preferences,
// manual time and do-nothing neighbours, for the shell's widget tests; and
// a small library of named thoughts to open it on.

#include "ShellTestSupport.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/StoreNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace velmora::testing {

class ShellStoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    widgetApplication();
    ASSERT_TRUE(folder.isValid());
    preferences = std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences.ini")));
  }
  void TearDown() override { store.reset(); }

  QString libraryFolder() const { return folder.filePath(QStringLiteral("library")); }

  // The library in the folder (a new one unless written before), or the
  // given opening.
  AppStore& makeStore(std::optional<LibraryOpening> opening = std::nullopt) {
    store.reset();
    if (!opening) opening = LibraryOpening::read(libraryFolder(), disk, clock);
    store = AppStore::create(StoreEnvironment{disk, *preferences, clock, delays, *neighbours}, std::move(*opening));
    return *store;
  }

  // An opened library of thoughts with these titles, the first focused.
  LibraryOpening libraryOf(const std::vector<QString>& titles) {
    LibraryOpening opening;
    opening.file = QDir(libraryFolder()).filePath(QStringLiteral("collection.sqlite"));
    opening.existed = true;
    for (const QString& title : titles) {
      Block paragraph = newEmptyParagraph();
      paragraph.text = title;
      const ContentRef ref = addThought(opening.archive.collection, title, {paragraph}, clock.now());
      if (!opening.archive.session.focused) opening.archive.session.focused = ref;
    }
    return opening;
  }

  QString thoughtTitled(const QString& title) const {
    for (const auto& [id, thought] : store->archive().collection.thoughts)
      if (thought.title == title) return id;
    ADD_FAILURE() << "no thought titled " << title.toStdString();
    return {};
  }

  // The first block of the thought titled `title` reads `text` now, as one
  // change to the library.
  void rewriteFirstBlock(const QString& title, const QString& text) {
    Archive edited = store->archive();
    const Thought& thought = *edited.collection.thoughts.find(thoughtTitled(title));
    Block block = *edited.collection.blocks.find(thought.blocks.front());
    block.text = text;
    edited.collection.blocks.set(block.id, block);
    store->setArchive(edited);
  }

  // Delivers what is queued, without waiting for anything else.
  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  QTemporaryDir folder;
  std::unique_ptr<Preferences> preferences;
  LibraryDisk disk;
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  std::unique_ptr<StoreNeighbours> neighbours = std::make_unique<velmora::testing::QuietNeighbours>();
  std::unique_ptr<AppStore> store;
};

} // namespace velmora::testing
