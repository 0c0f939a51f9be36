#include "Velmora/links/LinkMetadataStore.h"

#include "core/foundation/Pending.h"
#include "core/storage/TaskQueue.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <map>

namespace velmora {
namespace {

// Fetches that finish only when the test says so, in any order.
struct ScriptedFetches {
  std::vector<QString> started;
  std::map<QString, std::shared_ptr<Promise<LinkMetadataEntry>>> open;

  LinkMetadataStore::Fetch fetch() {
    return [this](const QString& url) {
      auto promise = std::make_shared<Promise<LinkMetadataEntry>>();
      started.push_back(url);
      open[url] = promise;
      return promise->pending();
    };
  }
  void finish(const QString& url, LinkMetadataEntry entry) {
    const auto promise = open.at(url);
    open.erase(url);
    promise->fulfil(entry);
    QCoreApplication::processEvents();
  }
};

QString site(int n) {
  return QStringLiteral("https://site%1.example.com/").arg(n);
}

TEST(LinkMetadataStore, RefusesWhatNeedNotBeFetchedAndFetchesOnce) {
  ScriptedFetches fetches;
  ManualClock clock(Timestamp{1000});
  LinkMetadataStore store(fetches.fetch(), clock);
  for (const char* refused :
       {"mailto:ada@example.org", "velmora://thought/11111111-1111-4111-8111-111111111111", "ftp://example.com/",
        "https://ada:secret@example.com/", "https://ada@example.com/", "not an address"})
    store.request(QString::fromLatin1(refused));
  EXPECT_TRUE(fetches.started.empty());
  store.request(QStringLiteral("HTTPS://Example.com/Page"));
  store.request(QStringLiteral("HTTPS://Example.com/Page"));
  EXPECT_EQ(fetches.started, std::vector<QString>{QStringLiteral("HTTPS://Example.com/Page")});
}

TEST(LinkMetadataStore, RunsThreeAtOnceThenFirstInFirstOut) {
  ScriptedFetches fetches;
  ManualClock clock(Timestamp{1000});
  LinkMetadataStore store(fetches.fetch(), clock);
  QSignalSpy changed(&store, &LinkMetadataStore::changed);
  for (int n = 1; n <= 5; ++n) store.request(site(n));
  EXPECT_EQ(fetches.started, (std::vector<QString>{site(1), site(2), site(3)}));
  EXPECT_EQ(store.pending().size(), 2u);
  fetches.finish(site(2), {QStringLiteral("Two"), std::nullopt, clock.now()});
  EXPECT_EQ(fetches.started.back(), site(4));
  EXPECT_EQ(store.active().size(), 3);
  fetches.finish(site(1), {std::nullopt, std::nullopt, clock.now()});
  EXPECT_EQ(fetches.started.back(), site(5));
  EXPECT_TRUE(store.pending().empty());
  EXPECT_EQ(changed.count(), 2);
  ASSERT_TRUE(store.entry(site(2)));
  EXPECT_EQ(store.entry(site(2))->title, QStringLiteral("Two"));
}

TEST(LinkMetadataStore, TitledRecordsAreFinalAndUntitledOnesWaitADay) {
  ScriptedFetches fetches;
  ManualClock clock(Timestamp{100000});
  LinkMetadataStore store(fetches.fetch(), clock);
  store.request(site(1));
  store.request(site(2));
  fetches.finish(site(1), {QStringLiteral("Titled"), std::nullopt, clock.now()});
  fetches.finish(site(2), {std::nullopt, std::nullopt, clock.now()});
  fetches.started.clear();

  clock.advance(23 * 3600);
  store.request(site(1));
  store.request(site(2));
  EXPECT_TRUE(fetches.started.empty());
  clock.advance(2 * 3600);
  store.request(site(2));
  EXPECT_EQ(fetches.started, std::vector<QString>{site(2)});
  clock.advance(365 * 86400);
  store.request(site(1));
  EXPECT_EQ(fetches.started, std::vector<QString>{site(2)});
}

TEST(LinkMetadataStore, KeepsTheLatestFourHundredAndWritesThemInTheBackground) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("library/link-metadata.json"));
  TaskQueue queue;
  ScriptedFetches fetches;
  ManualClock clock(Timestamp{5000});
  LinkMetadataStore store(fetches.fetch(), clock, std::make_unique<LinkMetadataWriter>(path, queue));
  QCoreApplication::processEvents();
  for (int n = 1; n <= 401; ++n) {
    store.request(site(n));
    clock.advance(1);
    fetches.finish(site(n), {QStringLiteral("Site %1").arg(n), std::nullopt, clock.now()});
  }
  EXPECT_EQ(store.entries().size(), 400);
  EXPECT_EQ(store.entry(site(1)), nullptr);
  store.writer()->flush();
  const std::optional<LinkMetadataMap> written = LinkMetadataCache::readFile(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), 400);
  EXPECT_FALSE(written->contains(site(1)));
  EXPECT_TRUE(written->contains(site(401)));
  // Saves made while one waited were folded into it.
  EXPECT_LT(store.writer()->writes(), 401);
}

TEST(LinkMetadataStore, TellsOfEveryCompletionEvenWhenTheFileCannotBeWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("link-metadata.json"));
  QDir(dir.path()).mkpath(QStringLiteral("link-metadata.json")); // a folder in its place
  TaskQueue queue;
  ScriptedFetches fetches;
  ManualClock clock(Timestamp{5000});
  LinkMetadataStore store(fetches.fetch(), clock, std::make_unique<LinkMetadataWriter>(path, queue));
  QSignalSpy changed(&store, &LinkMetadataStore::changed);
  store.request(site(1));
  fetches.finish(site(1), {std::nullopt, std::nullopt, clock.now()});
  EXPECT_EQ(changed.count(), 1);
  store.writer()->flush();
  EXPECT_EQ(store.writer()->failures(), 1);
}

TEST(LinkMetadataStore, ReadsTheFileOffTheGuiThreadAndABadFileGivesAnEmptyCache) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.json"));
  const QString bad = dir.filePath(QStringLiteral("bad.json"));
  LinkMetadataMap entries;
  entries.insert(site(1), {QStringLiteral("Cached"), std::nullopt, Timestamp{1}});
  ASSERT_TRUE(LinkMetadataCache::writeFile(good, entries));
  QFile file(bad);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"https://site1.example.com/":{"title":"No instant"}})");
  file.close();

  TaskQueue queue;
  // The queue is held until the spy listens, so the reads cannot finish
  // while the stores are still being made.
  std::promise<void> gate;
  queue.post([opened = gate.get_future().share()] { opened.wait(); });
  ScriptedFetches fetches;
  ManualClock clock(Timestamp{5000});
  LinkMetadataStore fromGood(fetches.fetch(), clock, std::make_unique<LinkMetadataWriter>(good, queue));
  LinkMetadataStore fromBad(fetches.fetch(), clock, std::make_unique<LinkMetadataWriter>(bad, queue));
  QSignalSpy changed(&fromGood, &LinkMetadataStore::changed);
  EXPECT_FALSE(fromGood.loaded());
  gate.set_value();
  queue.run([] {});
  QCoreApplication::processEvents();
  EXPECT_TRUE(fromGood.loaded());
  EXPECT_TRUE(fromBad.loaded());
  EXPECT_EQ(fromGood.entries(), entries);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(fromBad.entries().isEmpty());
  // A titled record from the file is final.
  fromGood.request(site(1));
  EXPECT_TRUE(fetches.started.empty());
}

} // namespace
} // namespace velmora
