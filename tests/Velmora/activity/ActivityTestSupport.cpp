/*
 * Builds a real store in a temporary folder for the activity tests, with a sample library, manual
 * time and a real history session. Opening passes the archive to the store in memory, together
 * with the neighbours, which learn of the store only once it has been created. From then on edits
 * go through the store's transactions, while the checks read either the ledger in memory or the
 * library file on disk.
 */
#include "ActivityTestSupport.h"

#include "Velmora/store/LibraryOpening.h"

#include "Velmora/store/Preferences.h"
#include "core/history/EntryComputation.h"

#include <QCoreApplication>

#include <algorithm>

namespace velmora::testing {

QApplication& widgetApplication() {
  // QApplication keeps references to argc and argv, so they are static and live as long as it
  // does.
  static int argc = 1;
  static char name[] = "test_Velmora_activity";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Set before the application is constructed, which is when Qt chooses its platform; a value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

std::unique_ptr<HistoryBrowserSeam> ActivityNeighbours::makeHistorySession() {
  auto session = std::make_unique<ActivitySession>(clock_, zone_, search);
  // The store is looked up when the question is asked, not now: open() sets it only after the
  // store has been created.
  session->setOpening([this] {
    return std::optional(OpeningContext{navigation, question.check([this] { return store; })});
  });
  // The caller owns the session; this plain pointer is good only while that owner keeps it.
  history_ = session.get();
  return session;
}

Archive sampleArchive(Timestamp now) {
  Archive archive;
  Collection& library = archive.collection;
  const auto put = [&](const Block& block) { library.blocks.set(block.id, block); };
  put(Block::make("P1", BlockKind::paragraph, "First words"));
  Block todo = Block::make("K1", BlockKind::todo, "Buy milk");
  todo.task = TaskPlanning::make(false, now);
  put(todo);
  put(Block::make("P2", BlockKind::paragraph, "Second words"));
  Block standalone = Block::make("S", BlockKind::todo, "Water plants");
  standalone.task = TaskPlanning::make(true, now);
  put(standalone);
  put(Block::make("Q", BlockKind::paragraph, "Loose"));
  library.thoughts.set("T1", Thought{.id = "T1",
                                     .title = "Notes",
                                     .titleIsUserChosen = true,
                                     .blocks = {"P1", "K1"},
                                     .created = now,
                                     .opened = now});
  library.thoughts.set(
      "T2",
      Thought{
          .id = "T2", .title = "Ideas", .titleIsUserChosen = true, .blocks = {"P2"}, .created = now, .opened = now});
  library.blockLocations = std::nullopt;
  Workspace garden;
  garden.id = "W";
  garden.title = "Garden";
  garden.saved = true;
  garden.curated = true;
  garden.cards.push_back(Card{.ref = ContentRef::thought("T1"), .kept = true});
  library.workspaces.set("W", garden);
  // A copy of the garden, so its card for T1 and its curated mark carry over.
  Workspace exploring = garden;
  exploring.id = "X";
  exploring.title = "Exploring";
  exploring.saved = false;
  library.workspaces.set("X", exploring);
  archive.session.focused = ContentRef::thought("T1");
  return archive;
}

ActivityStore::ActivityStore()
    : preferences_(std::make_unique<Preferences>(dir_.filePath("preferences.ini"))),
      disk_(std::make_unique<LibraryDisk>()) {
  widgetApplication();
}

ActivityStore::~ActivityStore() {
  // The store goes first because it was given references to the disk and the preferences. Events
  // it left queued then run while the disk still exists.
  store_.reset();
  QCoreApplication::processEvents();
  disk_.reset();
}

AppStore& ActivityStore::open(Archive archive, bool readOnly) {
  LibraryOpening opening;
  opening.file = dir_.filePath("collection.sqlite");
  opening.existed = true;
  opening.archive = std::move(archive);
  if (readOnly) opening.error = QStringLiteral("The library could not be opened.");
  // On a second open() the old store lives until the new one is assigned, so the neighbours must
  // not point to it meanwhile.
  neighbours.store = nullptr;
  store_ = AppStore::create(StoreEnvironment{*disk_, *preferences_, clock, delays, neighbours}, std::move(opening));
  neighbours.store = store_.get();
  return *store_;
}

Archive ActivityStore::saved() const {
  StorageResult<Archive> read = disk_->read(store_->file());
  // A failed read gives an empty archive, so a test sees missing content rather than an error.
  return read ? *read : Archive{};
}

std::vector<ActivityEvent> ActivityStore::events() const {
  std::vector<ActivityEvent> events;
  for (const auto& [id, event] : ledger().events) events.push_back(event);
  // An event without a sequence sorts as 0; events with equal sequences come in no fixed order.
  std::ranges::sort(events, {}, [](const ActivityEvent& event) { return event.sequence.value_or(0); });
  return events;
}

void typeInto(AppStore& store, const QString& blockID, const QString& text) {
  Archive next = store.archive();
  // The block must exist, since the result of find is dereferenced unchecked.
  Block block = *next.collection.blocks.find(blockID);
  block.text = text;
  next.collection.blocks.set(blockID, block);
  // Computed before the commit, while the store still holds the old text and `next` has not been
  // moved away.
  const HistoryEntry entry =
      historyEntryBetween(store.archive().collection, next.collection, QStringLiteral("Edit text"),
                          QStringLiteral("edit:b:") + blockID, store.clock().now());
  store.transactions().commit(std::move(next), entry);
}

} // namespace velmora::testing
